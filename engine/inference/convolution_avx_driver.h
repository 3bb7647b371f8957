// The driver the AVX2 and AVX-512 kernels share: windows in groups of
// kInFlight, each group's sums formed in the order of convolution.h, lane by
// lane. Sums and products are the compiler's vector arithmetic on the
// instruction set's vector of floats (one lane per filter), which is
// VADDPS and VMULPS, each rounded on its own; a Lanes type names the
// vector and the two steps that differ between the sets:
//
//   using Vector;          __m256, __m512
//   max_zero(v)            MAXPS(v, +0): the rectifier
//   finite(sums)           whether every lane of a window's sums is finite
//
// Each kernel's file defines TESSIL_CONVOLUTION_TARGET as its target
// attribute before including this, so the templates are compiled for that
// instruction set alone and called only once the processor is known to run
// it. The SSE2 kernel keeps a loop of its own: with 4 lanes a window's 32
// sums take eight registers, and eight kernel vectors held beside them, as
// here, would not fit the sixteen.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

#include "engine/inference/convolution.h"

#ifndef TESSIL_CONVOLUTION_TARGET
#error "define TESSIL_CONVOLUTION_TARGET as the kernel's target attribute before including this"
#endif

namespace tessil::inference::avx_driver {

// Lanes::Vector is named only inside these templates: as a template
// argument itself, the vector type would lose its attributes (may_alias).
template <class Lanes>
inline constexpr std::size_t kWidth = sizeof(typename Lanes::Vector) / sizeof(float);

template <class Lanes, std::size_t... kLane>
TESSIL_CONVOLUTION_TARGET inline typename Lanes::Vector broadcast(float x, std::index_sequence<kLane...>) {
  return typename Lanes::Vector{((void)kLane, x)...};
}

// x in every lane (VBROADCASTSS).
template <class Lanes>
TESSIL_CONVOLUTION_TARGET inline typename Lanes::Vector splat(float x) {
  return broadcast<Lanes>(x, std::make_index_sequence<kWidth<Lanes>>{});
}

// From memory aligned to the vector, as FilterLanes is; the vector types
// may alias floats.
template <class Lanes>
TESSIL_CONVOLUTION_TARGET inline typename Lanes::Vector load_aligned(const float* p) {
  return *reinterpret_cast<const typename Lanes::Vector*>(p);
}

template <class Lanes>
TESSIL_CONVOLUTION_TARGET inline void store_unaligned(float* p, typename Lanes::Vector v) {
  std::memcpy(p, &v, sizeof v);
}

// Windows trigrams[0..kWindows-1] into outputs; false when a sum of one of
// them is not finite (that window's outputs then hold its sums as they are).
template <class Lanes, std::size_t kWindows>
TESSIL_CONVOLUTION_TARGET inline bool convolve_group(const FilterLanes& lanes, const Trigram* trigrams,
                                                     float* outputs) {
  using Vector = typename Lanes::Vector;
  constexpr std::size_t kVectors = kFilters / kWidth<Lanes>;
  const float* rows[kWindows][kTaps];
  Vector acc[kWindows][kVectors];
#pragma GCC unroll 8
  for (std::size_t w = 0; w < kWindows; ++w) {
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kTaps; ++k) rows[w][k] = lanes.embedding + trigram_id(trigrams[w], k) * kEmbeddingWidth;
#pragma GCC unroll 8
    for (std::size_t v = 0; v < kVectors; ++v) acc[w][v] = Vector{};
  }
#pragma GCC unroll 1
  for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
#pragma GCC unroll 3
    for (std::size_t k = 0; k < kTaps; ++k) {
      Vector kernel[kVectors];
#pragma GCC unroll 8
      for (std::size_t v = 0; v < kVectors; ++v)
        kernel[v] = load_aligned<Lanes>(&lanes.kernel[c][k][kWidth<Lanes> * v]);
#pragma GCC unroll 8
      for (std::size_t w = 0; w < kWindows; ++w) {
        const Vector e = splat<Lanes>(rows[w][k][c]);
#pragma GCC unroll 8
        for (std::size_t v = 0; v < kVectors; ++v) acc[w][v] = acc[w][v] + kernel[v] * e;
      }
    }
  }
  bool finite = true;
#pragma GCC unroll 8
  for (std::size_t w = 0; w < kWindows; ++w) {
    Vector sum[kVectors];
#pragma GCC unroll 8
    for (std::size_t v = 0; v < kVectors; ++v) sum[v] = acc[w][v] + load_aligned<Lanes>(&lanes.bias[kWidth<Lanes> * v]);
    const bool window_finite = Lanes::finite(sum);
    finite = finite && window_finite;
#pragma GCC unroll 8
    for (std::size_t v = 0; v < kVectors; ++v) {
      store_unaligned<Lanes>(outputs + kFilters * w + kWidth<Lanes> * v,
                             window_finite ? Lanes::max_zero(sum[v]) : sum[v]);
    }
  }
  return finite;
}

// The kernel of convolution.h (ConvolveWindows) with kInFlight windows at a
// time. A group that fails is gone through again one window at a time, to
// find the first window that fails.
template <class Lanes, std::size_t kInFlight>
TESSIL_CONVOLUTION_TARGET std::size_t convolve_windows(const FilterLanes& lanes, const Trigram* trigrams,
                                                       std::size_t count, float* outputs) {
  std::size_t i = 0;
  for (; i + kInFlight <= count; i += kInFlight) {
    if (!convolve_group<Lanes, kInFlight>(lanes, trigrams + i, outputs + kFilters * i)) break;
  }
  for (; i < count; ++i) {
    if (!convolve_group<Lanes, 1>(lanes, trigrams + i, outputs + kFilters * i)) return i;
  }
  return count;
}

}  // namespace tessil::inference::avx_driver
