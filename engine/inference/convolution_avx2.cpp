// The convolution in 256-bit registers: four registers hold a window's 32
// filter sums, and two windows are in flight, which keeps eight independent
// sums and the step's four kernel vectors in the sixteen registers.
#include <immintrin.h>

#define TESSIL_CONVOLUTION_TARGET __attribute__((target("avx2")))
#include "engine/inference/convolution_avx_driver.h"

namespace tessil::inference {
namespace {

struct Avx2Lanes {
  using Vector = __m256;
  TESSIL_CONVOLUTION_TARGET static Vector max_zero(Vector v) { return _mm256_max_ps(v, Vector{}); }
  // v - v is 0 exactly for finite v.
  template <std::size_t kCount>
  TESSIL_CONVOLUTION_TARGET static bool finite(const Vector (&sums)[kCount]) {
    Vector ok = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
#pragma GCC unroll 8
    for (const Vector v : sums) ok = _mm256_and_ps(ok, _mm256_cmp_ps(v - v, Vector{}, _CMP_EQ_OQ));
    return _mm256_movemask_ps(ok) == 0xFF;
  }
};

}  // namespace

TESSIL_CONVOLUTION_TARGET std::size_t convolve_windows_avx2(const FilterLanes& lanes, const Trigram* trigrams,
                                                            std::size_t count, float* outputs) {
  return avx_driver::convolve_windows<Avx2Lanes, 2>(lanes, trigrams, count, outputs);
}

}  // namespace tessil::inference
