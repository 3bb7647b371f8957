#include "engine/records.h"

#include <gtest/gtest.h>

#include <string>

namespace tessil {
namespace {

SourceValidationError source_failure(const std::expected<void, EngineError>& result) {
  if (result.has_value() || result.error().kind() != EngineErrorKind::SourceValidation) {
    ADD_FAILURE() << "expected ENGINE_SOURCE_VALIDATION";
    return {};
  }
  return *result.error().detail_as<SourceValidationError>();
}

TEST(SourceContract, ChecksAFirstAndReportsTheFirstFailure) {
  const std::string at_limit(65536, 'a');
  const std::string over_limit(65537, 'a');
  EXPECT_TRUE(validate_sources("", "").has_value());
  EXPECT_TRUE(validate_sources(at_limit, "caf\xC3\xA9").has_value());

  const auto b_too_large = source_failure(validate_sources(at_limit, over_limit));
  EXPECT_EQ(
      b_too_large,
      (SourceValidationError{
          .source = SourceId::B, .reason = SourceValidationError::Reason::TooLarge, .length = 65537, .limit = 65536}));

  const auto a_not_utf8 =
      source_failure(validate_sources("ab\xFF"
                                      "cd",
                                      over_limit));
  EXPECT_EQ(a_not_utf8.source, SourceId::A);
  EXPECT_EQ(a_not_utf8.reason, SourceValidationError::Reason::NotUtf8);
  EXPECT_EQ(a_not_utf8.valid_prefix, 2U);
  EXPECT_EQ(a_not_utf8.invalid_sequence, std::optional<std::size_t>(1));

  const auto b_cut = source_failure(validate_sources("ok", "x\xE2\x82"));
  EXPECT_EQ(b_cut.source, SourceId::B);
  EXPECT_EQ(b_cut.valid_prefix, 1U);
  EXPECT_EQ(b_cut.invalid_sequence, std::nullopt);  // ends inside a character
}

TEST(Prediction, AppliesTheThresholdInDoublePrecision) {
  const Prediction equal = Prediction::from_output({.logit = 0.0F, .score = 0.5, .threshold = 0.5, .experiment = 10});
  EXPECT_EQ(equal.class_id, 1);
  EXPECT_EQ(equal.signed_margin, 0.0);

  const float score = 0.3908767F;
  const float logit = -0.44362843F;
  const Prediction below = Prediction::from_output(
      {.logit = logit, .score = static_cast<double>(score), .threshold = 0.4, .experiment = 10});
  EXPECT_EQ(below.class_id, 0);
  EXPECT_EQ(below.score, static_cast<double>(score));
  EXPECT_EQ(static_cast<double>(static_cast<float>(below.score)), below.score);  // exactly a float
  EXPECT_EQ(below.logit, static_cast<double>(logit));
  EXPECT_EQ(below.signed_margin, static_cast<double>(score) - 0.4);
  EXPECT_EQ(below.threshold, 0.4);
  EXPECT_EQ(below.parity_tolerance, 1e-5);
}

TEST(Prediction, ParityToleranceFollowsThePrecisionOfEachExperiment) {
  const double expected[] = {1e-8, 1e-8, 1e-5, 1e-8, 1e-8, 1e-5, 1e-8, 1e-8, 1e-5, 1e-5};
  for (std::uint8_t e = 1; e <= 10; ++e) EXPECT_EQ(parity_tolerance(e), expected[e - 1]) << int{e};
  EXPECT_EQ(parity_tolerance(0), std::nullopt);
  EXPECT_EQ(parity_tolerance(11), std::nullopt);
  EXPECT_EQ(Prediction::from_output({.experiment = 11}).parity_tolerance, std::nullopt);
}

TEST(StageTimings, AcceptOnlyCompleteBoundedConsistentOutcomes) {
  using std::chrono::nanoseconds;
  auto outcome = [](std::int64_t v, std::int64_t r, std::int64_t i, std::int64_t t) {
    EngineOutcome o{.result = ModelOutput{},
                    .validate = nanoseconds{v},
                    .represent = nanoseconds{r},
                    .infer = nanoseconds{i},
                    .total = nanoseconds{t}};
    return o;
  };
  EXPECT_EQ(StageTimings::from_outcome(outcome(1, 2, 3, 6)), (StageTimings{1, 2, 3, 6}));
  EXPECT_EQ(StageTimings::from_outcome(outcome(0, 0, 0, 9007199254740991)), (StageTimings{0, 0, 0, 9007199254740991}));
  EXPECT_EQ(StageTimings::from_outcome(outcome(1, 2, 3, 5)), std::nullopt);
  EXPECT_EQ(StageTimings::from_outcome(outcome(0, 0, 0, 9007199254740992)), std::nullopt);
  EXPECT_EQ(StageTimings::from_outcome(outcome(-1, 0, 0, 1)), std::nullopt);
  EngineOutcome no_infer = outcome(1, 1, 1, 5);
  no_infer.infer.reset();
  EXPECT_EQ(StageTimings::from_outcome(no_infer), std::nullopt);
  EngineOutcome failed = outcome(1, 1, 1, 5);
  failed.result = std::unexpected(EngineError::vocabulary_mismatch());
  EXPECT_EQ(StageTimings::from_outcome(failed), std::nullopt);
}

TEST(EngineLoadConfig, StartUpConstructorSetsTheCeilingsAndNeedsAVocabularyPath) {
  const Digest digest = sha256(std::string_view("artifact"));
  auto config = EngineLoadConfig::create("/m/E10.bin", digest, "/m/vocabulary.json");
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->artifact_path, "/m/E10.bin");
  EXPECT_EQ(config->expected_artifact_digest, digest);
  EXPECT_EQ(config->vocabulary_path, std::filesystem::path("/m/vocabulary.json"));
  EXPECT_EQ(config->artifact_bytes, 1048576U);
  EXPECT_EQ(config->parameters, 16384U);
  EXPECT_EQ(config->trees, 128U);
  EXPECT_EQ(config->nodes_per_tree, 31U);
  EXPECT_EQ(config->total_nodes, 3968U);
  EXPECT_EQ(config->tree_depth, 4U);
  EXPECT_EQ(config->vocabulary_bytes, 1048576U);
  EXPECT_EQ(config->experiment, 10);

