// Engine throughput on the shipped model and real Python: the scanner (and a
// plain memchr pass over the same bytes), the network on a full pair, the
// encoding of 200 library files with and without a trigram cache, a whole
// analysis at the source limit and the engine's load.
// bench/engine_vs_pytorch.py runs it beside PyTorch and CPython and prints
// the ratios.
//
// The benchmarks named as before keep their old inputs' meaning, so that a
// build of older code runs the same ones for a comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/inference/cnn.h"
#include "engine/lexer/scanner.h"
#include "engine/representation/sequence.h"
#include "engine/representation/vocabulary.h"
#include "engine/testing/model_files.h"
#include "engine/utf8.h"

namespace tessil {
namespace {

constexpr const char* kPythonLibrary = "/usr/lib/python3.11";

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool usable_source(const std::string& text) { return text.size() <= lexer::kMaxScanBytes && !check_utf8(text); }

// The standard library's own top-level modules that are valid UTF-8 and
// within the source limit: real Python, as users paste it.
const std::vector<std::string>& python_files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(kPythonLibrary)) {
      if (entry.path().extension() == ".py" && entry.is_regular_file()) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> out;
    for (const auto& path : paths) {
      std::string text = read_text(path);
      if (usable_source(text)) out.push_back(std::move(text));
    }
    return out;
  }();
  return files;
}

// 200 library files for the folder-like encoding: the modules of the
// library's tree in path order, first the top level, then the packages.
const std::vector<std::string>& two_hundred_files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kPythonLibrary)) {
      if (entry.path().extension() == ".py" && entry.is_regular_file()) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) {
      const auto depth = [](const std::filesystem::path& p) { return std::distance(p.begin(), p.end()); };
      return depth(a) != depth(b) ? depth(a) < depth(b) : a < b;
    });
    std::vector<std::string> out;
    for (const auto& path : paths) {
      if (out.size() == 200) break;
      std::string text = read_text(path);
      if (usable_source(text)) out.push_back(std::move(text));
    }
    return out;
  }();
  return files;
}

// Python text of exactly `bytes` bytes (cut at a character boundary, padded
// with spaces), made from the library files end to end.
std::string python_source(std::size_t bytes, std::size_t first_file) {
  const auto& files = python_files();
  std::string text;
  for (std::size_t i = first_file; text.size() < bytes; ++i) text += files[i % files.size()];
  std::size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  text.resize(bytes, ' ');
  return text;
}

std::size_t total_bytes(const std::vector<std::string>& files) {
  std::size_t bytes = 0;
  for (const auto& f : files) bytes += f.size();
  return bytes;
}

// The shipped model and vocabulary (resources/models, or TESSIL_MODELS_DIR).
struct Shipped {
  std::filesystem::path directory;
  Digest artifact_digest{};
  Engine engine;

  static const Shipped& get() {
    static const Shipped shipped = [] {
      const char* from_environment = std::getenv("TESSIL_MODELS_DIR");
      const std::filesystem::path directory = from_environment ? from_environment : TESSIL_MODELS_DIR;
      const Digest digest = sha256(read_text(directory / "E10.bin"));
      auto engine =
          Engine::load(*EngineLoadConfig::create(directory / "E10.bin", digest, directory / "vocabulary.json"));
      if (!engine) {
        std::fprintf(stderr, "cannot load the shipped model from %s\n", directory.c_str());
        std::exit(1);
      }
      return Shipped{directory, digest, *std::move(engine)};
    }();
    return shipped;
  }
};

// A full sequence of ids 2..127 from the generator that
// bench/engine_vs_pytorch.py repeats for PyTorch: state = state * 1664525 +
// 1013904223, id = 2 + (state >> 16) % 126. Next to no trigram repeats, so
// every window counts.
representation::TokenIds bench_ids(std::uint32_t seed) {
  representation::TokenIds ids{};
  std::uint32_t state = seed;
  for (auto& id : ids) {
    state = state * 1664525U + 1013904223U;
    id = static_cast<std::uint8_t>(2 + (state >> 16) % 126);
  }
  return ids;
}

