// What the program embeds, read through the catalog that serves it: every
// asset of the interface and the icon has a content type the app scheme
// sends (no other is guessed when serving) and decompresses to its size.
#include <gtest/gtest.h>

#include "studio/shell/asset_catalog.h"
#include "studio/shell/content_type.h"
#include "studio/shell/embedded_asset.h"

namespace tessil::studio {
namespace {

void expect_servable(EmbeddedAssetSet set) {
  ASSERT_FALSE(set.assets.empty());
  const AssetCatalog catalog(set);
  for (const EmbeddedAsset& asset : set.assets) {
    EXPECT_TRUE(content_type_for(asset.path)) << asset.path << " has no content type the app scheme sends";
    const auto served = catalog.find(asset.path);
    ASSERT_TRUE(served.has_value()) << asset.path;
    EXPECT_EQ(served->body.size(), asset.size) << asset.path;
  }
}

TEST(EmbeddedAssets, TheInterfaceIsServableAsEmbedded) {
  expect_servable(embedded_ui_assets());
  EXPECT_TRUE(AssetCatalog(embedded_ui_assets()).find("/index.html"));
}

TEST(EmbeddedAssets, TheWindowIconIsServableAsEmbedded) {
  expect_servable(embedded_window_icon());
  EXPECT_TRUE(AssetCatalog(embedded_window_icon()).find("/icon-32.png"));
}

}  // namespace
}  // namespace tessil::studio
