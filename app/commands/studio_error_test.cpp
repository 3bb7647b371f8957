#include "app/commands/studio_error.h"

#include <gtest/gtest.h>

namespace tessil::app {
namespace {

// A row and its constructor must agree on the upstream code, or the error
// document would leave it out or carry one its code does not have.
TEST(StudioErrorDeathTest, AFailureBuiltAgainstItsRowAborts) {
  EXPECT_DEATH((void)StudioError::of(StudioFailure::ModelInitialization),
               "invariant broken: StudioError::of takes a failure without an upstream code");
  EXPECT_DEATH((void)StudioError::with_upstream(StudioFailure::Busy, "ENGINE_INTERNAL"),
               "invariant broken: StudioError::with_upstream takes a failure with an upstream code");
}

}  // namespace
}  // namespace tessil::app
