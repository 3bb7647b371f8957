#include "engine/lexer/unicode_xid.h"

#include <algorithm>
#include <span>

#include "engine/lexer/unicode_xid_tables.h"

namespace tessil::lexer {
namespace {

using unicode::CodeRange;

constexpr bool sorted_and_disjoint(std::span<const CodeRange> ranges) {
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].first > ranges[i].last) return false;
    if (i > 0 && ranges[i - 1].last >= ranges[i].first) return false;
  }
  return true;
}
static_assert(sorted_and_disjoint(unicode::kXidStart));
static_assert(sorted_and_disjoint(unicode::kXidContinue));

bool in_ranges(std::span<const CodeRange> ranges, char32_t code_point) noexcept {
  // The first range that starts past the code point; the one before it is
  // the only candidate that can contain it.
  const auto after = std::ranges::upper_bound(ranges, code_point, {}, &CodeRange::first);
  return after != ranges.begin() && std::prev(after)->last >= code_point;
}

}  // namespace

std::string_view xid_unicode_version() noexcept { return unicode::kUnicodeVersion; }

bool is_xid_start(char32_t code_point) noexcept { return in_ranges(unicode::kXidStart, code_point); }

bool is_xid_continue(char32_t code_point) noexcept { return in_ranges(unicode::kXidContinue, code_point); }

}  // namespace tessil::lexer
