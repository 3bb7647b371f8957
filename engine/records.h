// Records of the engine facade: the load configuration, the source contract,
// what an analysis returns, and the prediction and timings the application
// shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/deployment.h"
#include "engine/engine_error.h"
#include "engine/inference/model_output.h"
#include "engine/sha256.h"

namespace tessil {

// What `Engine::load` needs. Start-up builds it with `create`; tests may set
// any field to see the load's configuration check refuse it.
struct EngineLoadConfig {
  std::filesystem::path artifact_path;
  Digest expected_artifact_digest{};
  std::optional<std::filesystem::path> vocabulary_path;
  std::uint64_t artifact_bytes = deployment::kMaxArtifactBytes;
  std::uint64_t parameters = deployment::kMaxParameters;
  std::uint64_t trees = deployment::kMaxTrees;
  std::uint64_t nodes_per_tree = deployment::kMaxNodesPerTree;
  std::uint64_t total_nodes = deployment::kMaxTotalNodes;
  std::uint64_t tree_depth = deployment::kMaxTreeDepth;
  std::uint64_t vocabulary_bytes = deployment::kMaxVocabularyBytes;
  std::uint8_t experiment = deployment::kExperiment;

  // The start-up configuration: every limit at its ceiling, experiment 10.
  // Refuses an absent vocabulary path (VocabularyPathMissing) and an empty
  // one (VocabularyPathEmpty) as ENGINE_CONFIGURATION.
  [[nodiscard]] static std::expected<EngineLoadConfig, EngineError> create(
      std::filesystem::path artifact_path, const Digest& expected_artifact_digest,
      std::optional<std::filesystem::path> vocabulary_path);
};

// The source contract: A completely, then B; the first failure names its
// source. A source passes when it is at most 65536 bytes of well-formed
// UTF-8 (empty and blank sources pass). Only ENGINE_SOURCE_VALIDATION.
[[nodiscard]] std::expected<void, EngineError> validate_sources(std::string_view source_a, std::string_view source_b);

// The same contract for one source, whose failure names `source`.
[[nodiscard]] std::expected<void, EngineError> validate_source(SourceId source, std::string_view text);

// The network's verdict before the threshold is applied.
using inference::ModelOutput;

// What `Engine::analyse` returns, success or failure alike, with the stage
// durations measured up to the end.
struct EngineOutcome {
  std::expected<ModelOutput, EngineError> result;
  std::chrono::nanoseconds validate{0};
  std::optional<std::chrono::nanoseconds> represent;  // absent when validation failed
  std::optional<std::chrono::nanoseconds> infer;      // absent when validation or representation failed
  std::chrono::nanoseconds total{0};
};

// Largest nanosecond count a timing may carry (2^53 - 1, exact in a double).
inline constexpr std::uint64_t kMaxTimingNanoseconds = 9007199254740991ULL;

struct StageTimings {
  std::uint64_t validate = 0;
  std::uint64_t represent = 0;
  std::uint64_t infer = 0;
  std::uint64_t total = 0;

  // The timings of a successful outcome, or nothing when a duration is
  // absent or negative, a count exceeds 2^53 - 1, or
  // validate + represent + infer exceeds total.
  [[nodiscard]] static std::optional<StageTimings> from_outcome(const EngineOutcome& outcome) noexcept;

  friend bool operator==(const StageTimings&, const StageTimings&) = default;
};

// The predefined numerical parity tolerance of experiment 1..10 (1e-8 for
// the double-precision families, 1e-5 for the single-precision ones), or
// nothing for any other number.
[[nodiscard]] std::optional<double> parity_tolerance(std::uint8_t experiment) noexcept;

// The verdict on one pair, fields in their document order.
struct Prediction {
  double score = 0.0;
  double logit = 0.0;
  double threshold = 0.0;
  std::uint8_t class_id = 0;   // 1 "Similar" when score >= threshold, else 0 "Not similar"
  double signed_margin = 0.0;  // score - threshold, in double precision
  std::optional<double> parity_tolerance;

  [[nodiscard]] static Prediction from_output(const ModelOutput& output) noexcept;

  friend bool operator==(const Prediction&, const Prediction&) = default;
};

inline constexpr std::string_view kClassNameSimilar = "Similar";
inline constexpr std::string_view kClassNameNotSimilar = "Not similar";

}  // namespace tessil
