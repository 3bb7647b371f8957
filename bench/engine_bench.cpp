// Engine throughput: the scanner on real Python files, the encoding of a
// pair, one network evaluation and a whole analysis at the source limit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/inference/cnn.h"
#include "engine/lexer/scanner.h"
#include "engine/representation/sequence.h"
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

// The standard library's own modules that are valid UTF-8 and within the
// source limit: real Python, as users paste it.
const std::vector<std::string>& python_files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(kPythonLibrary)) {
      if (entry.path().extension() != ".py" || !entry.is_regular_file()) continue;
      std::string text = read_text(entry.path());
      if (text.size() <= lexer::kMaxScanBytes && !check_utf8(text)) out.push_back(std::move(text));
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

struct E10ParametersHolder {
  inference::E10Parameters parameters = testing::sample_parameters();
};

void BM_ScanPythonLibrary(benchmark::State& state) {
  const auto& files = python_files();
  std::size_t bytes = 0;
  for (const auto& f : files) bytes += f.size();
  for (auto _ : state) {
    for (const auto& f : files) {
      auto tokens = lexer::scan(f);
      benchmark::DoNotOptimize(tokens);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ScanPythonLibrary)->Unit(benchmark::kMillisecond);

void BM_EncodePair64KiB(benchmark::State& state) {
  const representation::Vocabulary vocabulary = testing::sample_vocabulary();
  const std::string a = python_source(65536, 0);
  const std::string b = python_source(65536, 7);
  for (auto _ : state) {
    auto pair = representation::encode_pair(a, b, &vocabulary);
    benchmark::DoNotOptimize(pair);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (a.size() + b.size())));
}
BENCHMARK(BM_EncodePair64KiB)->Unit(benchmark::kMicrosecond);

void BM_EvaluateFullPair(benchmark::State& state) {
  const Digest digest = sha256(std::string_view("bench"));
  const auto file = inference::write_e10_artifact(0.5, digest, testing::sample_parameters());
  const auto model = inference::ModelArtifact::verify(file, sha256(file), 1048576, 16384);
  representation::TokenIds a{};
  representation::TokenIds b{};
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<std::uint8_t>(1 + (i * 37) % 127);
    b[i] = static_cast<std::uint8_t>(1 + (i * 53 + 11) % 127);
  }
  const representation::SequencePair pair{.first = representation::TokenSequence(a, digest, 1024),
                                          .second = representation::TokenSequence(b, digest, 1024),
                                          .vocabulary_digest = digest};
  for (auto _ : state) {
    auto output = inference::SiameseCnn::evaluate(*model, pair);
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_EvaluateFullPair)->Unit(benchmark::kMicrosecond);

// One full sequence through each encoder: the reference loop and the
// filter-lane path that evaluation uses.
template <auto Encode>
void BM_EncodeFullSequence(benchmark::State& state) {
  const E10ParametersHolder holder;
  representation::TokenIds ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::uint8_t>(1 + (i * 37) % 127);
  const representation::TokenSequence sequence(ids, Digest{}, 1024);
  for (auto _ : state) {
    auto encoding = Encode(holder.parameters, sequence);
    benchmark::DoNotOptimize(encoding);
  }
}
BENCHMARK(BM_EncodeFullSequence<inference::encode_reference>)->Unit(benchmark::kMicrosecond);

void BM_Analyse64KiBSources(benchmark::State& state) {
  testing::ScratchDirectory dir;
  const testing::ModelFiles files = testing::write_model_files(dir.path(), {});
  auto engine =
      Engine::load(*EngineLoadConfig::create(files.artifact_path, files.artifact_digest, files.vocabulary_path));
  const std::string a = python_source(65536, 3);
  const std::string b = python_source(65536, 11);
  for (auto _ : state) {
    auto outcome = engine->analyse(a, b);
    if (!outcome.result) state.SkipWithError("analysis failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_Analyse64KiBSources)->Unit(benchmark::kMicrosecond);

void BM_LoadEngine(benchmark::State& state) {
  testing::ScratchDirectory dir;
  const testing::ModelFiles files = testing::write_model_files(dir.path(), {});
  const auto config = *EngineLoadConfig::create(files.artifact_path, files.artifact_digest, files.vocabulary_path);
  for (auto _ : state) {
    auto engine = Engine::load(config);
    benchmark::DoNotOptimize(engine);
  }
}
BENCHMARK(BM_LoadEngine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessil
