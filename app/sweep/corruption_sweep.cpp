// The corruption sweep: every single-byte change of the shipped model files
// (each byte of E10.bin and vocabulary.json replaced by each of the 255 other
// values, one at a time) is refused at start-up as STUDIO_MODEL_INITIALIZATION
// with the engine's code for that file. A change that leaves the vocabulary's
// content as it was (other white space after the JSON value) gives the same
// vocabulary and is counted apart. It reads whatever files the build ships.
//   studio_corruption_sweep [--stride N] [--threads T]
// The changes of a file are numbered position by position, the 255 values of
// each in ascending order; --stride N tries every Nth of them (the sample CI
// runs: with N prime to 255 every position is met with changing values).
// Exit status 0 when no change was accepted, 1 otherwise.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/startup/startup.h"
#include "engine/testing/model_files.h"

namespace tessil::app {
namespace {

namespace fs = std::filesystem;

struct Settings {
  std::size_t stride = 1;
  std::size_t threads = 1;
};

// A shipped file and the engine codes that may refuse a change of it.
struct SweptFile {
  std::string_view name;
  std::vector<std::string_view> upstream_codes;
};

struct Tally {
  std::map<std::string, std::uint64_t> refusals;  // "CODE/UPSTREAM" -> count
  std::uint64_t same_content = 0;
  std::vector<std::string> accepted;  // "position 12: 0x41"

  void add(const Tally& other) {
    for (const auto& [key, count] : other.refusals) refusals[key] += count;
    same_content += other.same_content;
    accepted.insert(accepted.end(), other.accepted.begin(), other.accepted.end());
  }
  [[nodiscard]] std::uint64_t changes() const {
    std::uint64_t total = same_content + accepted.size();
    for (const auto& [key, count] : refusals) total += count;
    return total;
  }
};

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A resource directory of its own holding copies of the shipped files.
class Deployment {
 public:
  Deployment() {
    fs::create_directories(models());
    for (const char* name : {"E10.bin", "vocabulary.json"})
      fs::copy_file(fs::path(TESSIL_MODELS_DIR) / name, models() / name);
  }
  [[nodiscard]] const fs::path& root() const { return dir_.path(); }
  [[nodiscard]] fs::path models() const { return dir_.path() / "resources" / "models"; }

 private:
  testing::ScratchDirectory dir_;
};

void write_byte(int fd, std::size_t position, std::uint8_t value) {
  if (::pwrite(fd, &value, 1, static_cast<off_t>(position)) != 1) {
    std::perror("pwrite");
    std::exit(2);
  }
}

// Tries the changes first, first + step, ... of `file` in a deployment of
// its own. `original` is the vocabulary digest of the untouched files.
Tally sweep_share(const SweptFile& file, const std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t step,
                  const Digest& original) {
  Deployment deployment;
  const fs::path path = deployment.models() / file.name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(2);
  }
  Tally tally;
  for (std::size_t change = first; change < bytes.size() * 255; change += step) {
    const std::size_t position = change / 255;
    // The (change % 255)th value of the 255 that differ from the original.
    std::size_t value = change % 255;
    if (value >= bytes[position]) ++value;
    write_byte(fd, position, static_cast<std::uint8_t>(value));
    const EngineSlot slot = load_engine_slot(deployment.root(), deployed_expectations());
    write_byte(fd, position, bytes[position]);
    if (slot) {
      if (slot->vocabulary_digest() == original && file.name == "vocabulary.json") {
        ++tally.same_content;
      } else {
        char row[64];
        std::snprintf(row, sizeof row, "position %zu: 0x%02zx", position, value);
        tally.accepted.emplace_back(row);
      }
      continue;
    }
    const StudioError& error = slot.error();
    const std::string_view upstream = error.upstream_code().value_or("");
    const bool typed = error.failure() == StudioFailure::ModelInitialization &&
                       std::ranges::find(file.upstream_codes, upstream) != file.upstream_codes.end();
    tally.refusals[std::string(error.code()) + "/" + std::string(upstream) + (typed ? "" : " (unexpected)")]++;
  }
  ::close(fd);
  return tally;
}

bool sweep(const SweptFile& file, const Settings& settings, const Digest& original) {
  const auto bytes = read_bytes(fs::path(TESSIL_MODELS_DIR) / file.name);
  const auto started = std::chrono::steady_clock::now();
  Tally tally;
  std::mutex merge;
  {
    std::vector<std::jthread> workers;
    for (std::size_t k = 0; k < settings.threads; ++k) {
      workers.emplace_back([&, k] {
        const Tally share = sweep_share(file, bytes, k * settings.stride, settings.threads * settings.stride, original);
        const std::scoped_lock lock(merge);
        tally.add(share);
      });
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  bool ok = tally.accepted.empty();
  std::printf("%.*s (%zu bytes, 1 in %zu of its %zu single-byte changes): %llu tried in %.1f s\n",
              static_cast<int>(file.name.size()), file.name.data(), bytes.size(), settings.stride, bytes.size() * 255,
              static_cast<unsigned long long>(tally.changes()), seconds);
  for (const auto& [key, count] : tally.refusals) {
    std::printf("  refused %s: %llu\n", key.c_str(), static_cast<unsigned long long>(count));
    ok = ok && key.find("unexpected") == std::string::npos;
  }
  if (tally.same_content > 0) {
    std::printf("  the same vocabulary (white space after the value): %llu\n",
                static_cast<unsigned long long>(tally.same_content));
  }
  std::printf("  accepted: %zu\n", tally.accepted.size());
  for (std::size_t i = 0; i < std::min<std::size_t>(tally.accepted.size(), 20); ++i) {
    std::printf("    %s\n", tally.accepted[i].c_str());
  }
  return ok;
}

std::size_t count_argument(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || value == 0) {
    std::fprintf(stderr, "not a positive count: %s\n", text);
    std::exit(2);
  }
  return value;
}

}  // namespace
}  // namespace tessil::app

int main(int argc, char** argv) {
  using namespace tessil::app;
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--stride") {
      settings.stride = count_argument(argv[i + 1]);
    } else if (option == "--threads") {
      settings.threads = count_argument(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: %s [--stride N] [--threads T]\n", argv[0]);
      return 2;
    }
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s [--stride N] [--threads T]\n", argv[0]);
    return 2;
  }

  const Deployment untouched;
  const EngineSlot shipped = load_engine_slot(untouched.root(), deployed_expectations());
  if (!shipped || !shipped->vocabulary_digest()) {
    std::fprintf(stderr, "the shipped model files do not start up\n");
    return 1;
  }
  const bool artifact = sweep({"E10.bin", {"ENGINE_ARTIFACT"}}, settings, *shipped->vocabulary_digest());
  const bool vocabulary = sweep({"vocabulary.json", {"ENGINE_VOCABULARY", "ENGINE_VOCABULARY_MISMATCH"}}, settings,
                                *shipped->vocabulary_digest());
  return artifact && vocabulary ? 0 : 1;
}
