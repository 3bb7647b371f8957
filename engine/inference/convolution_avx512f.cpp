// The convolution in 512-bit registers: two registers hold a window's 32
// filter sums, and four windows are in flight so that the additions of
// eight independent sums hide each other's latency.
#include <immintrin.h>

#include "engine/inference/convolution.h"

namespace tessil::inference {
namespace {

#define TESSIL_AVX512F __attribute__((target("avx512f")))

template <std::size_t kWindows>
TESSIL_AVX512F inline void convolve_group(const FilterLanes& lanes, const Trigram* trigrams, float* sums) {
  const float* rows[kWindows][kTaps];
  __m512 low[kWindows];   // filters 0..15
  __m512 high[kWindows];  // filters 16..31
#pragma GCC unroll 8
  for (std::size_t w = 0; w < kWindows; ++w) {
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kTaps; ++k) rows[w][k] = lanes.embedding + trigram_id(trigrams[w], k) * kEmbeddingWidth;
    low[w] = _mm512_setzero_ps();
    high[w] = _mm512_setzero_ps();
  }
#pragma GCC unroll 1
  for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
#pragma GCC unroll 3
    for (std::size_t k = 0; k < kTaps; ++k) {
      const __m512 kernel_low = _mm512_load_ps(&lanes.kernel[c][k][0]);
      const __m512 kernel_high = _mm512_load_ps(&lanes.kernel[c][k][16]);
#pragma GCC unroll 8
      for (std::size_t w = 0; w < kWindows; ++w) {
        const __m512 e = _mm512_set1_ps(rows[w][k][c]);
        low[w] = _mm512_add_ps(low[w], _mm512_mul_ps(kernel_low, e));
        high[w] = _mm512_add_ps(high[w], _mm512_mul_ps(kernel_high, e));
      }
    }
  }
  const __m512 bias_low = _mm512_load_ps(&lanes.bias[0]);
  const __m512 bias_high = _mm512_load_ps(&lanes.bias[16]);
#pragma GCC unroll 8
  for (std::size_t w = 0; w < kWindows; ++w) {
    _mm512_storeu_ps(sums + kFilters * w, _mm512_add_ps(low[w], bias_low));
    _mm512_storeu_ps(sums + kFilters * w + 16, _mm512_add_ps(high[w], bias_high));
  }
}

}  // namespace

TESSIL_AVX512F void convolve_windows_avx512f(const FilterLanes& lanes, const Trigram* trigrams, std::size_t count,
                                             float* sums) {
  constexpr std::size_t kInFlight = 4;
  std::size_t i = 0;
  for (; i + kInFlight <= count; i += kInFlight) convolve_group<kInFlight>(lanes, trigrams + i, sums + kFilters * i);
  for (; i < count; ++i) convolve_group<1>(lanes, trigrams + i, sums + kFilters * i);
}

}  // namespace tessil::inference
