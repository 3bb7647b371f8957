// Engine: the verified model with its vocabulary and the configuration they
// were loaded under. Made once by `Engine::load`, immutable afterwards and
// shared read-only, without a lock, by every worker.
//
//   auto config = EngineLoadConfig::create(dir / "E10.bin", digest, dir / "vocabulary.json");
//   auto engine = Engine::load(*std::move(config));
//   EngineOutcome outcome = engine->analyse(source_a, source_b);
//
// Many sources at once: encode each once, then score pairs from the
// encodings; the logit and score bits are analyse's for the same two texts.
//   auto a = engine->encode(source_a);  auto b = engine->encode(source_b);
//   auto output = engine->score(*a, *b);
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/bounded_reader.h"
#include "engine/engine_error.h"
#include "engine/inference/artifact.h"
#include "engine/inference/trigram_cache.h"
#include "engine/records.h"
#include "engine/representation/sequence.h"
#include "engine/representation/vocabulary.h"
#include "engine/sha256.h"
#include "engine/source_encoding.h"

namespace tessil {

// A monotonic clock reading. The engine reads CLOCK_MONOTONIC; tests pass
// their own to play readings that go backwards.
using MonotonicClock = std::function<std::chrono::nanoseconds()>;

// CLOCK_MONOTONIC with nanosecond resolution.
[[nodiscard]] std::chrono::nanoseconds read_monotonic_clock() noexcept;

// The time between two readings; a later reading below the earlier gives 0.
[[nodiscard]] constexpr std::chrono::nanoseconds elapsed(std::chrono::nanoseconds start,
                                                         std::chrono::nanoseconds end) noexcept {
  return end < start ? std::chrono::nanoseconds{0} : end - start;
}

class Engine {
 public:
  // Load, in order (the first failure ends it, every file closed):
  //  1. configuration check: experiment 10, vocabulary path present and not
  //     empty, 160 <= artifact_bytes <= 1048576, 1 <= parameters <= 16384,
  //     trees <= 128, nodes_per_tree <= 31, total_nodes <= 3968,
  //     tree_depth <= 4, 1 <= vocabulary_bytes <= 1048576 (ENGINE_CONFIGURATION);
  //  2. read and verify the artifact (ENGINE_ARTIFACT);
  //  3. its experiment is the configured one (ENGINE_EXPERIMENT_MISMATCH);
  //  4. a vocabulary is configured (ENGINE_MISSING_VOCABULARY);
  //  5. read the vocabulary file (ENGINE_VOCABULARY_IO,
  //     ENGINE_VOCABULARY_TOO_LARGE, ENGINE_ALLOCATION);
  //  6. parse it (ENGINE_VOCABULARY);
  //  7. its digest is the artifact's (ENGINE_VOCABULARY_MISMATCH).
  [[nodiscard]] static std::expected<Engine, EngineError> load(EngineLoadConfig config);

  // The files of a load that the caller has already opened and checked
  // (regular_file.h), read from where they stand instead of opening the
  // configured paths, which then only name them. The caller closes them.
  struct OpenedResources {
    int artifact;
    int vocabulary;
  };

  // `load` on the opened files: the same steps, the same errors.
  [[nodiscard]] static std::expected<Engine, EngineError> load(EngineLoadConfig config, const OpenedResources& files);

  // Validates both sources, encodes them and evaluates the network, reading
  // the clock before and after each stage. Never fails outright: a failure
  // is the outcome's result (ENGINE_SOURCE_VALIDATION, ENGINE_REPRESENTATION
  // or ENGINE_INFERENCE) with the durations measured so far. A duration whose
  // later reading is below its earlier one is 0.
  [[nodiscard]] EngineOutcome analyse(std::string_view source_a, std::string_view source_b) const;
  [[nodiscard]] EngineOutcome analyse(std::string_view source_a, std::string_view source_b,
                                      const MonotonicClock& clock) const;

  // One source through the steps analyse takes for each of its two: the
  // source contract (ENGINE_SOURCE_VALIDATION naming source A), the scan and
  // ids (ENGINE_REPRESENTATION) and the shared encoder (ENGINE_INFERENCE).
  // A `cache` (one per thread, made for this engine's model) gives the same
  // bits faster when many sources are encoded.
  [[nodiscard]] std::expected<SourceEncoding, EngineError> encode(std::string_view source,
                                                                  inference::TrigramCache* cache = nullptr) const;

  // encode, keeping the tokens and each filter's window of its maximum.
  // The tokens point into `source`. Slower than encode: for the pairs whose
  // score is to be accounted for.
  [[nodiscard]] std::expected<TracedEncoding, EngineError> trace(std::string_view source,
                                                                 inference::TrigramCache* cache = nullptr) const;

  // The rest of analyse for two encodings: difference, output unit, sigmoid.
  // Identical bits to analyse(a, b) for the sources that gave `a` and `b`
  // (ENGINE_INFERENCE on a value that is not finite, as analyse).
  [[nodiscard]] std::expected<ModelOutput, EngineError> score(const SourceEncoding& a, const SourceEncoding& b) const;

  // The output unit's terms w_i * |a_i - b_i|, its bias and the logit they
  // sum to in the engine's order: the logit score(a, b) gives, bit for bit.
  // It is exactly what the network compared, not an explanation of it.
  [[nodiscard]] std::expected<inference::LogitAccount, EngineError> account(const SourceEncoding& a,
                                                                            const SourceEncoding& b) const;

  // Only encodes the pair with the engine's vocabulary (no validation, no
  // timing): the canonical reconstruction. MissingVocabulary without one.
  [[nodiscard]] std::expected<representation::SequencePair, representation::RepresentationError> represent(
      std::string_view source_a, std::string_view source_b) const;

  [[nodiscard]] std::uint8_t experiment() const noexcept { return model_.experiment(); }
  [[nodiscard]] double threshold() const noexcept { return model_.threshold(); }
  // The digest the artifact file was required to have (and had).
  [[nodiscard]] const Digest& artifact_digest() const noexcept { return config_.expected_artifact_digest; }
  [[nodiscard]] std::optional<Digest> vocabulary_digest() const noexcept;
  [[nodiscard]] const representation::Vocabulary* vocabulary() const noexcept;
  [[nodiscard]] const inference::ModelArtifact& model() const noexcept { return model_; }
  [[nodiscard]] const EngineLoadConfig& config() const noexcept { return config_; }

 private:
  // How a load gets at its two files: by path or from open descriptors.
  struct ResourceReaders {
    std::function<std::expected<inference::ModelArtifact, inference::ModelError>(const EngineLoadConfig&)> artifact;
    std::function<std::expected<std::vector<std::uint8_t>, BoundedReadError>(const EngineLoadConfig&)> vocabulary;
  };
  [[nodiscard]] static std::expected<Engine, EngineError> load_with(EngineLoadConfig config,
                                                                    const ResourceReaders& read);

  Engine(EngineLoadConfig config, std::optional<representation::Vocabulary> vocabulary, inference::ModelArtifact model)
      : config_(std::move(config)), vocabulary_(std::move(vocabulary)), model_(std::move(model)) {}

  EngineLoadConfig config_;
  std::optional<representation::Vocabulary> vocabulary_;
  inference::ModelArtifact model_;
};

// The configuration check of load step 1 on its own.
[[nodiscard]] std::expected<void, EngineError> check_load_config(const EngineLoadConfig& config);

}  // namespace tessil
