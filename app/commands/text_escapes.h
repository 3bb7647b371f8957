// The one escaper of text from outside the program (a file name, an
// argument, a source) wherever it is written: in a JSON document, in a
// message on standard error, in a table or a CSV file. Both sets write a
// quoted string with JSON's escapes:
//
//   Json     what a JSON string needs: '"', '\' and every character below
//            U+0020 (\b \t \n \f \r, else \u00xx in lower-case hex);
//            everything else as it is. A JSON text is UTF-8: a byte that is
//            not part of well-formed UTF-8 (which callers are not meant to
//            pass) is written as the four characters \xHH, a backslash
//            escaped as JSON escapes it, so the document stays valid.
//   Display  for people: also DEL, the C1 controls U+0080..U+009F, white
//            space other than the space (U+00A0, U+1680, U+2000..U+200A,
//            U+2028, U+2029, U+202F, U+205F, U+3000), the characters that
//            show as nothing or a blank (U+00AD, U+034F, U+115F, U+1160,
//            U+17B4, U+17B5, U+180E, U+200B..U+200D, U+2060..U+2064, U+2800,
//            U+3164, U+FE00..U+FE0F, U+FEFF, U+FFA0, U+E0000..U+E0FFF) and the
//            direction controls (U+061C, U+200E, U+200F, U+202A..U+202E,
//            U+2066..U+2069) as \uxxxx (a UTF-16 pair beyond U+FFFF, as JSON
//            has it), and each byte that is
//            not part of well-formed UTF-8 as \xHH (upper-case hex). Nothing
//            is ever replaced, so two distinct texts never look the same, and
//            nothing shown can break a line, drive a terminal or turn the
//            direction of what follows.
//
//   append_escaped_string(out, "s\xFF\n", EscapeSet::Display)  appends "s\xFF\n"
//                                         (quotes, backslash-x-F-F, backslash-n)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessil::app {

enum class EscapeSet : std::uint8_t { Json, Display };

// Appends `bytes` to `out` as a quoted string with the escapes of `set`.
void append_escaped_string(std::string& out, std::string_view bytes, EscapeSet set);

// `bytes` as append_escaped_string writes it with the Display escapes.
[[nodiscard]] std::string display_string(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 holding no character the Display
// set escapes: it can be shown as it is.
[[nodiscard]] bool is_inert_text(std::string_view bytes) noexcept;

// A name from outside (a path, a submission): as it is when it is inert,
// holds neither '"' nor '\' and neither begins nor ends with a space, else
// its display_string. Distinct names are
// always shown distinct: a name shown as it is never begins with '"'.
//   shown_name("a/b.py") == "a/b.py"      shown_name("s\xFF") == "\"s\\xFF\""
[[nodiscard]] std::string shown_name(std::string_view bytes);

// A line of text for people that may hold such names (a message): as it is
// when it is inert, else its display_string.
[[nodiscard]] std::string shown_text(std::string_view bytes);

}  // namespace tessil::app
