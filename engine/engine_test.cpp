#include "engine/engine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "engine/inference/cnn.h"
#include "engine/regular_file.h"
#include "engine/testing/model_files.h"

namespace tessil {
namespace {

struct Loaded {
  testing::ScratchDirectory dir;
  testing::ModelFiles files;
};

EngineLoadConfig config_for(const testing::ModelFiles& files) {
  return *EngineLoadConfig::create(files.artifact_path, files.artifact_digest, files.vocabulary_path);
}

TEST(EngineLoad, LoadsVerifiedFilesAndExposesThem) {
  testing::ScratchDirectory dir;
  testing::ModelFileOptions options;
  options.threshold = 0.625;
  const testing::ModelFiles files = testing::write_model_files(dir.path(), options);
  auto engine = Engine::load(config_for(files));
  ASSERT_TRUE(engine.has_value()) << engine.error().code();
  EXPECT_EQ(engine->experiment(), 10);
  EXPECT_EQ(engine->threshold(), 0.625);
  EXPECT_EQ(engine->artifact_digest(), files.artifact_digest);
  EXPECT_EQ(engine->vocabulary_digest(), files.vocabulary_digest);
  ASSERT_NE(engine->vocabulary(), nullptr);
  EXPECT_EQ(engine->vocabulary()->digest(), engine->model().vocabulary_digest());
  EXPECT_EQ(engine->model().parameters(), options.parameters);
}

struct ConfigRow {
  const char* name;
  void (*edit)(EngineLoadConfig&);
  ConfigurationError expected;
};

TEST(EngineLoad, ChecksTheConfigurationInOrderBeforeOpeningAnything) {
  using R = ConfigurationError::Reason;
  const ConfigRow rows[] = {
      {"experiment 9",
       [](auto& c) {
         c.experiment = 9;
         c.artifact_bytes = 0;
       },
       {.reason = R::UnsupportedExperiment, .experiment = 9}},
      {"no vocabulary path",
       [](auto& c) {
         c.vocabulary_path.reset();
         c.artifact_bytes = 0;
       },
       {.reason = R::VocabularyPathMissing}},
      {"empty vocabulary path", [](auto& c) { c.vocabulary_path = ""; }, {.reason = R::VocabularyPathEmpty}},
      {"artifact_bytes 159",
       [](auto& c) {
         c.artifact_bytes = 159;
         c.parameters = 0;
       },
       {.reason = R::BelowMinimum, .limit = "artifact_bytes", .value = 159, .bound = 160}},
      {"artifact_bytes over",
       [](auto& c) { c.artifact_bytes = 1048577; },
       {.reason = R::AboveCeiling, .limit = "artifact_bytes", .value = 1048577, .bound = 1048576}},
      {"parameters 0",
       [](auto& c) { c.parameters = 0; },
       {.reason = R::BelowMinimum, .limit = "parameters", .value = 0, .bound = 1}},
      {"parameters over",
       [](auto& c) {
         c.parameters = 16385;
         c.trees = 1000;
       },
       {.reason = R::AboveCeiling, .limit = "parameters", .value = 16385, .bound = 16384}},
      {"trees",
       [](auto& c) { c.trees = 129; },
       {.reason = R::AboveCeiling, .limit = "trees", .value = 129, .bound = 128}},
      {"nodes_per_tree",
       [](auto& c) { c.nodes_per_tree = 32; },
       {.reason = R::AboveCeiling, .limit = "nodes_per_tree", .value = 32, .bound = 31}},
      {"total_nodes",
       [](auto& c) { c.total_nodes = 3969; },
       {.reason = R::AboveCeiling, .limit = "total_nodes", .value = 3969, .bound = 3968}},
      {"tree_depth",
       [](auto& c) { c.tree_depth = 5; },
       {.reason = R::AboveCeiling, .limit = "tree_depth", .value = 5, .bound = 4}},
      {"vocabulary_bytes 0",
       [](auto& c) { c.vocabulary_bytes = 0; },
       {.reason = R::BelowMinimum, .limit = "vocabulary_bytes", .value = 0, .bound = 1}},
      {"vocabulary_bytes over",
       [](auto& c) { c.vocabulary_bytes = 1048577; },
       {.reason = R::AboveCeiling, .limit = "vocabulary_bytes", .value = 1048577, .bound = 1048576}},
  };
  for (const ConfigRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Paths that do not exist: the check must refuse before any file is opened.
    EngineLoadConfig config = *EngineLoadConfig::create("/nonexistent/E10.bin", Digest{}, "/nonexistent/v.json");
    row.edit(config);
    auto engine = Engine::load(config);
    ASSERT_FALSE(engine.has_value());
    ASSERT_EQ(engine.error().kind(), EngineErrorKind::Configuration);
    EXPECT_EQ(*engine.error().detail_as<ConfigurationError>(), row.expected);
  }
  // The tree limits have no minimum, and zero passes the check.
  EngineLoadConfig zero_trees = *EngineLoadConfig::create("/nonexistent/E10.bin", Digest{}, "/nonexistent/v.json");
  zero_trees.trees = zero_trees.nodes_per_tree = zero_trees.total_nodes = zero_trees.tree_depth = 0;
  EXPECT_TRUE(check_load_config(zero_trees).has_value());
}

TEST(EngineLoad, ReportsEachResourceFailureAsItsKind) {
  testing::ScratchDirectory dir;
  const testing::ModelFiles files = testing::write_model_files(dir.path(), {});

  EngineLoadConfig wrong_digest = config_for(files);
  wrong_digest.expected_artifact_digest[0] ^= 1;
  auto artifact = Engine::load(wrong_digest);
  EXPECT_EQ(artifact.error().code(), "ENGINE_ARTIFACT");
  EXPECT_EQ(artifact.error().detail_as<inference::ModelError>()->reason, inference::ModelError::Reason::DigestMismatch);

  EngineLoadConfig absent = config_for(files);
  absent.vocabulary_path = dir.path() / "absent.json";
  auto io = Engine::load(absent);
  EXPECT_EQ(io.error().code(), "ENGINE_VOCABULARY_IO");
  EXPECT_EQ(*io.error().detail_as<IoError>(), (IoError{IoError::Step::Open, ENOENT}));

  EngineLoadConfig directory = config_for(files);
  directory.vocabulary_path = dir.path();
  const auto not_regular = Engine::load(directory);
  EXPECT_EQ(not_regular.error().code(), "ENGINE_VOCABULARY_IO");
  EXPECT_EQ(*not_regular.error().detail_as<IoError>(), (IoError{IoError::Step::NotRegular, 0}));

  EngineLoadConfig exact = config_for(files);
  exact.vocabulary_bytes = files.vocabulary_bytes.size();
  EXPECT_TRUE(Engine::load(exact).has_value());
  EngineLoadConfig one_short = config_for(files);
  one_short.vocabulary_bytes = files.vocabulary_bytes.size() - 1;
  EXPECT_EQ(Engine::load(one_short).error().code(), "ENGINE_VOCABULARY_TOO_LARGE");

  testing::write_file(dir.path() / "broken.json", std::string_view(R"({"schema_version":2})"));
  EngineLoadConfig broken = config_for(files);
  broken.vocabulary_path = dir.path() / "broken.json";
  auto vocabulary = Engine::load(broken);
  EXPECT_EQ(vocabulary.error().code(), "ENGINE_VOCABULARY");
  EXPECT_EQ(vocabulary.error().detail_as<representation::VocabularyError>()->reason,
            representation::VocabularyError::Reason::MalformedFile);

  testing::ScratchDirectory other_dir;
  testing::ModelFileOptions mismatched;
  mismatched.artifact_matches_vocabulary = false;
  const testing::ModelFiles other = testing::write_model_files(other_dir.path(), mismatched);
  EXPECT_EQ(Engine::load(config_for(other)).error().code(), "ENGINE_VOCABULARY_MISMATCH");
}

// Start-up's load: the files opened and checked beforehand are the files
// read, whatever the paths name by then; the errors are a load's by path.
TEST(EngineLoad, ReadsOpenedFilesInsteadOfThePaths) {
  testing::ScratchDirectory dir;
  const testing::ModelFiles files = testing::write_model_files(dir.path(), {});
  const auto artifact = open_regular_file(files.artifact_path);
  const auto vocabulary = open_regular_file(files.vocabulary_path);
  const auto artifact_as_vocabulary = open_regular_file(files.artifact_path);
  const auto second_artifact = open_regular_file(files.artifact_path);
  ASSERT_TRUE(artifact && vocabulary && artifact_as_vocabulary && second_artifact);
  std::filesystem::remove(files.artifact_path);
  std::filesystem::remove(files.vocabulary_path);

  auto engine = Engine::load(config_for(files), {artifact->fd.get(), vocabulary->fd.get()});
  ASSERT_TRUE(engine.has_value()) << engine.error().code();
  EXPECT_EQ(engine->vocabulary_digest(), files.vocabulary_digest);

  const auto wrong = Engine::load(config_for(files), {second_artifact->fd.get(), artifact_as_vocabulary->fd.get()});
  EXPECT_EQ(wrong.error().code(), "ENGINE_VOCABULARY");
}

class EngineAnalyse : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = testing::write_model_files(dir_.path(), {});
    auto engine = Engine::load(config_for(files_));
    ASSERT_TRUE(engine.has_value());
    engine_.emplace(*std::move(engine));
  }

