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

// Windows trigrams[0..kWindows-1] into outputs; false when a sum of one of
// them is not finite (its outputs then hold the sums as they are).
template <std::size_t kWindows>
TESSIL_AVX2 inline bool convolve_group(const FilterLanes& lanes, const Trigram* trigrams, float* outputs) {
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
  const __m256 zero = _mm256_setzero_ps();
  bool finite = true;
#pragma GCC unroll 8
  for (std::size_t w = 0; w < kWindows; ++w) {
    __m256 sum[kVectors];
    __m256 ok = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
#pragma GCC unroll 8
    for (std::size_t v = 0; v < kVectors; ++v) {
      sum[v] = _mm256_add_ps(acc[w][v], _mm256_load_ps(&lanes.bias[kLanes * v]));
      // v - v is 0 exactly for finite v.
      ok = _mm256_and_ps(ok, _mm256_cmp_ps(_mm256_sub_ps(sum[v], sum[v]), zero, _CMP_EQ_OQ));
    }
    const bool window_finite = _mm256_movemask_ps(ok) == 0xFF;
    finite = finite && window_finite;
#pragma GCC unroll 8
    for (std::size_t v = 0; v < kVectors; ++v) {
      _mm256_storeu_ps(outputs + kFilters * w + kLanes * v, window_finite ? _mm256_max_ps(sum[v], zero) : sum[v]);
    }
  }
  return finite;
}

}  // namespace

TESSIL_AVX2 std::size_t convolve_windows_avx2(const FilterLanes& lanes, const Trigram* trigrams, std::size_t count,
                                              float* outputs) {
  constexpr std::size_t kInFlight = 2;
  std::size_t i = 0;
  // A group that fails is gone through again one window at a time, to find
  // the first window that fails.
  for (; i + kInFlight <= count; i += kInFlight) {
    if (!convolve_group<kInFlight>(lanes, trigrams + i, outputs + kFilters * i)) break;
  }
  for (; i < count; ++i) {
    if (!convolve_group<1>(lanes, trigrams + i, outputs + kFilters * i)) return i;
  }
  return count;
}

}  // namespace tessil::inference
