#include "engine/decimal.h"

#include <array>
#include <charconv>

#include "engine/invariant.h"

namespace tessil {
namespace {

template <typename Integer>
void append(std::string& out, Integer value) {
  std::array<char, 24> digits{};  // 20 digits of 2^64 - 1, or a sign and 19
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  check_invariant(ec == std::errc{}, "a 64-bit integer fits 24 characters");
  out.append(digits.data(), end);
}

}  // namespace

void append_decimal(std::string& out, std::uint64_t value) { append(out, value); }
void append_decimal(std::string& out, std::int64_t value) { append(out, value); }

std::string decimal(std::uint64_t value) {
  std::string text;
  append_decimal(text, value);
  return text;
}

}  // namespace tessil