  testing::ScratchDirectory dir_;
  testing::ModelFiles files_;
  std::optional<Engine> engine_;
};

TEST_F(EngineAnalyse, EvaluatesTheEncodedPairWithStageTimings) {
  const std::string a = "def f(x):\n    return x + 1\n";
  const std::string b = "def g(y):\n    return (y, 2)\n";
  const EngineOutcome outcome = engine_->analyse(a, b);
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().code();
  auto pair = engine_->represent(a, b);
  ASSERT_TRUE(pair.has_value());
  auto direct = inference::SiameseCnn::evaluate(engine_->model(), *pair);
  EXPECT_EQ(*outcome.result, *direct);
  ASSERT_TRUE(outcome.represent && outcome.infer);
  EXPECT_LE(outcome.validate + *outcome.represent + *outcome.infer, outcome.total);
  EXPECT_TRUE(StageTimings::from_outcome(outcome).has_value());

  const EngineOutcome empty = engine_->analyse("", "");
  EXPECT_TRUE(empty.result.has_value());
}

TEST(EngineAnalyseFailures, InferenceFailureKeepsEveryDuration) {
  testing::ScratchDirectory dir;
  testing::ModelFileOptions options;
  // IDENT (id 2) embeds to a huge value that filter 0 overflows on.
  options.parameters.embedding[2 * inference::kEmbeddingWidth] = 3.0e38F;
  options.parameters.kernel[0] = 3.0e38F;
  const testing::ModelFiles files = testing::write_model_files(dir.path(), options);
  auto engine = Engine::load(config_for(files));
  ASSERT_TRUE(engine.has_value());
  const EngineOutcome outcome = engine->analyse("a b c", "");
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().code(), "ENGINE_INFERENCE");
  EXPECT_EQ(outcome.result.error().detail_as<inference::ModelError>()->stage, inference::Stage::Convolution);
  EXPECT_TRUE(outcome.represent.has_value());
  EXPECT_TRUE(outcome.infer.has_value());
}

