// Files shared by the training tools and the Python pipeline: the text pack
// (many sources in one file) and little-endian arrays numpy can memory-map.
//
// Text pack: magic "TSLTXT01", u64 count, then per text u32 length + bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/little_endian.h"

namespace tessil::training {

// The whole file, or a message naming the path and what failed.
[[nodiscard]] std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

// The texts of a pack in order; the views point into `pack`.
[[nodiscard]] std::expected<std::vector<std::string_view>, std::string> parse_text_pack(std::string_view pack);

// Writes `bytes` to `path`, replacing it.
[[nodiscard]] std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                                          std::span<const std::uint8_t> bytes);

// Appends `value` as sizeof(T) little-endian bytes.
template <typename T>
void append_le(std::vector<std::uint8_t>& out, T value) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  tessil::append_le(out, value, sizeof(T));
}

}  // namespace tessil::training
