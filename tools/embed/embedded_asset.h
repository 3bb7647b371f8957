// A directory as tools/embed/embed_files compiles it in (`assets`): one blob
// of brotli streams, and a table that finds each file's stream by its path.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tessil::embed {

struct EmbeddedAsset {
  std::string_view path;          // e.g. "/index.html"; always starts with "/"
  std::uint64_t offset;           // of its brotli stream in the blob
  std::uint64_t compressed_size;  // of that stream
  std::uint64_t size;             // of the file once decompressed
};

struct EmbeddedAssetSet {
  const unsigned char* blob;
  std::span<const EmbeddedAsset> assets;  // sorted by path, no duplicates
};

}  // namespace tessil::embed
