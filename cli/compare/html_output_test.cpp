// `tessil compare --format html` in-process: the page carries exactly the
// json document plus the sources it shows, the same bytes for any --jobs,
// and no file name or source ever becomes markup.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <fstream>
#include <new>
#include <set>

#include "app/testing/child_process.h"
#include "cli/compare/html_output.h"

#include "cli/testing/compare_fixtures.h"

namespace tessil::cli {
namespace {

using testing::run_compare;
using testing::write_file;

constexpr std::string_view kDataOpen = "<template id=\"tessil-compare-document\">";
constexpr std::string_view kDataClose = "</template>";

// The document the page carries, parsed.
nlohmann::json embedded_document(const std::string& page) {
  const auto start = page.find(kDataOpen);
  if (start == std::string::npos) return nullptr;
  const auto from = start + kDataOpen.size();
  const auto end = page.find(kDataClose, from);
  if (end == std::string::npos) return nullptr;
  return nlohmann::json::parse(page.substr(from, end - from), nullptr, false);
}

// The arguments differ by --format and --jobs; nothing else may.
nlohmann::json without_command_line(nlohmann::json document) {
  document.erase("command_line");
  return document;
}

// Memory that runs out while the page is built is the memory error (thrown
// on to the command, which names what to list less of), not a failed write.
TEST(HtmlPage, RunningOutOfMemoryWhileThePageIsBuiltThrows) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
  const app::ChildOutcome outcome = app::run_in_child([] {
    // 64 MiB of small strings: read without a large buffer, so that only
    // the page itself needs room to grow.
    std::string document = "{\"a\":[";
    const std::string item = "\"" + std::string(1022, 'x') + "\",";
    for (int i = 0; i < 65536; ++i) document += item;
    document += "0]}";
    std::ifstream status("/proc/self/statm");
    std::size_t pages = 0;
    status >> pages;
    const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{96} << 20);
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bound) != 0) return 3;
    try {
      return html_page(document).has_value() ? 1 : 2;
    } catch (const std::bad_alloc&) {
      return 0;
    }
  });
  EXPECT_TRUE(outcome.exited_with(0)) << static_cast<int>(outcome.end) << " " << outcome.code;
#endif
}

class CompareHtml : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = testing::shipped_studio();
    ASSERT_TRUE(state_->engine().has_value()) << "the shipped model under TESSIL_SOURCE_DIR";
    ::setenv("SOURCE_DATE_EPOCH", "1798675200", 1);
    folder_ = (dir_.path() / "class").string();
    write_file(dir_, "class/alice.py", testing::kInventory);
    write_file(dir_, "class/bob.py", testing::renamed_reordered_inventory());
    write_file(dir_, "class/<img src=x onerror=alert(1)>.py", testing::kInventory);
    write_file(dir_, "class/dave.py", testing::kTokenizer + "s = '</template></script><!-- &amp;'\n");
    write_file(dir_, "class/blank.py", "\n");
  }

  testing::CliRun compare(std::vector<std::string> args) { return run_compare(*state_, args); }

  std::shared_ptr<app::StudioState> state_;
  tessil::testing::ScratchDirectory dir_;
  std::string folder_;
};

TEST_F(CompareHtml, ThePageCarriesTheJsonDocumentAndTheSourcesOfTheListedFiles) {
  const auto json = compare({folder_, "--format", "json", "--account", "--quiet"});
  const auto html = compare({folder_, "--format", "html", "--quiet"});
  ASSERT_EQ(json.status, 0) << json.err;
  ASSERT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(html.out.rfind("<!DOCTYPE html>\n", 0), 0u);

  nlohmann::json document = embedded_document(html.out);
  ASSERT_TRUE(document.is_object()) << "one parseable data element";
  const nlohmann::json sources = document["sources"];
  document.erase("sources");
  EXPECT_EQ(without_command_line(document), without_command_line(nlohmann::json::parse(json.out)));

  // Every file a listed pair names, by its id, as read; the skipped one not.
  std::set<int> named;
  for (const auto& pair : document["pairs"]) {
    named.insert(pair["file_a"].get<int>());
    named.insert(pair["file_b"].get<int>());
  }
  ASSERT_GE(named.size(), 3u) << "the three versions of the inventory at least";
  for (const auto& file : document["files"]) {
    const std::string key = std::to_string(file["id"].get<int>());
    ASSERT_EQ(sources.contains(key), named.contains(file["id"].get<int>())) << file["path"];
    if (!sources.contains(key)) continue;
    EXPECT_EQ(sources[key], tessil::testing::read_file(file["path"].get<std::string>())) << file["path"];
  }

  // The hostile name and source are data: no element of theirs in the page.
  EXPECT_EQ(html.out.find("<img"), std::string::npos);
  EXPECT_EQ(html.out.find("<!--"), std::string::npos);
  EXPECT_EQ(html.out.find("&amp;"), std::string::npos);
}

TEST_F(CompareHtml, ThePageIsTheSameForAnyNumberOfJobs) {
  // The page apart from its data element, and the data apart from the command line.
  const auto split = [](const std::string& page) {
    const auto start = page.find(kDataOpen);
    const auto end = page.find(kDataClose, start);
    return std::pair{page.substr(0, start) + page.substr(end), without_command_line(embedded_document(page))};
  };
  const auto one = compare({folder_, "--format", "html", "--jobs", "1", "--quiet"});
  ASSERT_EQ(one.status, 0) << one.err;
  for (const std::string jobs : {"2", "5"}) {
    const auto many = compare({folder_, "--format", "html", "--jobs", jobs, "--quiet"});
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_TRUE(split(many.out) == split(one.out)) << "--jobs " << jobs;
  }
}

// Names that are not UTF-8 stay distinct in the page: shown escaped, each
// byte as \xHH, never as U+FFFD.
TEST_F(CompareHtml, NamesThatAreNotUtf8StayDistinct) {
  write_file(dir_, "class/caf\xE9.py", testing::kGraph);
  write_file(dir_, "class/caf\xE8.py", testing::kGraph);
  const auto html = compare({folder_, "--format", "html", "--quiet"});
  ASSERT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(html.out.find("\xEF\xBF\xBD"), std::string::npos);
  const nlohmann::json document = embedded_document(html.out);
  std::set<std::string> paths;
  for (const auto& file : document["files"]) paths.insert(file["path"].get<std::string>());
  EXPECT_TRUE(paths.contains("\"" + folder_ + "/caf\\xE9.py\"")) << ::testing::PrintToString(paths);
  EXPECT_TRUE(paths.contains("\"" + folder_ + "/caf\\xE8.py\"")) << ::testing::PrintToString(paths);
}

TEST_F(CompareHtml, TheReportFileIsCreatedNewAndNeverReplaced) {
  const std::string target = (dir_.path() / "report.html").string();
  const auto first = compare({folder_, "--output", target, "--quiet"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "");
  const std::string page = tessil::testing::read_file(target);
  EXPECT_TRUE(embedded_document(page).is_object()) << "the format follows the .html extension";

  const auto again = compare({folder_, "--format", "html", "--output", target});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  EXPECT_EQ(tessil::testing::read_file(target), page);
}

}  // namespace
}  // namespace tessil::cli
