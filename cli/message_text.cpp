#include "cli/message_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/hex.h"
#include "engine/utf8.h"

namespace tessil::cli {
namespace {

bool needs_escape(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Every character escaped lies below U+10000, so four digits hold it.
void append_unicode_escape(std::string& out, char32_t c) {
  const std::array<std::uint8_t, 2> units = {static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c & 0xFF)};
  out += "\\u";
  append_hex(out, units);
}

void append_character(std::string& out, char32_t c, std::string_view encoded) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (needs_escape(c)) {
    append_unicode_escape(out, c);
  } else {
    out.append(encoded);
  }
}

}  // namespace

void append_message_string(std::string& out, std::string_view bytes) {
  out.push_back('"');
  while (!bytes.empty()) {
    const std::size_t length = utf8_char_length(bytes);
    if (length == 0) {
      // One maximal ill-formed subpart, as a decoder would replace it.
      const auto fault = check_utf8(bytes);
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(fault ? std::max<std::size_t>(fault->sequence_length, 1) : 1);
      continue;
    }
    append_character(out, decode_utf8_char(bytes, length), bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  out.push_back('"');
}

std::string message_string(std::string_view bytes) {
  std::string out;
  append_message_string(out, bytes);
  return out;
}

bool is_plain_text(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const std::size_t length = utf8_char_length(bytes);
    if (length == 0 || needs_escape(decode_utf8_char(bytes, length))) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string shown_text(std::string_view bytes) {
  return is_plain_text(bytes) ? std::string(bytes) : message_string(bytes);
}

}  // namespace tessil::cli
