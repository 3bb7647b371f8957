// The E10 convolution of many windows at once: one kernel per instruction
// set, the same bits from each.
//
// Order of summation, the one every path follows (the reference loop in
// cnn.cpp spells it out as scalar code). For window (t0, t1, t2) and filter f:
//   acc = +0
//   for c = 0..15:  acc = acc + K[f][c][0] * E[t0][c]
//                   acc = acc + K[f][c][1] * E[t1][c]
//                   acc = acc + K[f][c][2] * E[t2][c]
//   sum = acc + b[f]
//   r = sum > 0 ? sum : +0         (the rectifier; MAXPS(sum, +0) is exactly this)
// Every product and every sum is rounded to binary32 on its own: no fused
// multiply-add (the engine is built with -ffp-contract=off), no
// reassociation. The vector lanes are filters and windows, never parts of one
// sum, so a lane computes exactly the scalar sequence above.
//
// A window is named by its trigram, the three ids packed into 21 bits; its
// sums depend on nothing else, which lets callers compute each distinct
// trigram once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/inference/artifact.h"

namespace tessil::inference {

// t0 | t1 << 7 | t2 << 14, each id below 128.
using Trigram = std::uint32_t;
inline constexpr std::size_t kTrigramBits = 21;

[[nodiscard]] constexpr Trigram pack_trigram(std::uint8_t t0, std::uint8_t t1, std::uint8_t t2) noexcept {
  return Trigram{t0} | Trigram{t1} << 7 | Trigram{t2} << 14;
}
[[nodiscard]] constexpr std::size_t trigram_id(Trigram trigram, std::size_t tap) noexcept {
  return (trigram >> (7 * tap)) & 0x7F;
}

// The rectified outputs of `count` windows, in the order above:
// outputs[32 * i + f] is r of filter f for trigrams[i]. Stops at the first
// window with a sum that is not finite and returns its index, its 32 sums
// left unrectified in its outputs (so the caller can name the filter);
// returns `count` when every sum was finite. Checking the finished sum is
// enough: a sum that met an infinite or not-a-number term or partial sum
// stays so (they absorb every later finite term).
using ConvolveWindows = std::size_t (*)(const FilterLanes& lanes, const Trigram* trigrams, std::size_t count,
                                        float* outputs);

enum class ConvolutionIsa : std::uint8_t {
  Sse2,     // the x86-64 baseline: 4 lanes, one window at a time
  Avx2,     // 8 lanes, two windows in flight
  Avx512f,  // 16 lanes, four windows in flight
};
inline constexpr std::array kConvolutionIsas = {ConvolutionIsa::Sse2, ConvolutionIsa::Avx2, ConvolutionIsa::Avx512f};

// "sse2", "avx2", "avx512f".
[[nodiscard]] const char* convolution_isa_name(ConvolutionIsa isa) noexcept;

// Whether this processor (and its operating system) can run the kernel.
[[nodiscard]] bool cpu_supports(ConvolutionIsa isa) noexcept;

// The widest kernel this processor runs, chosen on first use and fixed for
// the life of the process.
[[nodiscard]] ConvolutionIsa active_convolution_isa() noexcept;

// The kernel for `isa`; callers make sure the processor supports it.
[[nodiscard]] ConvolveWindows convolution_kernel(ConvolutionIsa isa) noexcept;

// The kernels themselves, each in its own file, compiled for its own
// instruction set.
std::size_t convolve_windows_sse2(const FilterLanes& lanes, const Trigram* trigrams, std::size_t count, float* outputs);
std::size_t convolve_windows_avx2(const FilterLanes& lanes, const Trigram* trigrams, std::size_t count, float* outputs);
std::size_t convolve_windows_avx512f(const FilterLanes& lanes, const Trigram* trigrams, std::size_t count,
                                     float* outputs);

}  // namespace tessil::inference
