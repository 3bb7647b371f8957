#include "engine/engine.h"

#include <time.h>

#include <string_view>

#include "engine/bounded_reader.h"
#include "engine/inference/artifact.h"
#include "engine/inference/cnn.h"
#include "engine/representation/vocabulary.h"

namespace tessil {
namespace {

// The load ceilings admit the one artifact the engine reads, and no
// vocabulary file larger than its parser looks at.
static_assert(deployment::kExperiment == inference::kE10Experiment);
static_assert(deployment::kMinArtifactBytes == inference::kHeaderBytes + inference::kTrailerBytes);
static_assert(deployment::kMaxArtifactBytes >= inference::kE10ArtifactBytes);
static_assert(deployment::kMaxParameters >= inference::kE10Parameters);
static_assert(deployment::kMaxVocabularyBytes <= representation::kMaxVocabularyFileBytes);

struct LimitCheck {
  std::string_view name;
  std::uint64_t value;
  std::uint64_t minimum;
  std::uint64_t ceiling;
};

EngineError limit_error(ConfigurationError::Reason reason, const LimitCheck& check, std::uint64_t bound) {
  return EngineError::configuration({.reason = reason, .limit = check.name, .value = check.value, .bound = bound});
}

std::expected<std::vector<std::uint8_t>, EngineError> vocabulary_bytes(
    std::expected<std::vector<std::uint8_t>, BoundedReadError> file) {
  if (file) return *std::move(file);
  const BoundedReadError& failed = file.error();
  switch (failed.reason) {
    case BoundedReadError::Reason::Io: return std::unexpected(EngineError::vocabulary_io(failed.io));
    // The running total cannot wrap under a 1 MiB limit; were it to, the file
    // would be too large all the same.
    case BoundedReadError::Reason::LengthOverflow:
    case BoundedReadError::Reason::TooLarge: return std::unexpected(EngineError::vocabulary_too_large());
    case BoundedReadError::Reason::Allocation: return std::unexpected(EngineError::allocation(failed.size));
  }
  return std::unexpected(EngineError::vocabulary_too_large());
}

}  // namespace

std::chrono::nanoseconds read_monotonic_clock() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
}

std::expected<void, EngineError> check_load_config(const EngineLoadConfig& config) {
  using Reason = ConfigurationError::Reason;
  if (config.experiment != deployment::kExperiment) {
    return std::unexpected(
        EngineError::configuration({.reason = Reason::UnsupportedExperiment, .experiment = config.experiment}));
  }
  if (!config.vocabulary_path)
    return std::unexpected(EngineError::configuration({.reason = Reason::VocabularyPathMissing}));
  if (config.vocabulary_path->empty()) {
    return std::unexpected(EngineError::configuration({.reason = Reason::VocabularyPathEmpty}));
  }
  // In the order Engine::load states; the tree limits have no minimum.
  const LimitCheck checks[] = {
      {"artifact_bytes", config.artifact_bytes, deployment::kMinArtifactBytes, deployment::kMaxArtifactBytes},
      {"parameters", config.parameters, 1, deployment::kMaxParameters},
      {"trees", config.trees, 0, deployment::kMaxTrees},
      {"nodes_per_tree", config.nodes_per_tree, 0, deployment::kMaxNodesPerTree},
      {"total_nodes", config.total_nodes, 0, deployment::kMaxTotalNodes},
      {"tree_depth", config.tree_depth, 0, deployment::kMaxTreeDepth},
      {"vocabulary_bytes", config.vocabulary_bytes, 1, deployment::kMaxVocabularyBytes},
  };
  for (const LimitCheck& check : checks) {
    if (check.value < check.minimum) return std::unexpected(limit_error(Reason::BelowMinimum, check, check.minimum));
    if (check.value > check.ceiling) return std::unexpected(limit_error(Reason::AboveCeiling, check, check.ceiling));
  }
  return {};
}

std::expected<Engine, EngineError> Engine::load(EngineLoadConfig config) {
  return load_with(
      std::move(config),
      {
          .artifact =
              [](const EngineLoadConfig& c) {
                return inference::ModelArtifact::read(c.artifact_path, c.expected_artifact_digest, c.artifact_bytes,
                                                      c.parameters);
              },
          .vocabulary =
              [](const EngineLoadConfig& c) { return read_file_bounded(*c.vocabulary_path, c.vocabulary_bytes); },
      });
}

std::expected<Engine, EngineError> Engine::load(EngineLoadConfig config, const OpenedResources& files) {
  return load_with(
      std::move(config),
      {
          .artifact =
              [&](const EngineLoadConfig& c) {
                return inference::ModelArtifact::read(files.artifact, c.expected_artifact_digest, c.artifact_bytes,
                                                      c.parameters);
              },
          .vocabulary =
              [&](const EngineLoadConfig& c) { return read_descriptor_bounded(files.vocabulary, c.vocabulary_bytes); },
      });
}

std::expected<Engine, EngineError> Engine::load_with(EngineLoadConfig config, const ResourceReaders& read) {
  if (auto checked = check_load_config(config); !checked) return std::unexpected(checked.error());

  auto model = read.artifact(config);
  if (!model) return std::unexpected(EngineError::artifact(model.error()));
  if (model->experiment() != config.experiment) {
    return std::unexpected(EngineError::experiment_mismatch(config.experiment, model->experiment()));
  }
  // E10 takes a vocabulary; the configuration check has already required
  // the path, and this stays for a model that would not.
  if (!config.vocabulary_path) return std::unexpected(EngineError::missing_vocabulary());

  auto bytes = vocabulary_bytes(read.vocabulary(config));
  if (!bytes) return std::unexpected(bytes.error());
  auto vocabulary = representation::Vocabulary::parse(std::span<const std::uint8_t>(*bytes));
  if (!vocabulary) return std::unexpected(EngineError::vocabulary(vocabulary.error()));
  if (vocabulary->digest() != model->vocabulary_digest()) return std::unexpected(EngineError::vocabulary_mismatch());

  return Engine(std::move(config), *std::move(vocabulary), *std::move(model));
}

