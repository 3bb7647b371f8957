// The convolution in 512-bit registers: two registers hold a window's 32
// filter sums, and four windows are in flight so that the additions of
// eight independent sums hide each other's latency.
#include <immintrin.h>

#include "engine/inference/convolution.h"

namespace tessil::inference {
namespace {

#define TESSIL_AVX512F __attribute__((target("avx512f")))

// Windows trigrams[0..kWindows-1] into outputs; false when a sum of one of
// them is not finite (its outputs then hold the sums as they are).
template <std::size_t kWindows>
TESSIL_AVX512F inline bool convolve_group(const FilterLanes& lanes, const Trigram* trigrams, float* outputs) {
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
  const __m512 zero = _mm512_setzero_ps();
  bool finite = true;
#pragma GCC unroll 8
  for (std::size_t w = 0; w < kWindows; ++w) {
    const __m512 sum_low = _mm512_add_ps(low[w], bias_low);
    const __m512 sum_high = _mm512_add_ps(high[w], bias_high);
    // v - v is 0 exactly for finite v.
    const __mmask16 ok = _mm512_cmp_ps_mask(_mm512_sub_ps(sum_low, sum_low), zero, _CMP_EQ_OQ) &
                         _mm512_cmp_ps_mask(_mm512_sub_ps(sum_high, sum_high), zero, _CMP_EQ_OQ);
    if (ok != 0xFFFF) {
      _mm512_storeu_ps(outputs + kFilters * w, sum_low);
      _mm512_storeu_ps(outputs + kFilters * w + 16, sum_high);
      finite = false;
      continue;
    }
    // The rectifier; the all-lanes mask form sidesteps GCC 12's false
    // "uninitialised" warning on the plain one.
    _mm512_storeu_ps(outputs + kFilters * w, _mm512_maskz_max_ps(0xFFFF, sum_low, zero));
    _mm512_storeu_ps(outputs + kFilters * w + 16, _mm512_maskz_max_ps(0xFFFF, sum_high, zero));
  }
  return finite;
}

}  // namespace

TESSIL_AVX512F std::size_t convolve_windows_avx512f(const FilterLanes& lanes, const Trigram* trigrams,
                                                    std::size_t count, float* outputs) {
  constexpr std::size_t kInFlight = 4;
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
