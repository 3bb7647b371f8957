// SHA-256 blocks with the processor's SHA extensions: SHA256RNDS2 does two
// rounds, SHA256MSG1 and SHA256MSG2 extend the message schedule four words
// at a time. The state lives in two registers as ABEF and CDGH, the order
// the round instruction takes.
#include <cpuid.h>
#include <immintrin.h>

#include "engine/sha256_blocks.h"

namespace tessil::sha256_blocks {

#define TESSIL_SHA_EXTENSIONS __attribute__((target("sha,sse4.1")))

bool sha_extensions_supported() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_SSE4_1) == 0) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & bit_SHA) != 0;
}

TESSIL_SHA_EXTENSIONS void compress_sha_extensions(State& state, const std::uint8_t* data,
                                                   std::size_t blocks) noexcept {
  // Message words are big-endian: reverse the bytes of each 32-bit lane.
  const __m128i byte_order = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
  __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);

  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i words[4];  // the last four groups of four schedule words
#pragma GCC unroll 16
    for (std::size_t group = 0; group < 16; ++group) {
      __m128i w;
      if (group < 4) {
        w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byte_order);
      } else {
        // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], four at a time.
        const __m128i& oldest = words[group % 4];
        const __m128i& next = words[(group + 1) % 4];
        const __m128i& previous2 = words[(group + 2) % 4];
        const __m128i& previous1 = words[(group + 3) % 4];
        w = _mm_sha256msg2_epu32(
            _mm_add_epi32(_mm_sha256msg1_epu32(oldest, next), _mm_alignr_epi8(previous1, previous2, 4)), previous1);
      }
      words[group % 4] = w;
      __m128i round_input =
          _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * group])));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, round_input);
      round_input = _mm_shuffle_epi32(round_input, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, round_input);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace tessil::sha256_blocks
