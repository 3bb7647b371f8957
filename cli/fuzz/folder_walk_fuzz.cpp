// Fuzz target: the folder walk and the reading of what it found. Each input
// builds a small tree of folders, files and symbolic links (to each other,
// round loops, to a folder and a file outside the tree, to nothing), then
// walks it and reads every usable file as compare does. Every path is found
// once, in order, under its PATH; no usable file lies outside the tree, is
// reached twice or reads as anything from outside; every folder not entered
// is listed with a '/' at the end.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/compare/compare_options.h"
#include "cli/compare/source_intake.h"
#include "cli/compare/source_walk.h"
#include "engine/fuzz/fuzz_check.h"

namespace tessil::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOutsideMarker = "outside_marker_5e1d";
constexpr std::size_t kMaxEntries = 24;

void require(bool condition, const char* what) { fuzz::require(condition, "folder walk", what); }

// One scratch folder for the process, emptied for each input.
const fs::path& scratch() {
  static const fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "tessil-walk-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder");
    return fs::path(pattern);
  }();
  return path;
}

std::string piece(FuzzedDataProvider& input) {
  static constexpr std::string_view kNames[] = {"a", "b", ".h", "__pycache__", "c.py", "d.pyw", "e.py", "s\xFF"};
  return std::string(kNames[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)]);
}

// A path below the tree, one to three names deep.
fs::path place(FuzzedDataProvider& input) {
  fs::path path = piece(input);
  for (int depth = input.ConsumeIntegralInRange(0, 2); depth > 0; --depth) path /= piece(input);
  return path;
}

// A file written inside the tree never holds the marker itself, so finding
// it in what was read can only mean something outside was. The marker has no 'O', so
// the replacement cannot make a new one.
std::string without_marker(std::string text) {
  for (std::size_t at = text.find(kOutsideMarker); at != std::string::npos; at = text.find(kOutsideMarker, at))
    text[at] = 'O';
  return text;
}

std::string content(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: return "# only a comment\n";
    case 1: return "def f(x):\n    return x + " + std::to_string(input.ConsumeIntegral<std::uint8_t>()) + "\n";
    case 2: return "  \n\t\n";
    default: return without_marker(input.ConsumeRandomLengthString(64));
  }
}

void build_tree(FuzzedDataProvider& input, const fs::path& tree, const fs::path& outside) {
  std::vector<fs::path> made = {tree};
  for (std::size_t i = 0; i < kMaxEntries && input.remaining_bytes() > 0; ++i) {
    const fs::path at = tree / place(input);
    std::error_code ec;
    fs::create_directories(at.parent_path(), ec);
    switch (input.ConsumeIntegralInRange(0, 2)) {
      case 0: fs::create_directory(at, ec); break;
      case 1: {
        std::FILE* file = std::fopen(at.c_str(), "wbx");
        if (file == nullptr) break;
        const std::string text = content(input);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        break;
      }
      default: {
        const fs::path targets[] = {made[input.ConsumeIntegralInRange<std::size_t>(0, made.size() - 1)],
                                    "..",
                                    "../..",
                                    outside,
                                    outside / "secret.py",
                                    tree / "nowhere",
                                    at};
        fs::create_symlink(targets[input.ConsumeIntegralInRange<std::size_t>(0, std::size(targets) - 1)], at, ec);
        break;
      }
    }
    if (!ec) made.push_back(at);
  }
}

bool lies_inside(const fs::path& root, const fs::path& path) {
  const auto [end, rest] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return end == root.end();
}

}  // namespace
}  // namespace tessil::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessil;
  using namespace tessil::fuzz;
  FuzzedDataProvider input(data, size);
  const fs::path& root = scratch();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) fs::remove_all(entry.path(), ec);
  const fs::path tree = root / "t";
  const fs::path outside = root / "outside";
  fs::create_directories(tree);
  fs::create_directories(outside / "sub");
  for (const fs::path& secret : {outside / "secret.py", outside / "sub" / "c.py", outside / "c.py"}) {
    std::FILE* file = std::fopen(secret.c_str(), "wb");
    std::fprintf(file, "%s = 1\n", kOutsideMarker.data());
    std::fclose(file);
  }
  const bool by_folder = input.ConsumeBool();
  build_tree(input, tree, outside);

  std::vector<std::string> folders;
  const auto found = cli::find_source_files(
      {.paths = {tree.string()}, .include = {"*.py", "*.pyw"}, .by_folder = by_folder}, &folders);
  require(found.has_value(), "the tree itself can be walked");
  const fs::path real_tree = fs::canonical(tree);
  std::set<FileIdentity> used;
  for (std::size_t i = 0; i < found->size(); ++i) {
    const cli::FoundFile& file = (*found)[i];
    require(i == 0 || (*found)[i - 1].path < file.path, "paths sorted, each once");
    require(file.path.starts_with(tree.string()), "every path under its PATH");
    if (file.skip) continue;
    require(!file.path.ends_with("/"), "a folder is never a usable file");
    require(lies_inside(real_tree, fs::canonical(file.path, ec)) && !ec, "no usable file outside the tree");
    require(used.insert(file.identity.identity).second, "no file used twice");
    // The bytes as read, not the decoded text: a declared encoding could
    // spell the marker from bytes that do not hold it.
    if (const auto bytes = cli::read_found_bytes(file))
      require(bytes->find(kOutsideMarker) == std::string::npos, "nothing read from outside");
    (void)cli::read_comparable_source(file, cli::kDefaultFallbackEncoding);
  }
  for (const std::string& folder : folders)
    require(folder.starts_with(tree.string()), "submission folders in the tree");
  return 0;
}
