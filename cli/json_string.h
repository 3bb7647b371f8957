// JSON string literals for the command line's output.
#pragma once

#include <string>
#include <string_view>

namespace tessil::cli {

// Appends `text` to `out` as a quoted JSON string: the quote and backslash
// escaped, \b \f \n \r \t for those controls, other bytes below 0x20 as
// \u00xx (lower-case hex). Every other byte, non-ASCII UTF-8 included, is
// copied unchanged, so well-formed UTF-8 gives well-formed JSON.
void append_json_string(std::string& out, std::string_view text);

}  // namespace tessil::cli
