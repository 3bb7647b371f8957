#include "studio/shell/asset_catalog.h"

#include <brotli/decode.h>

#include <algorithm>

#include "engine/invariant.h"
#include "studio/shell/content_type.h"

namespace tessil::studio {

std::expected<std::vector<std::byte>, AssetError> decompress_asset(std::span<const unsigned char> stream,
                                                                   std::uint64_t size) {
  // One byte of room past the recorded size tells a longer stream from an
  // exact one.
  std::vector<std::byte> bytes(static_cast<std::size_t>(size) + 1);
  std::size_t decoded = bytes.size();
  const auto result =
      BrotliDecoderDecompress(stream.size(), stream.data(), &decoded, reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) return std::unexpected(AssetError::Corrupt);
  bytes.resize(decoded);
  return bytes;
}

AssetCatalog::AssetCatalog(EmbeddedAssetSet set) : set_(set), slots_(std::make_unique<Slot[]>(set.assets.size())) {
  // find() searches by halves: an unsorted set would answer 404 for assets it has.
  check_invariant(std::ranges::is_sorted(set_.assets, {}, &EmbeddedAsset::path), "embedded assets are sorted by path");
}

std::expected<ServedAsset, AssetError> AssetCatalog::find(std::string_view path) const {
  const auto it = std::ranges::lower_bound(set_.assets, path, {}, &EmbeddedAsset::path);
  if (it == set_.assets.end() || it->path != path) return std::unexpected(AssetError::NotFound);
  // studio_embedded_assets_test finds a type for every embedded entry.
  const auto type = content_type_for(path);
  if (!type) return std::unexpected(AssetError::NotFound);

  Slot& slot = slots_[static_cast<std::size_t>(it - set_.assets.begin())];
  std::call_once(slot.once, [&] {
    auto bytes = decompress_asset({set_.blob + it->offset, static_cast<std::size_t>(it->compressed_size)}, it->size);
    if (!bytes) return;
    slot.bytes = std::move(*bytes);
    slot.ok = true;
  });
  if (!slot.ok) return std::unexpected(AssetError::Corrupt);
  return ServedAsset{slot.bytes, *type};
}

}  // namespace tessil::studio
