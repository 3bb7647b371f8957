#include "engine/inference/convolution.h"

namespace tessil::inference {
namespace {

// The one runtime check of the processor; __builtin_cpu_supports also
// covers the operating system's saving of the wide registers.
ConvolutionIsa widest_supported() noexcept {
  if (cpu_supports(ConvolutionIsa::Avx512f)) return ConvolutionIsa::Avx512f;
  if (cpu_supports(ConvolutionIsa::Avx2)) return ConvolutionIsa::Avx2;
  return ConvolutionIsa::Sse2;
}

}  // namespace

FilterLanes FilterLanes::of(const E10Parameters& parameters) noexcept {
  FilterLanes lanes;
  for (std::size_t f = 0; f < kFilters; ++f) {
    for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
      for (std::size_t k = 0; k < kTaps; ++k) lanes.kernel[c][k][f] = parameters.kernel_at(f, c, k);
    }
  }
  lanes.bias = parameters.convolution_bias;
  lanes.embedding = parameters.embedding.data();
  return lanes;
}

const char* convolution_isa_name(ConvolutionIsa isa) noexcept {
  switch (isa) {
    case ConvolutionIsa::Sse2: return "sse2";
    case ConvolutionIsa::Avx2: return "avx2";
    case ConvolutionIsa::Avx512f: return "avx512f";
  }
  return "sse2";
}

bool cpu_supports(ConvolutionIsa isa) noexcept {
  switch (isa) {
    case ConvolutionIsa::Sse2: return true;  // part of x86-64
    case ConvolutionIsa::Avx2: return __builtin_cpu_supports("avx2");
    case ConvolutionIsa::Avx512f: return __builtin_cpu_supports("avx512f");
  }
  return false;
}

ConvolutionIsa active_convolution_isa() noexcept {
  static const ConvolutionIsa isa = widest_supported();
  return isa;
}

ConvolveWindows convolution_kernel(ConvolutionIsa isa) noexcept {
  switch (isa) {
    case ConvolutionIsa::Sse2: return convolve_windows_sse2;
    case ConvolutionIsa::Avx2: return convolve_windows_avx2;
    case ConvolutionIsa::Avx512f: return convolve_windows_avx512f;
  }
  return convolve_windows_sse2;
}

}  // namespace tessil::inference
