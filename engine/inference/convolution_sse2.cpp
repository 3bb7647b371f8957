// The convolution in 128-bit registers, the x86-64 baseline that every
// processor runs: eight registers hold a window's 32 filter sums, already
// eight independent additions per step, so one window goes at a time.
#include <emmintrin.h>

#include "engine/inference/convolution.h"

namespace tessil::inference {
namespace {

constexpr std::size_t kLanes = 4;
constexpr std::size_t kVectors = kFilters / kLanes;

void convolve_window(const FilterLanes& lanes, Trigram trigram, float* sums) {
  const float* rows[kTaps];
#pragma GCC unroll 8
  for (std::size_t k = 0; k < kTaps; ++k) rows[k] = lanes.embedding + trigram_id(trigram, k) * kEmbeddingWidth;
  __m128 acc[kVectors];
#pragma GCC unroll 8
  for (std::size_t v = 0; v < kVectors; ++v) acc[v] = _mm_setzero_ps();
#pragma GCC unroll 1
  for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
#pragma GCC unroll 3
    for (std::size_t k = 0; k < kTaps; ++k) {
      const __m128 e = _mm_set1_ps(rows[k][c]);
#pragma GCC unroll 8
      for (std::size_t v = 0; v < kVectors; ++v) {
        acc[v] = _mm_add_ps(acc[v], _mm_mul_ps(_mm_load_ps(&lanes.kernel[c][k][kLanes * v]), e));
      }
    }
  }
#pragma GCC unroll 8
  for (std::size_t v = 0; v < kVectors; ++v) {
    _mm_storeu_ps(sums + kLanes * v, _mm_add_ps(acc[v], _mm_load_ps(&lanes.bias[kLanes * v])));
  }
}

}  // namespace

void convolve_windows_sse2(const FilterLanes& lanes, const Trigram* trigrams, std::size_t count, float* sums) {
  for (std::size_t i = 0; i < count; ++i) convolve_window(lanes, trigrams[i], sums + kFilters * i);
}

}  // namespace tessil::inference
