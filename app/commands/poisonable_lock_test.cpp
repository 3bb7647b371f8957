/*
 * These tests drive PoisonableLock through the ways a holder can end: normal release, a move, an
 * escaping exception, an exception caught inside, and an explicit poison() call. A guard lives in
 * a local variable, and leaving its scope triggers the release, so the inner braces are part of
 * what is tested. The outcome is then read through poisoned() or a further try_lock().
 */
#include "app/commands/poisonable_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessil::app {
namespace {

struct Counter {
  int value = 0;
};

TEST(PoisonableLock, HeldLockIsRefusedAsBusyWithoutWaiting) {
  PoisonableLock<Counter> lock;
  auto first = lock.try_lock();
  ASSERT_TRUE(first.has_value());
  (*first)->value = 7;
  const auto second = lock.try_lock();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), LockRefusal::Busy);
}

TEST(PoisonableLock, ReleasedLockCanBeTakenAgainAndKeepsTheValue) {
  PoisonableLock<Counter> lock;
  { (*lock.try_lock())->value = 3; }
  auto again = lock.try_lock();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)->value, 3);
  EXPECT_FALSE(lock.poisoned());
}

TEST(PoisonableLock, MovedGuardReleasesOnce) {
  PoisonableLock<Counter> lock;
  {
    auto taken = lock.try_lock();
    ASSERT_TRUE(taken.has_value());
    // The emptied guard stays inside `taken`, so two guard destructors run at the closing brace;
    // the null pointer left by the move lets only `moved` unlock.
    auto moved = std::move(*taken);
    EXPECT_EQ(lock.try_lock().error(), LockRefusal::Busy);
  }
  EXPECT_TRUE(lock.try_lock().has_value());
}

TEST(PoisonableLock, ExceptionEscapingAHolderPoisonsForGood) {
  PoisonableLock<Counter> lock;
  // The guard records 0 uncaught exceptions on entry; during the unwind the count is 1, and 1 > 0
  // poisons the lock.
  EXPECT_THROW(
      {
        auto guard = lock.try_lock();
        (*guard)->value = 1;
        throw std::runtime_error("job failed");
      },
      std::runtime_error);
  EXPECT_TRUE(lock.poisoned());
  for (int i = 0; i < 3; ++i) {
    const auto refused = lock.try_lock();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), LockRefusal::Poisoned);
  }
}

TEST(PoisonableLock, PoisonedLockAnswersPoisonedEvenWhileHeld) {
  PoisonableLock<Counter> lock;
  auto guard = lock.try_lock();
  ASSERT_TRUE(guard.has_value());
  // The guard is still alive here, so the flag has to be consulted before the mutex for the answer
  // to be Poisoned.
  lock.poison();
  EXPECT_EQ(lock.try_lock().error(), LockRefusal::Poisoned);
}

TEST(PoisonableLock, GuardTakenDuringUnwindingPoisonsOnlyOnAFurtherException) {
  // A guard taken and released inside a destructor that runs during another
  // unwind ends normally: only an exception newer than the guard poisons.
  PoisonableLock<Counter> lock;
  struct UsesLockOnUnwind {
    PoisonableLock<Counter>* lock;
    ~UsesLockOnUnwind() {
      // Taken with one exception already in flight, the guard records 1 and is destroyed at 1, so
      // the lock is not poisoned.
      auto guard = lock->try_lock();
      if (guard) (*guard)->value = 2;
    }
  };
  try {
    UsesLockOnUnwind user{&lock};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(lock.poisoned());
  // Reading 2 proves that the destructor really obtained the lock during the unwind.
  EXPECT_EQ((*lock.try_lock())->value, 2);
}

TEST(PoisonableLock, CaughtExceptionInsideTheHolderDoesNotPoison) {
  PoisonableLock<Counter> lock;
  {
    auto guard = lock.try_lock();
    // The handler finishes while the guard is alive, so the count is back to its entry value at
    // release.
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_FALSE(lock.poisoned());
}

}  // namespace
}  // namespace tessil::app
