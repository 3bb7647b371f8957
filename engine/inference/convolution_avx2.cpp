// The convolution in 256-bit registers: four registers hold a window's 32
// filter sums, and two windows are in flight, which keeps eight independent
// sums and the step's four kernel vectors in the sixteen registers.
#include <immintrin.h>

#include "engine/inference/convolution.h"

namespace tessil::inference {
namespace {

#define TESSIL_AVX2 __attribute__((target("avx2")))

constexpr std::size_t kLanes = 8;
constexpr std::size_t kVectors = kFilters / kLanes;

template <std::size_t kWindows>
TESSIL_AVX2 inline void convolve_group(const FilterLanes& lanes, const Trigram* trigrams, float* sums) {
  const float* rows[kWindows][kTaps];
  __m256 acc[kWindows][kVectors];
#pragma GCC unroll 8
  for (std::size_t w = 0; w < kWindows; ++w) {
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kTaps; ++k) rows[w][k] = lanes.embedding + trigram_id(trigrams[w], k) * kEmbeddingWidth;
#pragma GCC unroll 8
    for (std::size_t v = 0; v < kVectors; ++v) acc[w][v] = _mm256_setzero_ps();
  }
#pragma GCC unroll 1
  for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
#pragma GCC unroll 3
    for (std::size_t k = 0; k < kTaps; ++k) {
      __m256 kernel[kVectors];
#pragma GCC unroll 8
      for (std::size_t v = 0; v < kVectors; ++v) kernel[v] = _mm256_load_ps(&lanes.kernel[c][k][kLanes * v]);
#pragma GCC unroll 8
      for (std::size_t w = 0; w < kWindows; ++w) {
        const __m256 e = _mm256_set1_ps(rows[w][k][c]);
#pragma GCC unroll 8
        for (std::size_t v = 0; v < kVectors; ++v) acc[w][v] = _mm256_add_ps(acc[w][v], _mm256_mul_ps(kernel[v], e));
      }
    }
  }
#pragma GCC unroll 8
  for (std::size_t w = 0; w < kWindows; ++w) {
#pragma GCC unroll 8
    for (std::size_t v = 0; v < kVectors; ++v) {
      const __m256 bias = _mm256_load_ps(&lanes.bias[kLanes * v]);
      _mm256_storeu_ps(sums + kFilters * w + kLanes * v, _mm256_add_ps(acc[w][v], bias));
    }
  }
}

}  // namespace

TESSIL_AVX2 void convolve_windows_avx2(const FilterLanes& lanes, const Trigram* trigrams, std::size_t count,
                                       float* sums) {
  constexpr std::size_t kInFlight = 2;
  std::size_t i = 0;
  for (; i + kInFlight <= count; i += kInFlight) convolve_group<kInFlight>(lanes, trigrams + i, sums + kFilters * i);
  for (; i < count; ++i) convolve_group<1>(lanes, trigrams + i, sums + kFilters * i);
}

}  // namespace tessil::inference