  auto missing = EngineLoadConfig::create("/m/E10.bin", digest, std::nullopt);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code(), "ENGINE_CONFIGURATION");
  EXPECT_EQ(missing.error().detail_as<ConfigurationError>()->reason, ConfigurationError::Reason::VocabularyPathMissing);
  auto empty = EngineLoadConfig::create("/m/E10.bin", digest, std::filesystem::path());
  EXPECT_EQ(empty.error().detail_as<ConfigurationError>()->reason, ConfigurationError::Reason::VocabularyPathEmpty);
}

TEST(EngineError, CodesFollowTheDeclaredOrder) {
  const char* codes[] = {"ENGINE_CONFIGURATION",       "ENGINE_SOURCE_VALIDATION",    "ENGINE_ARTIFACT",
                         "ENGINE_EXPERIMENT_MISMATCH", "ENGINE_MISSING_VOCABULARY",   "ENGINE_UNEXPECTED_VOCABULARY",
                         "ENGINE_VOCABULARY_IO",       "ENGINE_VOCABULARY_TOO_LARGE", "ENGINE_VOCABULARY",
                         "ENGINE_VOCABULARY_MISMATCH", "ENGINE_REPRESENTATION",       "ENGINE_INFERENCE",
                         "ENGINE_ALLOCATION"};
  static_assert(std::size(codes) == kEngineErrorKindCount);
  for (std::size_t i = 0; i < kEngineErrorKindCount; ++i) {
    EXPECT_EQ(engine_error_code(static_cast<EngineErrorKind>(i)), codes[i]);
  }
  EXPECT_EQ(EngineError::allocation(77).detail_as<AllocationFailure>()->size, 77U);
  EXPECT_EQ(EngineError::experiment_mismatch(10, 3).detail_as<ExperimentMismatch>()->artifact, 3);
  EXPECT_EQ(EngineError::unexpected_vocabulary().code(), "ENGINE_UNEXPECTED_VOCABULARY");
}

}  // namespace
}  // namespace tessil
