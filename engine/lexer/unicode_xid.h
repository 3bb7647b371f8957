// Unicode identifier properties (UAX #31, Unicode 17.0): which non-ASCII
// characters may begin and continue an identifier.
#pragma once

#include <string_view>

namespace tessil::lexer {

// The Unicode version the identifier tables were generated from.
[[nodiscard]] std::string_view xid_unicode_version() noexcept;

// True when `code_point` has XID_Start (for XID_Continue: XID_Continue).
// Defined for every char32_t; values past U+10FFFF have neither property.
[[nodiscard]] bool is_xid_start(char32_t code_point) noexcept;
[[nodiscard]] bool is_xid_continue(char32_t code_point) noexcept;

}  // namespace tessil::lexer
