#include "engine/inference/trigram_cache.h"

#include <bit>
#include <cstring>

namespace tessil::inference {

TrigramCache::TrigramCache(const E10Parameters& parameters, std::size_t capacity)
    : parameters_(&parameters),
      lanes_(std::make_unique<const FilterLanes>(FilterLanes::of(parameters))),
      mask_(std::bit_ceil(capacity == 0 ? std::size_t{1} : capacity) - 1),
      slots_(std::make_unique<Slot[]>(mask_ + 1)) {}

std::size_t TrigramCache::slot_of(Trigram trigram) const noexcept {
  // Fibonacci hashing spreads neighbouring trigrams (one id apart) over the
  // whole table.
  return static_cast<std::size_t>((std::uint64_t{trigram} * 0x9E3779B97F4A7C15ULL) >> 32) & mask_;
}

const float* TrigramCache::find(Trigram trigram) const noexcept {
  const Slot& slot = slots_[slot_of(trigram)];
  return slot.tag == trigram ? slot.outputs : nullptr;
}

void TrigramCache::store(Trigram trigram, const float* outputs) noexcept {
  Slot& slot = slots_[slot_of(trigram)];
  slot.tag = trigram;
  std::memcpy(slot.outputs, outputs, sizeof slot.outputs);
}

}  // namespace tessil::inference
