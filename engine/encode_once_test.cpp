// Encode once, score from encodings: the same bits as Engine::analyse, on a
// sample model and on the shipped one.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/bounded_reader.h"
#include "engine/engine.h"
#include "engine/inference/cnn.h"
#include "engine/testing/model_files.h"

namespace tessil {
namespace {

// Sources of every shape the encoder distinguishes: empty, under one window,
// short, not Python at all, and past 1024 tokens (head and tail kept).
std::vector<std::string> sample_sources() {
  std::string long_source;
  for (int i = 0; i < 300; ++i)
    long_source += "def f" + std::to_string(i) + "(x):\n    return x * " + std::to_string(i) + "\n";
  return {
      "",
      "x",
      "def f(x):\n    return x + 1\n",
      "def g(y, z):\n    return (y, 'z', 2)\n",
      "class A:\n    def m(self):\n        return [i for i in range(10) if i % 2]\n",
      "}{ not python at all ))) \xC3\xA9t\xC3\xA9 \"unterminated\n",
      long_source,
  };
}

std::optional<Engine> load_shipped_engine() {
  const char* root = std::getenv("TESSIL_SOURCE_DIR");
  if (root == nullptr) return std::nullopt;
  const std::filesystem::path models = std::filesystem::path(root) / "resources/models";
  const auto artifact = read_file_bounded(models / "E10.bin", 1 << 20);
  if (!artifact) return std::nullopt;
  auto config = EngineLoadConfig::create(models / "E10.bin", sha256(*artifact), models / "vocabulary.json");
  if (!config) return std::nullopt;
  auto engine = Engine::load(*std::move(config));
  if (!engine) return std::nullopt;
  return *std::move(engine);
}

// Every ordered pair, through analyse and through encode + score + account.
void expect_same_bits_as_analyse(const Engine& engine) {
  const std::vector<std::string> sources = sample_sources();
  std::vector<SourceEncoding> encodings;
  for (const std::string& source : sources) {
    auto encoding = engine.encode(source);
    ASSERT_TRUE(encoding.has_value()) << encoding.error().code();
    encodings.push_back(*encoding);
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    for (std::size_t j = 0; j < sources.size(); ++j) {
      SCOPED_TRACE(std::to_string(i) + " vs " + std::to_string(j));
      const EngineOutcome analysed = engine.analyse(sources[i], sources[j]);
      ASSERT_TRUE(analysed.result.has_value());
      const auto scored = engine.score(encodings[i], encodings[j]);
      ASSERT_TRUE(scored.has_value());
      EXPECT_EQ(*scored, *analysed.result);  // logit and score compared as bits of equal floats
      EXPECT_EQ(std::bit_cast<std::uint32_t>(scored->logit), std::bit_cast<std::uint32_t>(analysed.result->logit));

      // The account's terms, summed here from +0 in filter order and then
      // the bias, give the very same logit.
      const auto account = engine.account(encodings[i], encodings[j]);
      ASSERT_TRUE(account.has_value());
      float sum = 0.0F;
      for (const float term : account->terms) sum = sum + term;
      sum = sum + account->bias;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(sum), std::bit_cast<std::uint32_t>(analysed.result->logit));
      EXPECT_EQ(account->logit, scored->logit);
    }
  }
}

// An engine on the sample model files, written to `dir`.
std::optional<Engine> load_sample_engine(const testing::ScratchDirectory& dir) {
  const testing::ModelFiles files = testing::write_model_files(dir.path(), testing::ModelFileOptions{});
  auto engine =
      Engine::load(*EngineLoadConfig::create(files.artifact_path, files.artifact_digest, files.vocabulary_path));
  if (!engine) return std::nullopt;
  return *std::move(engine);
}

TEST(EncodeOnce, ScoresFromEncodingsAreAnalysesBitsOnASampleModel) {
  testing::ScratchDirectory dir;
  const std::optional<Engine> engine = load_sample_engine(dir);
  ASSERT_TRUE(engine.has_value());
  expect_same_bits_as_analyse(*engine);
}

TEST(EncodeOnce, ScoresFromEncodingsAreAnalysesBitsOnTheShippedModel) {
  const std::optional<Engine> engine = load_shipped_engine();
  ASSERT_TRUE(engine.has_value()) << "the shipped model under TESSIL_SOURCE_DIR";
  expect_same_bits_as_analyse(*engine);
}

TEST(EncodeOnce, EncodeKeepsTheSourceContract) {
  testing::ScratchDirectory dir;
  const std::optional<Engine> engine = load_sample_engine(dir);
  ASSERT_TRUE(engine.has_value());
  for (const std::string& bad : {std::string(65537, 'x'), std::string("ok \xFF")}) {
    const auto encoded = engine->encode(bad);
    ASSERT_FALSE(encoded.has_value());
    EXPECT_EQ(encoded.error().code(), "ENGINE_SOURCE_VALIDATION");
    EXPECT_FALSE(engine->trace(bad).has_value());
  }
}

// The window of each filter's maximum, against an oracle that evaluates each
// window alone: a sequence holding only that window's three ids has exactly
// that window's rectified sum as its encoding.
TEST(EncodeOnce, TraceNamesTheFirstWindowThatReachesEachMaximum) {
  const std::optional<Engine> engine = load_shipped_engine();
  ASSERT_TRUE(engine.has_value());
  for (const std::string& source : sample_sources()) {
    SCOPED_TRACE(source.substr(0, 30));
    const auto traced = engine->trace(source);
    ASSERT_TRUE(traced.has_value());
    EXPECT_EQ(traced->encoding, *engine->encode(source));
    EXPECT_EQ(traced->tokens.size(), traced->encoding.token_count);
    const auto sequence = representation::encode_sequence(source, *engine->vocabulary());
    ASSERT_TRUE(sequence.has_value());

    std::array<std::optional<std::uint16_t>, inference::kFilters> expected{};
    for (std::size_t w = 0; w < representation::kWindowPositions; ++w) {
      if (!sequence->is_valid_window(w)) continue;
      representation::TokenIds ids{};
      for (std::size_t k = 0; k < 3; ++k) ids[k] = sequence->ids()[w + k];
      const representation::TokenSequence alone(ids, sequence->vocabulary_digest(), 3);
      const auto value = inference::encode_reference(engine->model().parameters(), alone);
      ASSERT_TRUE(value.has_value());
      for (std::size_t f = 0; f < inference::kFilters; ++f) {
        if (!expected[f] && (*value)[f] == traced->encoding.features[f]) expected[f] = static_cast<std::uint16_t>(w);
      }
    }
    EXPECT_EQ(traced->windows, expected);
    // A trigram cache, cold or warm, changes nothing.
    inference::TrigramCache cache(engine->model().parameters());
    for (int round = 0; round < 2; ++round) {
      const auto cached = engine->trace(source, &cache);
      ASSERT_TRUE(cached.has_value());
      EXPECT_EQ(cached->encoding, traced->encoding);
      EXPECT_EQ(cached->windows, traced->windows);
    }

    // Each window's tokens are three adjacent source tokens.
    for (const auto& window : traced->windows) {
      if (!window) continue;
      const WindowTokens tokens = traced->window_tokens(*window);
      EXPECT_EQ(tokens.last, tokens.first + 2);
      EXPECT_LT(tokens.last, traced->tokens.size());
    }
  }
}

}  // namespace
}  // namespace tessil
