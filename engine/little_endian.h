// Little-endian integers in byte buffers, the byte order of every binary
// file the engine reads or the tests write: `width` bytes (1 to 8) at
// `offset`, least significant first. The caller keeps offset + width within
// the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessil {

[[nodiscard]] constexpr std::uint64_t load_le(std::span<const std::uint8_t> bytes, std::size_t offset,
                                              std::size_t width) noexcept {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[offset + i]} << (8 * i);
  return value;
}

constexpr void store_le(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t value,
                        std::size_t width) noexcept {
  for (std::size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Appends the low `width` bytes of `value`, least significant first.
inline void append_le(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace tessil