TEST_F(EngineAnalyse, ValidationFailureLeavesOutTheLaterStages) {
  const std::string a(65536, 'a');
  const std::string b(65537, 'b');
  const EngineOutcome outcome = engine_->analyse(a, b);
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().code(), "ENGINE_SOURCE_VALIDATION");
  EXPECT_EQ(outcome.result.error().detail_as<SourceValidationError>()->source, SourceId::B);
  EXPECT_FALSE(outcome.represent.has_value());
  EXPECT_FALSE(outcome.infer.has_value());
  EXPECT_LE(outcome.validate, outcome.total);
}

// A clock that plays back readings and counts them.
struct PlayedClock {
  std::vector<std::int64_t> readings;
  std::size_t next = 0;
  MonotonicClock function() {
    return [this] { return std::chrono::nanoseconds{readings.at(next++)}; };
  }
};

TEST_F(EngineAnalyse, ReadsTheClockInStageOrder) {
  // total start, validation start/end, representation start/end, inference start/end, total end.
  PlayedClock clock{{100, 110, 130, 160, 200, 250, 310, 380}};
  const EngineOutcome outcome = engine_->analyse("x = 1", "y = 2", clock.function());
  ASSERT_TRUE(outcome.result.has_value());
  EXPECT_EQ(clock.next, 8U);
  EXPECT_EQ(outcome.validate.count(), 20);
  EXPECT_EQ(outcome.represent->count(), 40);
  EXPECT_EQ(outcome.infer->count(), 60);
  EXPECT_EQ(outcome.total.count(), 280);

  PlayedClock failing{{5, 6, 8, 13}};
  const EngineOutcome invalid = engine_->analyse("\xFF", "", failing.function());
  EXPECT_EQ(failing.next, 4U);
  EXPECT_EQ(invalid.validate.count(), 2);
  EXPECT_EQ(invalid.total.count(), 8);
}

TEST_F(EngineAnalyse, ADurationWhoseEndIsBelowItsStartIsZero) {
  PlayedClock backwards{{1000, 900, 800, 700, 600, 500, 400, 300}};
  const EngineOutcome outcome = engine_->analyse("a", "b", backwards.function());
  ASSERT_TRUE(outcome.result.has_value());
  EXPECT_EQ(outcome.validate.count(), 0);
  EXPECT_EQ(outcome.represent->count(), 0);
  EXPECT_EQ(outcome.infer->count(), 0);
  EXPECT_EQ(outcome.total.count(), 0);
  // Mixed: only the stage that went backwards is 0.
  PlayedClock mixed{{0, 10, 5, 20, 30, 40, 45, 50}};
  const EngineOutcome partial = engine_->analyse("a", "b", mixed.function());
  EXPECT_EQ(partial.validate.count(), 0);
  EXPECT_EQ(partial.represent->count(), 10);
  EXPECT_EQ(partial.infer->count(), 5);
  EXPECT_EQ(partial.total.count(), 50);
}

TEST_F(EngineAnalyse, RepresentIsTheCanonicalPairEncoding) {
  const std::string a = "import os\nprint(os.sep)\n";
  auto pair = engine_->represent(a, a);
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(*pair, *representation::encode_pair(a, a, engine_->vocabulary()));
  EXPECT_EQ(pair->vocabulary_digest, files_.vocabulary_digest);
  EXPECT_EQ(engine_->represent(std::string(65537, 'x'), "").error().code(), "lexer_error");
}

}  // namespace
}  // namespace tessil
