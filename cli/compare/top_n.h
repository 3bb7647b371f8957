// The best `limit` of a stream of items under a strict total order, kept in
// a bounded heap: memory grows with the limit, never with the stream.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tessil::cli {

// `Before(x, y)` is true when x ranks before (is better than) y; it must be
// a strict total order, so that the kept items never depend on the order
// they were offered in.
template <typename Item, typename Before>
class TopN {
 public:
  TopN(std::size_t limit, Before before) : limit_(limit), before_(before) {
    kept_.reserve(std::min<std::size_t>(limit, 1024));
  }

  void offer(const Item& item) {
    if (limit_ == 0) return;
    if (kept_.size() < limit_) {
      kept_.push_back(item);
      std::push_heap(kept_.begin(), kept_.end(), before_);
    } else if (before_(item, kept_.front())) {
      std::pop_heap(kept_.begin(), kept_.end(), before_);
      kept_.back() = item;
      std::push_heap(kept_.begin(), kept_.end(), before_);
    }
  }

  // The kept items, unordered (the heap's front is the worst of them).
  [[nodiscard]] const std::vector<Item>& items() const noexcept { return kept_; }

  // Whether the limit is reached, so that an item must beat the worst kept.
  [[nodiscard]] bool full() const noexcept { return kept_.size() >= limit_; }
  // The worst kept item; only when one is kept.
  [[nodiscard]] const Item& worst() const noexcept { return kept_.front(); }

  // The kept items, best first.
  [[nodiscard]] std::vector<Item> take_sorted() && {
    std::sort_heap(kept_.begin(), kept_.end(), before_);
    return std::move(kept_);
  }

 private:
  std::size_t limit_;
  Before before_;
  std::vector<Item> kept_;  // a heap whose front is the worst kept
};

}  // namespace tessil::cli
