#include "engine/inference/filter_windows.h"

namespace tessil::inference {

FilterWindows maximum_windows(const E10Parameters& parameters, const representation::TokenSequence& sequence,
                              const Encoding& pooled) noexcept {
  FilterWindows found{};
  std::size_t missing = kFilters;
  const auto& x = sequence.ids();
  for (std::size_t p = 0; p < representation::kWindowPositions && missing > 0; ++p) {
    if (!sequence.is_valid_window(p)) continue;
    const float* rows[kTaps] = {&parameters.embedding[x[p] * kEmbeddingWidth],
                                &parameters.embedding[x[p + 1] * kEmbeddingWidth],
                                &parameters.embedding[x[p + 2] * kEmbeddingWidth]};
    for (std::size_t f = 0; f < kFilters; ++f) {
      if (found[f]) continue;
      // The filter's sum in (channel, tap) order, then its bias and the
      // rectifier: the same bits the encoder pooled.
      float acc = 0.0F;
      for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
        for (std::size_t k = 0; k < kTaps; ++k) acc = acc + parameters.kernel_at(f, c, k) * rows[k][c];
      }
      acc = acc + parameters.convolution_bias[f];
      const float rectified = acc > 0.0F ? acc : 0.0F;
      if (rectified == pooled[f]) {
        found[f] = static_cast<std::uint16_t>(p);
        --missing;
      }
    }
  }
  return found;
}

}  // namespace tessil::inference
