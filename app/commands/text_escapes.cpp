/*
 * Turns untrusted bytes into quoted, escaped strings, and decides when text may be shown without
 * that. append_escaped_string walks the input one UTF-8 character at a time, sending whole
 * characters to append_character and stray bytes to append_byte_escape. is_inert_text makes the
 * same walk with the same display_escapes test, so the shown_ functions choose between raw and
 * quoted form by the rule the Display set escapes by. No state is kept between calls.
 */
#include "app/commands/text_escapes.h"

#include <array>

#include "engine/hex.h"
#include "engine/utf8.h"

namespace tessil::app {
namespace {

bool is_direction_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Characters that show as nothing, or as a blank: fillers, joiners,
// variation selectors and tags.
bool is_invisible(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x180E ||
         (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064) || c == 0x2800 || c == 0x3164 ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool is_unusual_space(char32_t c) {
  return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool display_escapes(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || is_unusual_space(c) || is_invisible(c) ||
         is_direction_control(c);
}

void append_unit_escape(std::string& out, char32_t unit) {
  const std::array<std::uint8_t, 2> units = {static_cast<std::uint8_t>(unit >> 8),
                                             static_cast<std::uint8_t>(unit & 0xFF)};
  out += "\\u";
  append_hex(out, units);
}

// \uxxxx, or as JSON writes a character beyond U+FFFF: its UTF-16 pair.
void append_unicode_escape(std::string& out, char32_t c) {
  if (c < 0x10000) return append_unit_escape(out, c);
  const char32_t offset = c - 0x10000;
  append_unit_escape(out, 0xD800 + (offset >> 10));
  append_unit_escape(out, 0xDC00 + (offset & 0x3FF));
}

void append_byte_escape(std::string& out, unsigned char byte, EscapeSet set) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  switch (set) {
    // JSON has no \x escape, so the backslash is itself escaped; a parser then reads back the
    // literal text \xHH.
    case EscapeSet::Json: out += "\\\\x"; break;
    case EscapeSet::Display: out += "\\x"; break;
  }
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0xF]);
}

void append_character(std::string& out, char32_t c, std::string_view encoded, EscapeSet set) {
  switch (c) {
    // Both sets escape these two, or a quote would end the string early and a literal backslash
    // could pass for an escape.
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  const bool escaped = c < 0x20 || (set == EscapeSet::Display && display_escapes(c));
  if (escaped) {
    append_unicode_escape(out, c);
  } else {
    out.append(encoded);
  }
}

}  // namespace

void append_escaped_string(std::string& out, std::string_view bytes, EscapeSet set) {
  out.push_back('"');
  while (!bytes.empty()) {
    const std::size_t length = utf8_char_length(bytes);
    if (length == 0) {
      append_byte_escape(out, static_cast<unsigned char>(bytes.front()), set);
      // Just one byte is dropped, so decoding restarts at the next one: ED A0 80 becomes three
      // escapes, and a valid character after a stray byte survives.
      bytes.remove_prefix(1);
      continue;
    }
    append_character(out, decode_utf8_char(bytes, length), bytes.substr(0, length), set);
    bytes.remove_prefix(length);
  }
  out.push_back('"');
}

std::string display_string(std::string_view bytes) {
  std::string out;
  append_escaped_string(out, bytes, EscapeSet::Display);
  return out;
}

bool is_inert_text(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const std::size_t length = utf8_char_length(bytes);
    // Quotes and backslashes pass here, since display_escapes doesn't cover them; shown_name has
    // to look for them itself.
    if (length == 0 || display_escapes(decode_utf8_char(bytes, length))) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string shown_name(std::string_view bytes) {
  // A space at either end would vanish into a table's padding.
  const bool spaced = !bytes.empty() && (bytes.front() == ' ' || bytes.back() == ' ');
  const bool as_it_is = is_inert_text(bytes) && !spaced && bytes.find_first_of("\"\\") == std::string_view::npos;
  return as_it_is ? std::string(bytes) : display_string(bytes);
}

std::string shown_text(std::string_view bytes) {
  return is_inert_text(bytes) ? std::string(bytes) : display_string(bytes);
}

}  // namespace tessil::app
