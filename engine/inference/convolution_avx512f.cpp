// The convolution in 512-bit registers: two registers hold a window's 32
// filter sums, and four windows are in flight so that the additions of
// eight independent sums hide each other's latency.
#include <immintrin.h>

#define TESSIL_CONVOLUTION_TARGET __attribute__((target("avx512f")))
#include "engine/inference/convolution_avx_driver.h"

namespace tessil::inference {
namespace {

struct Avx512Lanes {
  using Vector = __m512;
  // The all-lanes mask form sidesteps GCC 12's false "uninitialised"
  // warning on the plain one.
  TESSIL_CONVOLUTION_TARGET static Vector max_zero(Vector v) { return _mm512_maskz_max_ps(0xFFFF, v, Vector{}); }
  // v - v is 0 exactly for finite v: one mask bit a lane.
  template <std::size_t kCount>
  TESSIL_CONVOLUTION_TARGET static bool finite(const Vector (&sums)[kCount]) {
    __mmask16 ok = 0xFFFF;
#pragma GCC unroll 8
    for (const Vector v : sums) ok &= _mm512_cmp_ps_mask(v - v, Vector{}, _CMP_EQ_OQ);
    return ok == 0xFFFF;
  }
};

}  // namespace

TESSIL_CONVOLUTION_TARGET std::size_t convolve_windows_avx512f(const FilterLanes& lanes, const Trigram* trigrams,
                                                               std::size_t count, float* outputs) {
  return avx_driver::convolve_windows<Avx512Lanes, 4>(lanes, trigrams, count, outputs);
}

}  // namespace tessil::inference
