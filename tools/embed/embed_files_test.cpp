// embed_files: the samples it compiled into this test read back exactly, and
// the runs it must refuse fail without leaving an output behind.
#include "tools/embed/embed_files_test.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessil::embed {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = TESSIL_EMBED_SAMPLES;

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string decompressed(const EmbeddedAssetSet& set, const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  std::size_t size = out.size();
  const auto result = BrotliDecoderDecompress(asset.compressed_size, set.blob + asset.offset, &size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  return result == BROTLI_DECODER_RESULT_SUCCESS && size == asset.size ? out : "(corrupt)";
}

TEST(EmbedFiles, StringsAreTheFilesBytesExactly) {
  EXPECT_EQ(samples::bytes(), file_bytes(kSamples / "strings/bytes.bin"));
  EXPECT_EQ(samples::bytes().size(), 256u + 13u);  // the NUL inside does not end it
  EXPECT_EQ(samples::empty(), "");
  EXPECT_EQ(samples::quotes(), file_bytes(kSamples / "strings/quotes.txt"));
  // The NUL after the bytes, for readers that want a C string.
  EXPECT_EQ(samples::quotes().data()[samples::quotes().size()], '\0');
}

TEST(EmbedFiles, AssetsAreRootedSortedAndDecompressToTheFiles) {
  const EmbeddedAssetSet set = samples::assets();
  ASSERT_EQ(set.assets.size(), 2u);
  EXPECT_EQ(set.assets[0].path, "/a.txt");
  EXPECT_EQ(set.assets[1].path, "/nested/repeated.bin");
  EXPECT_EQ(set.assets[0].offset, 0u);
  EXPECT_EQ(set.assets[1].offset, set.assets[0].compressed_size);
  for (const auto& asset : set.assets) {
    EXPECT_EQ(decompressed(set, asset), file_bytes(kSamples / "assets" / asset.path.substr(1))) << asset.path;
  }
  // Brotli makes the 6000 repeated bytes far smaller than themselves.
  EXPECT_EQ(set.assets[1].size, 6000u);
  EXPECT_LT(set.assets[1].compressed_size, 100u);
}

class EmbedFilesRefuses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "embed_files_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
    fs::create_directory(dir_ / "empty");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The tool's exit status for `arguments` (each quoted for the shell).
  int run(const std::vector<std::string>& arguments) const {
    std::string command = TESSIL_EMBED_FILES;
    for (const auto& argument : arguments) command += " '" + argument + "'";
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string out(const char* name) const { return (dir_ / name).string(); }
  bool nothing_written() const {
    return fs::is_empty(dir_ / "empty") && std::distance(fs::directory_iterator(dir_), {}) == 1;
  }

  fs::path dir_;
};

TEST_F(EmbedFilesRefuses, BadRunsAndLeavesNoOutput) {
  const std::string text = (kSamples / "strings/quotes.txt").string();
  const std::string assets = (kSamples / "assets").string();
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"bytes"},
      {"strings", out("s.cpp"), "h.h", "tessil::x"},                                     // no file
      {"strings", out("s.cpp"), "h.h", "tessil::x", "quotes"},                           // no FUNCTION=
      {"strings", out("s.cpp"), "h.h", "tessil::x", "quotes=" + out("missing")},         // no such file
      {"strings", out("s.cpp"), "h.h", "tessil::x", "quotes=" + assets},                 // a directory
      {"strings", out("s.cpp"), "h.h", "tessil::x", "2quotes=" + text},                  // not an identifier
      {"strings", out("s.cpp"), "h.h", "tessil:x", "quotes=" + text},                    // not a namespace
      {"strings", out("s.cpp"), "h\".h", "tessil::x", "quotes=" + text},                 // unquotable header
      {"strings", out("s.cpp"), "h.h", "tessil::x", "a=" + text, "a=" + text},           // named twice
      {"assets", out("a.cpp"), out("a.blob"), "h.h", "tessil::x", "set", out("empty")},  // nothing to embed
      {"assets", out("a.cpp"), out("a.blob"), "h.h", "tessil::x", "set", out("missing")},
      {"assets", out("a.cpp"), out("a.blob"), "h.h", "tessil::x", "set", assets, "12"},  // quality 0-11
      {"assets", out("a.cpp"), out("a.blob"), "h.h", "tessil::x", "set", assets, "5x"},
  };
  for (const auto& arguments : refused) {
    std::string shown;
    for (const auto& argument : arguments) shown += argument + " ";
    EXPECT_NE(run(arguments), 0) << shown;
    EXPECT_TRUE(nothing_written()) << shown;
  }
}

TEST_F(EmbedFilesRefuses, NothingButTheNamedOutputsIsWritten) {
  ASSERT_EQ(run({"strings", out("s.cpp"), "h.h", "tessil::x", "quotes=" + (kSamples / "strings/quotes.txt").string()}),
            0);
  ASSERT_EQ(run({"assets", out("a.cpp"), out("a.blob"), "h.h", "tessil::x", "set", (kSamples / "assets").string()}), 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"a.blob", "a.cpp", "empty", "s.cpp"}));
}

}  // namespace
}  // namespace tessil::embed
