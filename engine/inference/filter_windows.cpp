#include "engine/inference/filter_windows.h"

#include <algorithm>

namespace tessil::inference {

FilterWindows maximum_windows(const E10Parameters& parameters, const representation::TokenSequence& sequence,
                              const Encoding& pooled, const TrigramCache* cache) noexcept {
  if (cache != nullptr && !cache->serves(parameters)) cache = nullptr;
  // The kernel as [channel][tap][filter], so that one (channel, tap) step
  // updates all 32 sums; each filter's own sum is still formed in (channel,
  // tap) order, the encoder's, so its bits are the ones the encoder pooled.
  std::array<std::array<std::array<float, kFilters>, kTaps>, kEmbeddingWidth> lanes{};
  for (std::size_t f = 0; f < kFilters; ++f) {
    for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
      for (std::size_t k = 0; k < kTaps; ++k) lanes[c][k][f] = parameters.kernel_at(f, c, k);
    }
  }
  FilterWindows found{};
  std::size_t missing = kFilters;
  const auto& x = sequence.ids();
  for (std::size_t p = 0; p < representation::kWindowPositions && missing > 0; ++p) {
    if (!sequence.is_valid_window(p)) continue;
    std::array<float, kFilters> rectified{};
    const float* held = cache != nullptr ? cache->find(pack_trigram(x[p], x[p + 1], x[p + 2])) : nullptr;
    if (held != nullptr) {
      std::copy(held, held + kFilters, rectified.begin());
    } else {
      const float* rows[kTaps] = {&parameters.embedding[x[p] * kEmbeddingWidth],
                                  &parameters.embedding[x[p + 1] * kEmbeddingWidth],
                                  &parameters.embedding[x[p + 2] * kEmbeddingWidth]};
      std::array<float, kFilters> acc{};
      for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
        for (std::size_t k = 0; k < kTaps; ++k) {
          const float e = rows[k][c];
          for (std::size_t f = 0; f < kFilters; ++f) acc[f] = acc[f] + lanes[c][k][f] * e;
        }
      }
      for (std::size_t f = 0; f < kFilters; ++f) {
        const float sum = acc[f] + parameters.convolution_bias[f];
        rectified[f] = sum > 0.0F ? sum : 0.0F;
      }
    }
    for (std::size_t f = 0; f < kFilters; ++f) {
      if (!found[f] && rectified[f] == pooled[f]) {
        found[f] = static_cast<std::uint16_t>(p);
        --missing;
      }
    }
  }
  return found;
}

}  // namespace tessil::inference
