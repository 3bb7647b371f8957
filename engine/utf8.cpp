#include "engine/utf8.h"

#include <cstdint>
#include <cstring>

namespace tessil {
namespace {

// The bytes allowed second in a sequence depend on the lead byte (this is
// what rules out overlong forms, surrogates and values past U+10FFFF); every
// later byte is a plain continuation 0x80..0xBF.
struct LeadRule {
  std::size_t length = 0;  // 0: not a lead byte
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
};

constexpr LeadRule lead_rule(unsigned char lead) noexcept {
  if (lead <= 0x7F) return {1, 0, 0};
  if (lead < 0xC2) return {};
  if (lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

// How far the sequence at the front of `text` conforms, and whether it is a
// whole character. `conforming` is at least 1 for a non-empty text.
struct SequenceCheck {
  std::size_t conforming = 0;
  bool complete = false;
};

SequenceCheck check_sequence(std::string_view text) noexcept {
  const auto lead = static_cast<unsigned char>(text.front());
  const LeadRule rule = lead_rule(lead);
  if (rule.length == 0) return {1, false};
  std::size_t taken = 1;
  while (taken < rule.length) {
    if (taken == text.size()) return {taken, false};
    const auto byte = static_cast<unsigned char>(text[taken]);
    const unsigned char low = taken == 1 ? rule.second_low : 0x80;
    const unsigned char high = taken == 1 ? rule.second_high : 0xBF;
    if (byte < low || byte > high) return {taken, false};
    ++taken;
  }
  return {taken, true};
}

// The end of the ASCII run from `position`: sixteen bytes at a time (two
// words without a high bit), then byte by byte.
std::size_t ascii_run_end(std::string_view text, std::size_t position) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080U;
  for (; position + 16 <= text.size(); position += 16) {
    std::uint64_t words[2];
    std::memcpy(words, text.data() + position, sizeof words);
    if (((words[0] | words[1]) & kHighBits) != 0) break;
  }
  while (position < text.size() && static_cast<unsigned char>(text[position]) < 0x80) ++position;
  return position;
}

}  // namespace

std::optional<Utf8Error> check_utf8(std::string_view text) noexcept {
  std::size_t position = 0;
  while (position < text.size()) {
    // ASCII runs dominate Python source; skip them without the rule table.
    if (static_cast<unsigned char>(text[position]) < 0x80) {
      position = ascii_run_end(text, position);
      continue;
    }
    const SequenceCheck sequence = check_sequence(text.substr(position));
    if (!sequence.complete) {
      const bool at_end = position + sequence.conforming == text.size() &&
                          lead_rule(static_cast<unsigned char>(text[position])).length != 0;
      return Utf8Error{at_end ? Utf8Error::Kind::Truncated : Utf8Error::Kind::InvalidSequence, position,
                       sequence.conforming};
    }
    position += sequence.conforming;
  }
  return std::nullopt;
}

std::size_t utf8_char_length(std::string_view text) noexcept {
  if (text.empty()) return 0;
  const SequenceCheck sequence = check_sequence(text);
  return sequence.complete ? sequence.conforming : 0;
}

char32_t decode_utf8_char(std::string_view text, std::size_t length) noexcept {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (length <= 1) return lead;
  // The lead keeps 7 - length payload bits, each continuation six.
  char32_t value = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  }
  return value;
}

std::string with_replacement_characters(std::string_view text) {
  std::string out;
  while (const auto fault = check_utf8(text)) {
    out.append(text.substr(0, fault->valid_prefix));
    out += "\xEF\xBF\xBD";
    text.remove_prefix(fault->valid_prefix + fault->sequence_length);
  }
  out.append(text);
  return out;
}

}  // namespace tessil
