#include "studio/shell/asset_catalog.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "studio/shell/scheme_response.h"
#include "studio/shell/shell_config.h"

namespace tessil::studio {
namespace {

std::string brotli(std::string_view raw) {
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

std::string_view text_of(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A small embedded set laid out as the embedding tool lays it out.
class Fixture {
 public:
  struct File {
    std::string path;
    std::string content;
  };

  explicit Fixture(std::vector<File> files) {
    for (const auto& file : files) {
      const std::string stream = brotli(file.content);
      paths_.push_back(file.path);
      entries_.push_back({{}, blob_.size(), stream.size(), file.content.size()});
      blob_ += stream;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].path = paths_[i];
  }

  std::vector<EmbeddedAsset>& entries() { return entries_; }
  EmbeddedAssetSet set() const { return {reinterpret_cast<const unsigned char*>(blob_.data()), entries_}; }

 private:
  std::vector<std::string> paths_;
  std::vector<EmbeddedAsset> entries_;
  std::string blob_;
};

const std::string kPage = "<!doctype html><title>Tessil Studio</title>";
const std::string kScript(20000, 'x');

Fixture app_fixture() {
  return Fixture({{"/assets/index-a1.js", kScript}, {"/empty.json", ""}, {"/index.html", kPage}});
}

TEST(AssetCatalog, ServesEachEmbeddedPathWithItsBytesAndType) {
  const Fixture fixture = app_fixture();
  const AssetCatalog catalog(fixture.set());

  const auto page = catalog.find("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(text_of(page->body), kPage);
  EXPECT_EQ(page->content_type, "text/html");

  const auto script = catalog.find("/assets/index-a1.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(text_of(script->body), kScript);
  EXPECT_EQ(script->content_type, "text/javascript");

  const auto empty = catalog.find("/empty.json");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->body.empty());
}

TEST(AssetCatalog, DecompressesOnceAndKeepsTheBytes) {
  const Fixture fixture = app_fixture();
  const AssetCatalog catalog(fixture.set());
  const auto first = catalog.find("/index.html");
  const auto second = catalog.find("/index.html");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->body.data(), second->body.data());
}

TEST(AssetCatalog, RefusesEveryPathOutsideTheEmbeddedSet) {
  const Fixture fixture = app_fixture();
  const AssetCatalog catalog(fixture.set());
  for (std::string_view path :
       {"/", "", "index.html", "/index.html/", "/INDEX.html", "/index.htm", "/assets/", "/assets/index-a1.js.map",
        "/assets/../index.html", "//index.html", "/assets/index-a1", "/index.html?x", "/zzz.js"}) {
    SCOPED_TRACE(path);
    const auto found = catalog.find(path);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), AssetError::NotFound);
  }
}

TEST(AssetCatalog, ReportsADamagedStream) {
  Fixture fixture = app_fixture();
  fixture.entries()[2].size += 1;             // index.html recorded one byte too long
  fixture.entries()[0].compressed_size -= 1;  // the script's stream cut short
  const AssetCatalog catalog(fixture.set());
  for (std::string_view path : {"/index.html", "/assets/index-a1.js"}) {
    SCOPED_TRACE(path);
    const auto found = catalog.find(path);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), AssetError::Corrupt);
  }
}

TEST(SchemeResponse, AnswersTheAppOriginOnlyAndAlwaysSendsThePolicy) {
  Fixture fixture = app_fixture();
  fixture.entries()[1].size = 7;  // the empty file now claims seven bytes
  const AssetCatalog catalog(fixture.set());
  struct Case {
    std::string_view uri;
    int status;
    std::string_view type;
  };
  const Case cases[] = {
      {"tessil://app/index.html", 200, "text/html"},
      {"tessil://app/assets/index-a1.js?import", 200, "text/javascript"},
      {"tessil://app/", 404, "text/plain"},
      {"tessil://app/missing.js", 404, "text/plain"},
      {"tessil://other/index.html", 404, "text/plain"},
      {"tessil://app:1/index.html", 404, "text/plain"},
      {"tessil://me@app/index.html", 404, "text/plain"},
      {"tessil://app/empty.json", 500, "text/plain"},
  };
  for (const auto& [uri, status, type] : cases) {
    SCOPED_TRACE(uri);
    const SchemeResponse response = respond_to(catalog, uri);
    EXPECT_EQ(response.status, status);
    EXPECT_EQ(response.content_type, type);
    EXPECT_EQ(response.content_security_policy, kProductionContentSecurityPolicy);
    if (status != 200) {
      EXPECT_EQ(text_of(response.body), response.reason);
    }
  }
  EXPECT_EQ(text_of(respond_to(catalog, "tessil://app/index.html").body), kPage);
}

// Lookup goes by halves, so an unsorted set would miss assets it holds.
TEST(AssetCatalogDeathTest, AnUnsortedSetAborts) {
  const Fixture fixture({{"/index.html", kPage}, {"/assets/index-a1.js", kScript}});
  EXPECT_DEATH(AssetCatalog catalog(fixture.set()), "invariant broken: embedded assets are sorted by path");
}

}  // namespace
}  // namespace tessil::studio
