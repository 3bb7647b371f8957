// AssetCatalog: the allow-list of the app scheme. It serves exactly the
// embedded assets, each found by its exact path, decompressed on first use
// and kept for the life of the catalog.
//
// Example:
//   AssetCatalog catalog(embedded_ui_assets());
//   auto page = catalog.find("/index.html");
//   if (page) use(page->body, page->content_type);
//
// Thread safety: find() may be called from any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "studio/shell/embedded_asset.h"

namespace tessil::studio {

enum class AssetError {
  NotFound,  // no embedded asset has this exact path
  Corrupt,   // the stream does not decompress to the recorded size
};

struct ServedAsset {
  std::span<const std::byte> body;  // valid for the catalog's lifetime
  std::string_view content_type;
};

class AssetCatalog {
 public:
  // `set` must be sorted by path (checked in every build: check_invariant).
  explicit AssetCatalog(EmbeddedAssetSet set);

  // The asset at `path`. Paths are compared byte for byte: no decoding, no
  // normalisation, no default document ("/" is not "/index.html").
  [[nodiscard]] std::expected<ServedAsset, AssetError> find(std::string_view path) const;

  [[nodiscard]] std::size_t size() const { return set_.assets.size(); }

 private:
  struct Slot {
    std::once_flag once;
    std::vector<std::byte> bytes;
    bool ok = false;
  };

  EmbeddedAssetSet set_;
  std::unique_ptr<Slot[]> slots_;
};

// Decompresses one brotli stream that must yield exactly `size` bytes.
[[nodiscard]] std::expected<std::vector<std::byte>, AssetError> decompress_asset(std::span<const unsigned char> stream,
                                                                                 std::uint64_t size);

}  // namespace tessil::studio
