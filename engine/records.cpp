#include "engine/records.h"

#include <array>

#include "engine/lexer/scanner.h"
#include "engine/utf8.h"

namespace tessil {
namespace {

// A source the deployment accepts can always be scanned.
static_assert(lexer::kMaxScanBytes == deployment::kMaxSourceBytes);

// Indexed by experiment - 1: double-precision families 1e-8, single 1e-5.
constexpr std::array<double, 10> kParityTolerance = {1e-8, 1e-8, 1e-5, 1e-8, 1e-8, 1e-5, 1e-8, 1e-8, 1e-5, 1e-5};

}  // namespace

std::expected<void, EngineError> validate_source(SourceId source, std::string_view text) {
  if (text.size() > deployment::kMaxSourceBytes) {
    return std::unexpected(EngineError::source_validation({.source = source,
                                                           .reason = SourceValidationError::Reason::TooLarge,
                                                           .length = text.size(),
                                                           .limit = deployment::kMaxSourceBytes}));
  }
  if (const auto fault = check_utf8(text)) {
    std::optional<std::size_t> invalid;
    if (fault->kind == Utf8Error::Kind::InvalidSequence) invalid = fault->sequence_length;
    return std::unexpected(EngineError::source_validation({.source = source,
                                                           .reason = SourceValidationError::Reason::NotUtf8,
                                                           .length = text.size(),
                                                           .valid_prefix = fault->valid_prefix,
                                                           .invalid_sequence = invalid}));
  }
  return {};
}

std::expected<EngineLoadConfig, EngineError> EngineLoadConfig::create(
    std::filesystem::path artifact_path, const Digest& expected_artifact_digest,
    std::optional<std::filesystem::path> vocabulary_path) {
  if (!vocabulary_path) {
    return std::unexpected(EngineError::configuration({.reason = ConfigurationError::Reason::VocabularyPathMissing}));
  }
  if (vocabulary_path->empty()) {
    return std::unexpected(EngineError::configuration({.reason = ConfigurationError::Reason::VocabularyPathEmpty}));
  }
  EngineLoadConfig config;
  config.artifact_path = std::move(artifact_path);
  config.expected_artifact_digest = expected_artifact_digest;
  config.vocabulary_path = std::move(vocabulary_path);
  return config;
}

std::expected<void, EngineError> validate_sources(std::string_view source_a, std::string_view source_b) {
  if (auto a = validate_source(SourceId::A, source_a); !a) return a;
  return validate_source(SourceId::B, source_b);
}

std::optional<StageTimings> StageTimings::from_outcome(const EngineOutcome& outcome) noexcept {
  if (!outcome.result || !outcome.represent || !outcome.infer) return std::nullopt;
  const std::array<std::chrono::nanoseconds, 4> durations = {outcome.validate, *outcome.represent, *outcome.infer,
                                                             outcome.total};
  std::array<std::uint64_t, 4> counts{};
  for (std::size_t i = 0; i < durations.size(); ++i) {
    const auto count = durations[i].count();
    if (count < 0 || static_cast<std::uint64_t>(count) > kMaxTimingNanoseconds) return std::nullopt;
    counts[i] = static_cast<std::uint64_t>(count);
  }
  // Each count is below 2^53, so the sum cannot wrap.
  if (counts[0] + counts[1] + counts[2] > counts[3]) return std::nullopt;
  return StageTimings{.validate = counts[0], .represent = counts[1], .infer = counts[2], .total = counts[3]};
}

std::optional<double> parity_tolerance(std::uint8_t experiment) noexcept {
  if (experiment < 1 || experiment > kParityTolerance.size()) return std::nullopt;
  return kParityTolerance[experiment - 1];
}

Prediction Prediction::from_output(const ModelOutput& output) noexcept {
  const double score = output.score;
  const auto logit = static_cast<double>(output.logit);
  return Prediction{
      .score = score,
      .logit = logit,
      .threshold = output.threshold,
      .class_id = score >= output.threshold ? std::uint8_t{1} : std::uint8_t{0},
      .signed_margin = score - output.threshold,
      .parity_tolerance = tessil::parity_tolerance(output.experiment),
  };
}

}  // namespace tessil
