/*
 * Drives the dispatcher as the bridge would, with a started studio and scripted dialogs, and
 * checks which of the three outcomes each call gives. Refusals and the job split are checked on
 * the raw outcome. Result texts and errors are checked after running the job on the test's own
 * thread. Each test gets a new fixture, so analysis ids start again at "1", and calls within a
 * test build on earlier ones.
 */
#include "app/commands/dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "app/testing/studio_fixture.h"
#include "engine/testing/scratch_directory.h"

namespace tessil::app {
namespace {

using tessil::testing::ScratchDirectory;

using testing::ScriptedDialogs;
using testing::StartedStudio;

class DispatchTest : public ::testing::Test {
 protected:
  Dispatch call(std::string_view name, std::string_view arguments) {
    return dispatch(name, arguments, studio_.shared_state(), dialogs_);
  }
  // The result of a command, running its job if it has one.
  CommandResult run(std::string_view name, std::string_view arguments) {
    // The outcome must stay in a local: the pointers taken from it below refer into it.
    Dispatch outcome = call(name, arguments);
    if (auto* job = std::get_if<CommandJob>(&outcome)) return (*job)();
    if (auto* result = std::get_if<CommandResult>(&outcome)) return *result;
    // A refusal has no CommandResult, so the test is marked as failed and an error is returned to
    // let the caller go on.
    ADD_FAILURE() << "refused: " << name;
    return std::unexpected(internal_error());
  }

  StartedStudio studio_;
  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
};

TEST_F(DispatchTest, MatchesTheSevenNamesAsWholeByteStrings) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the NUL in "engine_info\0" as a twelfth byte. As a plain C string it would
  // end before the NUL and match.
  for (const std::string_view name : {"Engine_info"sv, "engine_info "sv, "engine_inf"sv, "engine_info\0"sv, ""sv,
                                      "ENGINE_INFO"sv, "analyze"sv, "__proto__"sv}) {
    SCOPED_TRACE(std::string(name));
    const Dispatch outcome = call(name, "{}");
    ASSERT_TRUE(std::holds_alternative<BridgeRefusal>(outcome));
    EXPECT_EQ(std::get<BridgeRefusal>(outcome), BridgeRefusal::UnknownCommand);
  }
}

// Only the kind of outcome matters here. The jobs are dropped without being run, so analysis "1"
// need not exist.
TEST_F(DispatchTest, MainThreadCommandsAnswerAtOnceAndTheOthersAreJobs) {
  EXPECT_TRUE(std::holds_alternative<CommandResult>(call("engine_info", "{}")));
  EXPECT_TRUE(std::holds_alternative<CommandResult>(call("clear_analysis", R"({"analysisId":"1"})")));
  EXPECT_TRUE(std::holds_alternative<CommandJob>(call("analyze_sources", R"({"sourceA":"x","sourceB":"y"})")));
  EXPECT_TRUE(std::holds_alternative<CommandJob>(call("inspect_representation", R"({"analysisId":"1"})")));
  EXPECT_TRUE(std::holds_alternative<CommandJob>(call("count_tokens", R"({"analysisId":"1"})")));
  EXPECT_TRUE(std::holds_alternative<CommandJob>(call("import_source", "{}")));
  EXPECT_TRUE(
      std::holds_alternative<CommandJob>(call("export_report", R"({"analysisId":"1","includeRepresentation":true})")));
}

TEST_F(DispatchTest, RefusesMissingOrMistypedArguments) {
  struct Row {
    const char* name;
    const char* arguments;
  };
  // The rows cover text that is not JSON, JSON that is not an object, and members that are
  // missing, misspelt or of the wrong type. The engine_info and import_source rows show that even
  // commands without arguments need an object.
  constexpr Row kRows[] = {
      {"engine_info", ""},
      {"engine_info", "null"},
      {"engine_info", "[]"},
      {"engine_info", "{"},
      {"engine_info", "{} {}"},
      {"analyze_sources", R"({"sourceA":"x"})"},
      {"analyze_sources", R"({"sourceA":"x","sourceB":1})"},
      {"analyze_sources", R"({"sourceA":null,"sourceB":"y"})"},
      {"analyze_sources", R"({"sourcea":"x","sourceB":"y"})"},
      {"inspect_representation", R"({"analysisId":1})"},
      {"inspect_representation", "{}"},
      {"count_tokens", R"({"analysisId":1})"},
      {"clear_analysis", R"({"analysisId":["1"]})"},
      {"export_report", R"({"analysisId":"1"})"},
      {"export_report", R"({"analysisId":"1","includeRepresentation":"true"})"},
      {"export_report", R"({"analysisId":"1","includeRepresentation":1})"},
      {"import_source", "7"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.name) + " " + row.arguments);
    const Dispatch outcome = call(row.name, row.arguments);
    ASSERT_TRUE(std::holds_alternative<BridgeRefusal>(outcome));
    EXPECT_EQ(std::get<BridgeRefusal>(outcome), BridgeRefusal::BadArguments);
  }
}

