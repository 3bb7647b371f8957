#include "engine/invariant.h"

#include <gtest/gtest.h>

namespace tessil {
namespace {

TEST(InvariantDeathTest, ABrokenInvariantNamesItselfAndWhereAndAborts) {
  EXPECT_DEATH(check_invariant(false, "the slot holds one analysis"),
               "^tessil: invariant broken: the slot holds one analysis \\(invariant_test.cpp:[0-9]+\\)\n$");
}

}  // namespace
}  // namespace tessil
