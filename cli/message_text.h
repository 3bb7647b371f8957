// Text from outside the program (a path, an argument) inside a one-line
// message on standard error: quoted as a JSON string, so that no byte of it
// can break the line or drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace tessil::cli {

// Appends `bytes` as a quoted JSON string to `out`. Beyond JSON's own escapes
// (" \ and everything below U+0020), DEL, the C1 controls U+0080..U+009F and
// the line and paragraph separators U+2028 and U+2029 are written as \u00xx
// or \u20xx, and each ill-formed UTF-8 sequence becomes U+FFFD, so the result
// is always one line of well-formed UTF-8.
//   append_message_string(out, "a\nb.py")  appends "a\nb.py" (backslash, n)
void append_message_string(std::string& out, std::string_view bytes);

// `bytes` as append_message_string writes it.
[[nodiscard]] std::string message_string(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 with none of the characters that
// append_message_string escapes: it can be shown as it is on one line.
[[nodiscard]] bool is_plain_text(std::string_view bytes) noexcept;

// `bytes` as it is when it is plain text, else as message_string writes it:
// for text from outside the program in lines meant for a terminal.
[[nodiscard]] std::string shown_text(std::string_view bytes);

}  // namespace tessil::cli