TEST_F(DispatchTest, ResultsAreCompactJson) {
  // This analysis gets id "1", which the later calls rely on. The unknown member "extra" is
  // ignored.
  const auto analysed = run("analyze_sources", R"({"sourceA":"def f(x): return x","sourceB":"x","extra":0})");
  ASSERT_TRUE(analysed.has_value());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(analysed->rfind(R"({"schema_version":1,"analysis_id":"1","deployment":{"schema_version":1,)", 0), 0u);
  EXPECT_EQ(analysed->find_first_of(" \n\t\r"), std::string::npos);
  // Clearing an id that is not held still succeeds, and it leaves analysis "1" in place for the
  // calls below.
  EXPECT_EQ(run("clear_analysis", R"({"analysisId":"9"})"), CommandResult("null"));

  const auto inspected = run("inspect_representation", R"({"analysisId":"1"})");
  ASSERT_TRUE(inspected.has_value());
  EXPECT_EQ(
      inspected->rfind(R"({"schema_version":1,"analysis_id":"1","reconstruction":"canonical_reconstruction",)", 0), 0u);

  // The eight tokens of source A are def, f, (, x, ), :, return and x.
  EXPECT_EQ(run("count_tokens", R"({"analysisId":"1"})"),
            CommandResult(R"({"schema_version":1,"analysis_id":"1","source_a_tokens":8,"source_b_tokens":1})"));

  EXPECT_EQ(run("import_source", "{}"), CommandResult("null"));  // the dialog is cancelled
  EXPECT_EQ(run("export_report", R"({"analysisId":"1","includeRepresentation":false})"), CommandResult("false"));
  ScratchDirectory dir;
  // From here the save dialog answers with a path, so the same export that gave false now gives
  // true. The path lies in the scratch directory and is absolute, as the commands refuse relative
  // ones.
  dialogs_->answer = dir.path() / "r.json";
  EXPECT_EQ(run("export_report", R"({"analysisId":"1","includeRepresentation":false})"), CommandResult("true"));
}

TEST_F(DispatchTest, FailuresAreStudioErrors) {
  const auto empty = run("analyze_sources", R"({"sourceA":" \u3000","sourceB":"x"})");
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(studio_error_json(empty.error()),
            R"({"code":"STUDIO_EMPTY_SOURCE","message":"Enter source A before running analysis."})");
  // No analysis has succeeded in this fixture, so id "1" is stale.
  const auto stale = run("inspect_representation", R"({"analysisId":"1"})");
  EXPECT_EQ(stale.error(), StudioError::of(StudioFailure::StaleAnalysis));
}

TEST_F(DispatchTest, JobsKeepTheirOwnReferences) {
  Dispatch outcome = call("analyze_sources", R"({"sourceA":"x","sourceB":"y"})");
  // Taking the job by move avoids a second closure with its own reference to the state.
  auto job = std::get<CommandJob>(std::move(outcome));
  // A weak pointer adds nothing to the use count, so it can watch the owners without becoming one.
  std::weak_ptr<StudioState> watched = studio_.shared_state();
  EXPECT_GE(watched.use_count(), 2);  // the fixture's and the job's
  EXPECT_TRUE(job().has_value());
}

}  // namespace
}  // namespace tessil::app