void BM_ScanPythonLibrary(benchmark::State& state) {
  const auto& files = python_files();
  lexer::TokenStream tokens;
  for (auto _ : state) {
    for (const auto& f : files) {
      auto scanned = lexer::scan(f, tokens);
      benchmark::DoNotOptimize(scanned);
      benchmark::DoNotOptimize(tokens.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(files)));
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ScanPythonLibrary)->Unit(benchmark::kMillisecond);

// The floor of any pass over the bytes: memchr for a byte none of them holds.
void BM_MemchrPythonLibrary(benchmark::State& state) {
  const auto& files = python_files();
  for (auto _ : state) {
    for (const auto& f : files) benchmark::DoNotOptimize(std::memchr(f.data(), '\0', f.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes(files)));
}
BENCHMARK(BM_MemchrPythonLibrary)->Unit(benchmark::kMillisecond);

// Both sides of a pair of full sequences (1022 windows each) through the
// network: the evaluation PyTorch's forward is compared with.
void BM_EvaluateFullPair(benchmark::State& state) {
  const Engine& engine = Shipped::get().engine;
  const Digest digest = engine.model().vocabulary_digest();
  const representation::SequencePair pair{.first = representation::TokenSequence(bench_ids(1), digest, 1024),
                                          .second = representation::TokenSequence(bench_ids(2), digest, 1024),
                                          .vocabulary_digest = digest};
  for (auto _ : state) {
    auto output = inference::SiameseCnn::evaluate(engine.model(), pair);
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_EvaluateFullPair)->Unit(benchmark::kMicrosecond);

// One full sequence through the straight reference loop.
void BM_EncodeFullSequenceReference(benchmark::State& state) {
  const Engine& engine = Shipped::get().engine;
  const representation::TokenSequence sequence(bench_ids(1), Digest{}, 1024);
  for (auto _ : state) {
    auto encoding = inference::encode_reference(engine.model().parameters(), sequence);
    benchmark::DoNotOptimize(encoding);
  }
}
BENCHMARK(BM_EncodeFullSequenceReference)->Unit(benchmark::kMicrosecond);

// The 200 files' sequences, encoded one after the other as a folder
// comparison encodes them; with `cache`, one trigram cache across all.
const std::vector<representation::TokenSequence>& two_hundred_sequences() {
  static const std::vector<representation::TokenSequence> sequences = [] {
    std::vector<representation::TokenSequence> out;
    for (const auto& f : two_hundred_files()) out.push_back(*encode_sequence(f, *Shipped::get().engine.vocabulary()));
    return out;
  }();
  return sequences;
}

void encode_two_hundred_files(benchmark::State& state, bool cache) {
  const inference::ModelArtifact& model = Shipped::get().engine.model();
  const auto& sequences = two_hundred_sequences();
  inference::TrigramCache trigrams(model.parameters());
  std::size_t windows = 0;
  for (const auto& s : sequences) windows += s.valid_windows();
  for (auto _ : state) {
    for (const auto& s : sequences) {
      auto encoding =
          cache ? inference::SiameseCnn::encode(model, s, trigrams) : inference::SiameseCnn::encode(model, s);
      benchmark::DoNotOptimize(encoding);
    }
  }
  state.counters["files"] = static_cast<double>(sequences.size());
  state.counters["windows"] = static_cast<double>(windows);
}
void BM_EncodeTwoHundredFiles(benchmark::State& state) { encode_two_hundred_files(state, false); }
void BM_EncodeTwoHundredFilesWarmCache(benchmark::State& state) { encode_two_hundred_files(state, true); }
BENCHMARK(BM_EncodeTwoHundredFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeTwoHundredFilesWarmCache)->Unit(benchmark::kMicrosecond);

void analyse_64kib_sources(benchmark::State& state, const Engine& engine) {
  const std::string a = python_source(65536, 3);
  const std::string b = python_source(65536, 11);
  for (auto _ : state) {
    auto outcome = engine.analyse(a, b);
    if (!outcome.result) state.SkipWithError("analysis failed");
    benchmark::DoNotOptimize(outcome);
  }
}

void load_engine(benchmark::State& state, const EngineLoadConfig& config) {
  for (auto _ : state) {
    auto engine = Engine::load(config);
    benchmark::DoNotOptimize(engine);
  }
}

EngineLoadConfig shipped_config() {
  const Shipped& shipped = Shipped::get();
  return *EngineLoadConfig::create(shipped.directory / "E10.bin", shipped.artifact_digest,
                                   shipped.directory / "vocabulary.json");
}

void BM_AnalyseShipped64KiBSources(benchmark::State& state) { analyse_64kib_sources(state, Shipped::get().engine); }
BENCHMARK(BM_AnalyseShipped64KiBSources)->Unit(benchmark::kMicrosecond);

void BM_LoadShippedEngine(benchmark::State& state) { load_engine(state, shipped_config()); }
BENCHMARK(BM_LoadShippedEngine)->Unit(benchmark::kMicrosecond);

// The shipped vocabulary read by the direct reader of its file form, and the
// same bytes behind a blank, which only the general JSON reader takes: what
// the direct reader saves at every start-up.
void parse_shipped_vocabulary(benchmark::State& state, std::string_view prefix) {
  const std::string file = std::string(prefix) + read_text(Shipped::get().directory / "vocabulary.json");
  for (auto _ : state) {
    auto vocabulary = representation::Vocabulary::parse(file);
    if (!vocabulary) state.SkipWithError("the shipped vocabulary was refused");
    benchmark::DoNotOptimize(vocabulary);
  }
}
void BM_ParseShippedVocabulary(benchmark::State& state) { parse_shipped_vocabulary(state, ""); }
BENCHMARK(BM_ParseShippedVocabulary)->Unit(benchmark::kMicrosecond);
void BM_ParseShippedVocabularyGeneralReader(benchmark::State& state) { parse_shipped_vocabulary(state, " "); }
BENCHMARK(BM_ParseShippedVocabularyGeneralReader)->Unit(benchmark::kMicrosecond);

// The same two on the small fixture model and vocabulary, as older builds
// of this benchmark ran them: the figures to compare with theirs.
void BM_Analyse64KiBSources(benchmark::State& state) {
  testing::ScratchDirectory dir;
  const testing::ModelFiles files = testing::write_model_files(dir.path(), {});
  auto engine =
      Engine::load(*EngineLoadConfig::create(files.artifact_path, files.artifact_digest, files.vocabulary_path));
  analyse_64kib_sources(state, *engine);
}
BENCHMARK(BM_Analyse64KiBSources)->Unit(benchmark::kMicrosecond);

void BM_LoadEngine(benchmark::State& state) {
  testing::ScratchDirectory dir;
  const testing::ModelFiles files = testing::write_model_files(dir.path(), {});
  load_engine(state, *EngineLoadConfig::create(files.artifact_path, files.artifact_digest, files.vocabulary_path));
}
BENCHMARK(BM_LoadEngine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessil
