// The units a file is cut into so that the model sees all of it, each within
// its window: top-level functions and classes, the methods of a class, and
// the module-level statements between them. A class with methods gives its
// header (and what precedes its first method) as the class unit, each method
// as a unit, and the other statements of its body as statement units. A
// decorator belongs to what it decorates. A unit of more than kUnitTokens
// tokens is cut into pieces of kUnitTokens, each starting kUnitStride tokens
// after the one before (the last ends where the unit ends), so that nothing
// falls between two pieces.
//
// Found from the scanner's tokens alone: a logical line starts at a token
// that is the first of its physical line, outside brackets and not after a
// backslash continuation; its indentation is the number of bytes before it
// on its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lexer/scanner.h"

namespace tessil::cli {

inline constexpr std::uint32_t kUnitTokens = 1024;
inline constexpr std::uint32_t kUnitStride = 512;

enum class UnitKind : std::uint8_t { Function, Class, Method, Statements };

// "function", "class", "method", "statements".
[[nodiscard]] std::string_view unit_kind_name(UnitKind kind) noexcept;

struct CodeUnit {
  UnitKind kind = UnitKind::Statements;
  std::string name;  // the function's, class's or method's name; the class's for its statements; else empty
  std::uint32_t first_token = 0;
  std::uint32_t last_token = 0;  // inclusive
  std::uint32_t piece = 0;       // 0: the whole unit; else its 1-based piece

  friend bool operator==(const CodeUnit&, const CodeUnit&) = default;
};

// The units of `text`, whose tokens `tokens` are, in source order; every
// token lies in exactly one unit unless the unit is cut into pieces, which
// overlap. No tokens, no units.
[[nodiscard]] std::vector<CodeUnit> code_units(std::string_view text, const lexer::TokenStream& tokens);

}  // namespace tessil::cli
