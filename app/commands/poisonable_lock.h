// PoisonableLock<T>: a value behind a mutual-exclusion lock that is only ever
// tried, never waited for, and that is poisoned for good when a holder ends
// abnormally.
//
// try_lock() answers at once:
//   - LockRefusal::Poisoned when an earlier holder ended abnormally (checked
//     first: a poisoned lock never answers Busy);
//   - LockRefusal::Busy when another holder has it (nothing is touched);
//   - otherwise a Guard that gives access to the value until it is destroyed.
//
// A Guard destroyed while an exception unwinds past it (std::uncaught_exceptions
// has grown since the guard was taken) poisons the lock before releasing it;
// from then on every try_lock() answers Poisoned for the life of the object.
// poison() does the same on purpose, for a holder that gives up by other means.
//
// Example:
//   PoisonableLock<Slot> lock;
//   auto guard = lock.try_lock();
//   if (!guard) return guard.error() == LockRefusal::Busy ? busy() : internal();
//   (*guard)->latest.reset();
#pragma once

#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <utility>

namespace tessil::app {

enum class LockRefusal { Busy, Poisoned };

template <typename T>
class PoisonableLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : lock_(std::exchange(other.lock_, nullptr)), exceptions_at_entry_(other.exceptions_at_entry_) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    ~Guard() {
      if (lock_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_at_entry_) lock_->poison();
      lock_->mutex_.unlock();
    }

    [[nodiscard]] T& operator*() const { return lock_->value_; }
    [[nodiscard]] T* operator->() const { return &lock_->value_; }

   private:
    friend class PoisonableLock;
    explicit Guard(PoisonableLock* lock) : lock_(lock), exceptions_at_entry_(std::uncaught_exceptions()) {}

    PoisonableLock* lock_;
    int exceptions_at_entry_;
  };

  PoisonableLock() = default;
  PoisonableLock(const PoisonableLock&) = delete;
  PoisonableLock& operator=(const PoisonableLock&) = delete;

  [[nodiscard]] std::expected<Guard, LockRefusal> try_lock() {
    // Poisoning is permanent, so it is answered without touching the mutex:
    // a caller racing another refused caller still sees Poisoned, not Busy.
    if (poisoned()) return std::unexpected(LockRefusal::Poisoned);
    if (!mutex_.try_lock()) return std::unexpected(LockRefusal::Busy);
    if (poisoned_.load(std::memory_order_acquire)) {
      mutex_.unlock();
      return std::unexpected(LockRefusal::Poisoned);
    }
    return Guard(this);
  }

  void poison() { poisoned_.store(true, std::memory_order_release); }
  [[nodiscard]] bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace tessil::app
