// The token list's allocation under failure. Global operator new is
// replaced here, so these cases live in a test program of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/lexer/scanner.h"

namespace {

// Allocations still allowed before operator new throws; negative: no limit.
std::atomic<int> allocations_left{-1};

}  // namespace

void* operator new(std::size_t size) {
  int left = allocations_left.load();
  while (left >= 0) {
    if (left == 0) throw std::bad_alloc();
    if (allocations_left.compare_exchange_weak(left, left - 1)) break;
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// The replacement new takes its memory from malloc, so free is the matching
// release; GCC cannot see that through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace tessil::lexer {
namespace {

struct Row {
  std::string_view source;
  int allowed_allocations;
  std::optional<std::size_t> failing_length;  // nothing: the scan succeeds
};

// One allocation before the first token, with room for a token at every
// byte from there on; a source without tokens allocates nothing.
TEST(ScanOutOfMemoryTest, OneAllocationSizedFromTheSource) {
  const Row rows[] = {
      {"a", 0, 1},
      {"", 0, std::nullopt},
      {" # no tokens\n", 0, std::nullopt},
      {"  \n# lead\na b c d e f g h i", 0, 17},
      {"  \n# lead\na b c d e f g h i", 1, std::nullopt},
      {",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,", 1, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.source << " / " << row.allowed_allocations);
    allocations_left = row.allowed_allocations;
    const auto result = scan(row.source);
    allocations_left = -1;
    if (!row.failing_length) {
      EXPECT_TRUE(result.has_value());
      continue;
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().reason, LexError::Reason::OutOfMemory);
    EXPECT_EQ(result.error().length, *row.failing_length);
  }
}

// A list scanned into again keeps its memory: no allocation while a source
// fits the room it already has, and a failed reservation leaves it empty.
TEST(ScanOutOfMemoryTest, AReusedListAllocatesOnlyToGrow) {
  TokenStream tokens;
  ASSERT_TRUE(scan("a b c d e f g h", tokens).has_value());
  allocations_left = 0;
  const auto smaller = scan("x = 1", tokens);
  const auto larger = scan("a b c d e f g h i j k l m n o p", tokens);
  allocations_left = -1;
  ASSERT_TRUE(smaller.has_value());
  ASSERT_FALSE(larger.has_value());
  EXPECT_EQ(larger.error().length, 31U);
  EXPECT_TRUE(tokens.empty());
}

}  // namespace
}  // namespace tessil::lexer
