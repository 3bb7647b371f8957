// SHA-256 (FIPS 180-4): the one hash of the engine. It fingerprints the
// artifact file, its header and payload, the schema message and every
// vocabulary.
//
// Streaming: feed any number of pieces with `update`, then `finish` once.
//   Sha256 hash;
//   hash.update(header);
//   hash.update(payload);
//   Digest d = hash.finish();
// `sha256(bytes)` is the one-shot form. Nothing here allocates or fails.
//
// The blocks go through the processor's SHA extensions where it has them
// (one processor check, on first use), else through portable code; both
// give the same digests, and a Sha256 can be made with either to show it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessil {

inline constexpr std::size_t kDigestBytes = 32;

// A SHA-256 digest: 32 bytes, as the hash emits them.
using Digest = std::array<std::uint8_t, kDigestBytes>;

// How a Sha256 compresses its blocks.
enum class Sha256Compression : std::uint8_t {
  Portable,       // plain C++, any processor
  ShaExtensions,  // SHA256RNDS2 and friends (with SSE4.1)
};

// Whether this processor can run `kind`; Portable always.
[[nodiscard]] bool cpu_supports(Sha256Compression kind) noexcept;

class Sha256 {
 public:
  // The fastest compression this processor runs.
  Sha256() noexcept;
  // `kind`, which the processor must support.
  explicit Sha256(Sha256Compression kind) noexcept;

  void update(std::span<const std::uint8_t> bytes) noexcept;
  void update(std::string_view bytes) noexcept;

  // Pads, finishes and returns the digest. The object is spent afterwards:
  // a further `update` or `finish` is a programming error.
  [[nodiscard]] Digest finish() noexcept;

 private:
  std::array<std::uint32_t, 8> state_;
  void (*compress_)(std::array<std::uint32_t, 8>& state, const std::uint8_t* data, std::size_t blocks) noexcept;
  std::array<std::uint8_t, 64> block_{};
  std::size_t block_used_ = 0;
  std::uint64_t total_bytes_ = 0;
};

[[nodiscard]] Digest sha256(std::span<const std::uint8_t> bytes) noexcept;
[[nodiscard]] Digest sha256(std::string_view bytes) noexcept;

}  // namespace tessil