EngineOutcome Engine::analyse(std::string_view source_a, std::string_view source_b) const {
  return analyse(source_a, source_b, read_monotonic_clock);
}

EngineOutcome Engine::analyse(std::string_view source_a, std::string_view source_b, const MonotonicClock& clock) const {
  EngineOutcome outcome;
  const auto total_start = clock();
  const auto validate_start = clock();
  auto valid = validate_sources(source_a, source_b);
  outcome.validate = elapsed(validate_start, clock());

  if (!valid) {
    outcome.result = std::unexpected(valid.error());
  } else {
    const auto represent_start = clock();
    auto pair = encode_pair(source_a, source_b, vocabulary());
    outcome.represent = elapsed(represent_start, clock());
    if (!pair) {
      outcome.result = std::unexpected(EngineError::representation(pair.error()));
    } else {
      const auto infer_start = clock();
      auto output = inference::SiameseCnn::evaluate(model_, *pair);
      outcome.infer = elapsed(infer_start, clock());
      if (output) {
        outcome.result = *output;
      } else {
        outcome.result = std::unexpected(EngineError::inference(output.error()));
      }
    }
  }
  outcome.total = elapsed(total_start, clock());
  return outcome;
}

std::expected<representation::SequencePair, representation::RepresentationError> Engine::represent(
    std::string_view source_a, std::string_view source_b) const {
  return representation::encode_pair(source_a, source_b, vocabulary());
}

namespace {

// The scanned and encoded form of one valid source, or the engine's error.
struct ScannedSource {
  lexer::TokenStream tokens;
  representation::TokenSequence sequence;
  inference::Encoding features;
};

std::expected<ScannedSource, EngineError> scan_and_encode(const inference::ModelArtifact& model,
                                                          const representation::Vocabulary* vocabulary,
                                                          std::string_view source, inference::TrigramCache* cache) {
  if (auto valid = validate_source(SourceId::A, source); !valid) return std::unexpected(valid.error());
  using representation::RepresentationError;
  using representation::RepresentationErrorKind;
  if (vocabulary == nullptr) {
    return std::unexpected(
        EngineError::representation(RepresentationError{.kind = RepresentationErrorKind::MissingVocabulary}));
  }
  auto tokens = lexer::scan(source);
  if (!tokens) {
    return std::unexpected(EngineError::representation(
        RepresentationError{.kind = RepresentationErrorKind::LexerError, .lex = tokens.error()}));
  }
  const representation::TokenSequence sequence = representation::encode_tokens(*tokens, *vocabulary);
  // analyse's evaluate checks the digest first; a loaded engine's vocabulary
  // always matches its model, so this only keeps the two paths alike.
  if (sequence.vocabulary_digest() != model.vocabulary_digest()) {
    return std::unexpected(EngineError::inference(
        inference::ModelError{.reason = inference::ModelError::Reason::VocabularyMismatch, .sequence = 0}));
  }
  auto features = cache != nullptr ? inference::SiameseCnn::encode(model, sequence, *cache)
                                   : inference::SiameseCnn::encode(model, sequence);
  if (!features) return std::unexpected(EngineError::inference(features.error()));
  return ScannedSource{*std::move(tokens), sequence, *features};
}

}  // namespace

std::expected<SourceEncoding, EngineError> Engine::encode(std::string_view source,
                                                          inference::TrigramCache* cache) const {
  auto scanned = scan_and_encode(model_, vocabulary(), source, cache);
  if (!scanned) return std::unexpected(scanned.error());
  return SourceEncoding{.features = scanned->features, .token_count = scanned->sequence.token_count()};
}

std::expected<TracedEncoding, EngineError> Engine::trace(std::string_view source,
                                                         inference::TrigramCache* cache) const {
  auto scanned = scan_and_encode(model_, vocabulary(), source, cache);
  if (!scanned) return std::unexpected(scanned.error());
  TracedEncoding traced{
      .encoding = {.features = scanned->features, .token_count = scanned->sequence.token_count()},
      .tokens = std::move(scanned->tokens),
      .windows = inference::maximum_windows(model_.parameters(), scanned->sequence, scanned->features, cache)};
  return traced;
}

std::expected<ModelOutput, EngineError> Engine::score(const SourceEncoding& a, const SourceEncoding& b) const {
  auto output = inference::SiameseCnn::score(model_, a.features, b.features);
  if (!output) return std::unexpected(EngineError::inference(output.error()));
  return *output;
}

std::expected<inference::LogitAccount, EngineError> Engine::account(const SourceEncoding& a,
                                                                    const SourceEncoding& b) const {
  auto account = inference::SiameseCnn::account(model_, a.features, b.features);
  if (!account) return std::unexpected(EngineError::inference(account.error()));
  return *account;
}

WindowTokens TracedEncoding::window_tokens(std::uint16_t window) const noexcept {
  return {.first = representation::token_index_of_slot(window, encoding.token_count),
          .last = representation::token_index_of_slot(window + representation::kKernelWidth - 1, encoding.token_count)};
}

std::optional<Digest> Engine::vocabulary_digest() const noexcept {
  if (!vocabulary_) return std::nullopt;
  return vocabulary_->digest();
}

const representation::Vocabulary* Engine::vocabulary() const noexcept { return vocabulary_ ? &*vocabulary_ : nullptr; }

}  // namespace tessil
