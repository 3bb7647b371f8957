// The interface assets as the build embeds them: one blob of brotli streams,
// and a table that finds each asset's stream by its path. The build-time tool
// studio/shell/tools/embed_assets.cpp writes both.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tessil::studio {

struct EmbeddedAsset {
  std::string_view path;          // e.g. "/index.html"; always starts with "/"
  std::uint64_t offset;           // of its brotli stream in the blob
  std::uint64_t compressed_size;  // of that stream
  std::uint64_t size;             // of the asset once decompressed
};

struct EmbeddedAssetSet {
  const unsigned char* blob;
  std::span<const EmbeddedAsset> assets;  // sorted by path, no duplicates
};

// The production interface build, embedded in the program.
[[nodiscard]] EmbeddedAssetSet embedded_ui_assets();

// The default window icon: one asset, "/icon-32.png", 32 x 32 8-bit RGBA.
[[nodiscard]] EmbeddedAssetSet embedded_window_icon();

}  // namespace tessil::studio
