// The convolution in 128-bit registers, the x86-64 baseline that every
// processor runs: eight registers hold a window's 32 filter sums, already
// eight independent additions per step, so one window goes at a time.
#include <emmintrin.h>

#include "engine/inference/convolution.h"

namespace tessil::inference {
namespace {

constexpr std::size_t kLanes = 4;
constexpr std::size_t kVectors = kFilters / kLanes;

// One window into outputs; false when one of its sums is not finite (the
// outputs then hold the sums as they are).
bool convolve_window(const FilterLanes& lanes, Trigram trigram, float* outputs) {
  const float* rows[kTaps];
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
  const __m128 zero = _mm_setzero_ps();
  __m128 sum[kVectors];
  __m128 ok = _mm_castsi128_ps(_mm_set1_epi32(-1));
#pragma GCC unroll 8
  for (std::size_t v = 0; v < kVectors; ++v) {
    sum[v] = _mm_add_ps(acc[v], _mm_load_ps(&lanes.bias[kLanes * v]));
    // v - v is 0 exactly for finite v.
    ok = _mm_and_ps(ok, _mm_cmpeq_ps(_mm_sub_ps(sum[v], sum[v]), zero));
  }
  const bool finite = _mm_movemask_ps(ok) == 0xF;
#pragma GCC unroll 8
  for (std::size_t v = 0; v < kVectors; ++v)
    _mm_storeu_ps(outputs + kLanes * v, finite ? _mm_max_ps(sum[v], zero) : sum[v]);
  return finite;
}

}  // namespace

std::size_t convolve_windows_sse2(const FilterLanes& lanes, const Trigram* trigrams, std::size_t count,
                                  float* outputs) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!convolve_window(lanes, trigrams[i], outputs + kFilters * i)) return i;
  }
  return count;
}

}  // namespace tessil::inference
