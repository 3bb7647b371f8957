/*
 * Runs both file commands against real files in a scratch directory, with scripted dialogs in
 * place of the native ones. A test sets the dialog's answer, calls the command, then checks the
 * result, the recorded dialog request and what is on disk. The export tests share a fixture that
 * has already run one analysis, whose identifier is "1". Several tests hold the slot lock or start
 * an analysis during the dialog to pin down when the lock is taken.
 */
#include "app/commands/file_commands.h"

#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/commands/analysis_commands.h"
#include "app/startup/process_signals.h"
#include "app/testing/child_process.h"
#include "app/testing/studio_fixture.h"
#include "engine/testing/scratch_directory.h"

namespace tessil::app {
namespace {

using tessil::testing::read_file;
using tessil::testing::ScratchDirectory;

using testing::ScriptedDialogs;
using testing::StartedStudio;

StudioError error_of(StudioFailure failure) { return StudioError::of(failure); }

TEST(ImportSource, AsksForOnePythonSourceAndReadsIt) {
  ScratchDirectory dir;
  ScriptedDialogs dialogs;
  // The name has a quote and a tab, the content a byte order mark and a CRLF; all must come
  // through unchanged. The size counts raw bytes: 3 for the mark, 5 for "x = 1" and 2 for the line
  // end give 10.
  dialogs.answer = dir.write("q\"t\t.py", "\xEF\xBB\xBFx = 1\r\n");
  const auto imported = import_source(dialogs);
  ASSERT_TRUE(imported.has_value());
  ASSERT_TRUE(imported->has_value());
  EXPECT_EQ(compact_json(**imported), "{\"name\":\"q\\\"t\\t.py\",\"text\":\"\xEF\xBB\xBFx = 1\\r\\n\",\"bytes\":10}");
  EXPECT_EQ(dialogs.last_request->filter_name, "Python source");
  EXPECT_EQ(dialogs.last_request->extensions, (std::vector<std::string>{"py", "pyw"}));
  EXPECT_EQ(dialogs.last_request->default_name, "");
}

TEST(ImportSource, CancelIsNothingAndANonLocalChoiceIsRefused) {
  ScriptedDialogs dialogs;
  // No answer has been set, which the scripted dialog reports as a cancel. The result is a success
  // that holds nothing, not an error.
  const auto cancelled = import_source(dialogs);
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_FALSE(cancelled->has_value());
  for (const char* not_local : {"", "relative/a.py"}) {
    SCOPED_TRACE(not_local);
    dialogs.answer = not_local;
    EXPECT_EQ(import_source(dialogs).error(), error_of(StudioFailure::ImportPath));
  }
}

TEST(ImportSource, FileRulesApplyThroughTheCommand) {
  ScratchDirectory dir;
  ScriptedDialogs dialogs;
  const auto fifo = dir.path() / "pipe.py";
  // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
  // test. Getting ImportType back shows that the pipe is refused without waiting for a writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  dialogs.answer = fifo;
  EXPECT_EQ(import_source(dialogs).error(), error_of(StudioFailure::ImportType));
  // In UTF-8, 0xE9 starts a three-byte sequence, but a quote follows instead of a continuation
  // byte, so the text is invalid.
  dialogs.answer = dir.write("latin1.py", "s = 'caf\xE9'\n");
  EXPECT_EQ(import_source(dialogs).error().message(), "Select a UTF-8 encoded source file.");
  // 64 KiB is 65536 bytes, so this file is one byte over the limit.
  dialogs.answer = dir.write("big.py", std::string(65537, '#'));
  EXPECT_EQ(import_source(dialogs).error().message(), "Source files are limited to 64 KiB.");
}

TEST(ImportSource, WorksWhileTheAnalysisLockIsHeld) {
  StartedStudio studio;
  ScratchDirectory dir;
  ScriptedDialogs dialogs;
  dialogs.answer = dir.write("a.py", "x\n");
  // The guard stays alive to the end of the test, so the import runs with the slot locked.
  auto held = studio.state().analysis().try_lock();
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(import_source(dialogs).has_value());
}

class ExportReportTest : public ::testing::Test {
 protected:
  // The first analysis of a fresh studio gets identifier "1", which export_to uses by default.
  void SetUp() override { ASSERT_TRUE(analyze_sources(studio_.state(), "def f(x): return x", "x").has_value()); }

  std::expected<bool, StudioError> export_to(const std::filesystem::path& path, bool include_representation,
                                             std::string_view id = "1") {
    dialogs_.answer = path;
    return export_report(studio_.state(), dialogs_, id, include_representation);
  }

