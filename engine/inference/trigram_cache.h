// A cache of rectified window outputs, kept across encodings by a caller
// that encodes many sources with one model (the folder comparison): real
// Python repeats most of its id trigrams from file to file, and a window's
// output depends on its trigram alone.
//
// Exact: an entry holds the 32 rectified outputs that the kernel computed
// for its trigram, under the full 21-bit trigram as its tag, so a hit gives
// the very bits a fresh computation would. Only finite outputs are stored;
// a window that fails is recomputed (and fails again) every time.
//
// Bounded: a fixed number of slots, allocated once by the constructor and
// never grown; a trigram has one slot (direct-mapped) and a newer trigram
// replaces the one there. Memory is `capacity` x 132 bytes: about 2 MiB for
// the default 16384 slots, and 6 KiB of laid-out parameters.
//
// Bound to one model: the cache belongs to the parameters it was made for,
// which must outlive it; `SiameseCnn::encode` with a cache made for other
// parameters ignores it. It also keeps those parameters laid out for the
// kernels, so an encoding that misses does not lay them out again.
//
// Not thread-safe: it changes on every encoding. Keep one per worker thread
// (it is movable, not copyable).
//
//   TrigramCache cache(model.parameters());
//   for (const TokenSequence& s : sequences) auto e = SiameseCnn::encode(model, s, cache);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/inference/artifact.h"
#include "engine/inference/convolution.h"

namespace tessil::inference {

class TrigramCache {
 public:
  static constexpr std::size_t kDefaultCapacity = 16384;

  // `capacity` slots, rounded up to a power of two (at least 1). Throws
  // std::bad_alloc when the slots cannot be had.
  explicit TrigramCache(const E10Parameters& parameters, std::size_t capacity = kDefaultCapacity);

  // The 32 rectified outputs of `trigram`, or null when it is not held.
  [[nodiscard]] const float* find(Trigram trigram) const noexcept;
  // Keeps `outputs` (32 finite values, each >= +0) for `trigram`.
  void store(Trigram trigram, const float* outputs) noexcept;

  [[nodiscard]] bool serves(const E10Parameters& parameters) const noexcept { return &parameters == parameters_; }
  [[nodiscard]] const FilterLanes& lanes() const noexcept { return *lanes_; }
  [[nodiscard]] std::size_t capacity() const noexcept { return mask_ + 1; }

 private:
  struct Slot {
    std::uint32_t tag = kEmpty;  // the trigram held, or kEmpty
    float outputs[kFilters];
  };
  static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};  // never a 21-bit trigram

  [[nodiscard]] std::size_t slot_of(Trigram trigram) const noexcept;

  const E10Parameters* parameters_;
  std::unique_ptr<const FilterLanes> lanes_;
  std::size_t mask_;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace tessil::inference
