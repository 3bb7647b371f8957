// Runs the build-time embedding tool on small directories.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/testing/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

class EmbedAssets : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(root() / "in"); }

  const fs::path& root() const { return dir_.path(); }

  void add(const std::string& path, const std::string& content) {
    fs::create_directories((root() / "in" / path).parent_path());
    tessil::testing::write_file(root() / "in" / path, content);
  }

  int run() {
    const std::string command = std::string(TESSIL_EMBED_ASSETS) + " '" + (root() / "in").string() + "' '" +
                                (root() / "out.cpp").string() + "' '" + (root() / "out.blob").string() +
                                "' embedded_test_assets 5 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string generated() const { return tessil::testing::read_file(root() / "out.cpp"); }

  tessil::testing::ScratchDirectory dir_;
};

TEST_F(EmbedAssets, WritesASortedTableOfRootedPaths) {
  add("index.html", "<!doctype html>");
  add("assets/index-a1.js", std::string(5000, 'x'));
  add("assets/fonts/inter-latin-400-normal-b2.woff2", "wOF2");
  ASSERT_EQ(run(), 0);
  const std::string table = generated();
  const auto font = table.find("{\"/assets/fonts/inter-latin-400-normal-b2.woff2\", 0u, ");
  const auto script = table.find("{\"/assets/index-a1.js\", ");
  const auto page = table.find("{\"/index.html\", ");
  ASSERT_NE(font, std::string::npos);
  ASSERT_NE(script, std::string::npos);
  ASSERT_NE(page, std::string::npos);
  EXPECT_LT(font, script);
  EXPECT_LT(script, page);
  EXPECT_NE(table.find("EmbeddedAssetSet embedded_test_assets()"), std::string::npos);
  EXPECT_NE(table.find(", 5000u},"), std::string::npos);  // the decompressed size
  // Brotli makes the 5000 repeated bytes far smaller than themselves.
  EXPECT_LT(fs::file_size(root() / "out.blob"), 200u);
}

TEST_F(EmbedAssets, RefusesAFileItCouldNotServeWithItsType) {
  add("index.html", "<!doctype html>");
  add("assets/index-a1.js.map", "{}");
  EXPECT_NE(run(), 0);
}

TEST_F(EmbedAssets, RefusesAnEmptyDirectory) { EXPECT_NE(run(), 0); }

}  // namespace