  StartedStudio studio_;
  ScratchDirectory dir_;
  ScriptedDialogs dialogs_;
};

TEST_F(ExportReportTest, WritesTheIndentedReportWithoutTheRepresentation) {
  // Inspected first: a report without the representation still says null.
  ASSERT_TRUE(inspect_representation(studio_.state(), "1").has_value());
  const auto path = dir_.path() / "report.json";
  // Comparing with true demands both success and a written file; an error or a cancel would fail
  // here.
  EXPECT_EQ(export_to(path, false), true);
  EXPECT_EQ(dialogs_.last_request->filter_name, "JSON report");
  EXPECT_EQ(dialogs_.last_request->extensions, std::vector<std::string>{"json"});
  EXPECT_EQ(dialogs_.last_request->default_name, "tessil-analysis.json");

  const std::string text = read_file(path);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "}\n");
  // Diagnostics is the last member, and the file ends with one line break after the closing brace.
  // The search from the end must find this text exactly at the tail.
  const std::string ending = "\n  \"diagnostics\": null\n}\n";
  EXPECT_EQ(text.rfind(ending), text.size() - ending.size());
  const auto report = nlohmann::json::parse(text);
  EXPECT_EQ(report["schema_version"], 1);
  EXPECT_TRUE(report["diagnostics"].is_null());
  EXPECT_EQ(text.find("def f"), std::string::npos);  // the texts themselves never appear
}

TEST_F(ExportReportTest, DiagnosticsEqualWhatInspectionReturns) {
  const auto path = dir_.path() / "with.json";
  // The export comes first, so it has to build the diagnostic itself. The comparison below is on
  // parsed JSON because the report is indented and compact_json is not.
  EXPECT_EQ(export_to(path, true), true);
  const auto inspected = inspect_representation(studio_.state(), "1");
  ASSERT_TRUE(inspected.has_value());
  const auto report = nlohmann::json::parse(read_file(path));
  EXPECT_EQ(report["diagnostics"], nlohmann::json::parse(compact_json(*inspected)));
  EXPECT_EQ(report["analysis"]["analysis_id"], "1");
}

TEST_F(ExportReportTest, NeverOverwritesAndShowsNoDialogForAStaleIdentifier) {
  const auto path = dir_.path() / "twice.json";
  ASSERT_EQ(export_to(path, false), true);
  const std::string first = read_file(path);
  // The second export asks for the representation, so its text would differ from the first.
  // Unchanged bytes therefore prove that nothing was written over the file.
  EXPECT_EQ(export_to(path, true).error(), error_of(StudioFailure::ExportExists));
  EXPECT_EQ(read_file(path), first);
  // The device node already exists, so it is refused like any existing file and never written to.
  EXPECT_EQ(export_to("/dev/full", false).error(), error_of(StudioFailure::ExportExists));
  EXPECT_EQ(export_to(dir_.path() / "missing" / "r.json", false).error(), error_of(StudioFailure::ExportCreate));
  EXPECT_EQ(export_to("r.json", false).error(), error_of(StudioFailure::ExportPath));

  // The earlier exports showed dialogs, so the check compares with this count instead of zero.
  const int shown = dialogs_.shown;
  EXPECT_EQ(export_to(dir_.path() / "stale.json", false, "2").error(), error_of(StudioFailure::StaleAnalysis));
  EXPECT_EQ(dialogs_.shown, shown);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "stale.json"));
}

// Under `ulimit -f` below the report's length the write fails after the
// file was created. In a child process with the programs' own signal setup
// that is EFBIG and the "may be incomplete" error; without it SIGXFSZ kills
// the process, which is what the child without it shows.
TEST_F(ExportReportTest, AWriteCutShortByTheFileSizeLimitLeavesThePartialFileAndSaysSo) {
  const auto path = dir_.path() / "partial.json";
  const auto export_under_limit = [&](bool as_the_programs_do) {
    ChildOptions options;
    options.file_size_limit = 100;
    // The size limit, the signal setup and a possible kill stay inside the child. It returns 0
    // only for ExportIncomplete; a successful write or a different error gives 1.
    return run_in_child(
        [&] {
          if (as_the_programs_do) ignore_file_size_signal();
          const auto written = export_to(path, false);
          return !written && written.error() == error_of(StudioFailure::ExportIncomplete) ? 0 : 1;
        },
        options);
  };
  const ChildOutcome unprotected = export_under_limit(false);
  EXPECT_EQ(unprotected.end, ChildOutcome::End::Signalled);
  EXPECT_EQ(unprotected.code, SIGXFSZ);
  // The killed child had already created the file. Left there, it would make the next export fail
  // with ExportExists before it wrote a byte.
  std::filesystem::remove(path);

  EXPECT_TRUE(export_under_limit(true).exited_with(0));
  // The system accepts bytes up to the limit before it refuses more, so the partial file is
  // exactly 100 bytes long.
  EXPECT_EQ(std::filesystem::file_size(path), 100u);
  // The partial file stays, so a retry needs another name.
  EXPECT_EQ(export_to(path, false).error(), error_of(StudioFailure::ExportExists));
  EXPECT_EQ(export_to(dir_.path() / "retry.json", false), true);
}

TEST_F(ExportReportTest, CancelWritesNothing) {
  // An empty answer stands for a cancel. The representation is requested so that the diagnostic is
  // built before the dialog appears.
  dialogs_.answer.reset();
  EXPECT_EQ(export_report(studio_.state(), dialogs_, "1", true), false);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  // The diagnostic built before the dialog stays cached.
  EXPECT_TRUE((*studio_.state().analysis().try_lock())->latest->cached_diagnostic.has_value());
}

TEST_F(ExportReportTest, HoldsTheLockOnlyWhileCopying) {
  {
    // The inner block releases this guard before the second half, which needs the slot free.
    auto held = studio_.state().analysis().try_lock();
    EXPECT_EQ(export_to(dir_.path() / "busy.json", false).error(), error_of(StudioFailure::Busy));
    EXPECT_EQ(dialogs_.shown, 0);
  }
  // While the dialog is open another analysis can run; the report still
  // holds the analysis copied before the dialog.
  std::optional<std::string> during;
  // Runs while the save dialog is open. The analysis needs the slot lock, so it can only succeed
  // if the export has already let go of it.
  dialogs_.on_show = [&] { during = analyze_sources(studio_.state(), "x", "y")->analysis_id; };
  const auto path = dir_.path() / "copied.json";
  EXPECT_EQ(export_to(path, false), true);
  // The new analysis got "2", yet the file must still carry "1", the one copied before the dialog.
  EXPECT_EQ(during, "2");
  EXPECT_EQ(nlohmann::json::parse(read_file(path))["analysis"]["analysis_id"], "1");
}

}  // namespace
}  // namespace tessil::app
