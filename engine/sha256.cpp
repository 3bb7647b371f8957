#include "engine/sha256.h"

#include <bit>
#include <cstring>

#include "engine/sha256_blocks.h"

namespace tessil {
namespace {

constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

std::uint32_t load_be32(const std::uint8_t* p) noexcept {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// The block function of a Sha256, chosen once: the SHA extensions where the
// processor has them.
sha256_blocks::CompressBlocks compression(Sha256Compression kind) noexcept {
  switch (kind) {
    case Sha256Compression::Portable: return sha256_blocks::compress_portable;
    case Sha256Compression::ShaExtensions: return sha256_blocks::compress_sha_extensions;
  }
  return sha256_blocks::compress_portable;
}

Sha256Compression fastest_compression() noexcept {
  static const Sha256Compression kind =
      cpu_supports(Sha256Compression::ShaExtensions) ? Sha256Compression::ShaExtensions : Sha256Compression::Portable;
  return kind;
}

}  // namespace

namespace sha256_blocks {

void compress_portable(State& state, const std::uint8_t* data, std::size_t blocks) noexcept {
  for (; blocks > 0; --blocks, data += 64) {
    std::array<std::uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
    for (std::size_t i = 16; i < 64; ++i) {
      const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, h] = state;
    for (std::size_t i = 0; i < 64; ++i) {
      const std::uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
      const std::uint32_t choose = (e & f) ^ (~e & g);
      const std::uint32_t t1 = h + sum1 + choose + kRoundConstants[i] + w[i];
      const std::uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
      const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = sum0 + majority;
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

}  // namespace sha256_blocks

bool cpu_supports(Sha256Compression kind) noexcept {
  return kind == Sha256Compression::Portable || sha256_blocks::sha_extensions_supported();
}

Sha256::Sha256() noexcept : Sha256(fastest_compression()) {}

Sha256::Sha256(Sha256Compression kind) noexcept : state_(kInitialState), compress_(compression(kind)) {}

void Sha256::update(std::span<const std::uint8_t> bytes) noexcept {
  total_bytes_ += bytes.size();
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  if (block_used_ > 0) {
    const std::size_t take = std::min(left, block_.size() - block_used_);
    std::memcpy(block_.data() + block_used_, data, take);
    block_used_ += take;
    data += take;
    left -= take;
    if (block_used_ < block_.size()) return;
    compress_(state_, block_.data(), 1);
    block_used_ = 0;
  }
  // Whole blocks straight from the caller's bytes: one pass, no copy.
  const std::size_t blocks = left / block_.size();
  compress_(state_, data, blocks);
  data += blocks * block_.size();
  left -= blocks * block_.size();
  if (left > 0) std::memcpy(block_.data(), data, left);
  block_used_ = left;
}

void Sha256::update(std::string_view bytes) noexcept {
  update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Digest Sha256::finish() noexcept {
  const std::uint64_t bit_length = total_bytes_ * 8;
  block_[block_used_++] = 0x80;
  if (block_used_ > 56) {
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(block_used_), block_.end(), std::uint8_t{0});
    compress_(state_, block_.data(), 1);
    block_used_ = 0;
  }
  std::fill(block_.begin() + static_cast<std::ptrdiff_t>(block_used_), block_.begin() + 56, std::uint8_t{0});
  for (std::size_t i = 0; i < 8; ++i) block_[56 + i] = static_cast<std::uint8_t>(bit_length >> (56 - 8 * i));
  compress_(state_, block_.data(), 1);
  Digest digest{};
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  }
  return digest;
}

Digest sha256(std::span<const std::uint8_t> bytes) noexcept {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

Digest sha256(std::string_view bytes) noexcept {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

}  // namespace tessil
