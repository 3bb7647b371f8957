// `tessil compare` in-process on the shipped model: the same bits as
// `tessil analyze`, the same bytes for any --jobs, no file dropped silently
// or overwritten.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "app/commands/analysis_commands.h"
#include "app/commands/source_file.h"
#include "cli/compare/compare_options.h"
#include "cli/compare/similarity.h"
#include "cli/testing/compare_fixtures.h"
#include "engine/hex.h"

namespace tessil::cli {
namespace {

using testing::run_compare;
using testing::write_file;

// Runs the command in-process on the shipped model. GoogleTest builds a new fixture object for
// each test, so dir_ starts out fresh and a test sees only the files it writes itself.
class CompareCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = testing::shipped_studio();
    // A fatal failure in SetUp keeps the test body from running, so the tests can dereference the
    // engine without checking it again.
    ASSERT_TRUE(state_->engine().has_value()) << "the shipped model under TESSIL_SOURCE_DIR";
    ::setenv("SOURCE_DATE_EPOCH", "1798675200", 1);
  }

  // Five submissions: a program, its renamed and reordered copy, an exact
  // copy and two unrelated programs.
  std::string write_class() {
    // Alice and carol hold the same text, so they form the one exact copy. The names sort in the
    // order written here, which the expected positions of the tests rely on.
    write_file(dir_, "class/alice.py", testing::kInventory);
    write_file(dir_, "class/bob.py", testing::renamed_reordered_inventory());
    write_file(dir_, "class/carol.py", testing::kInventory);
    write_file(dir_, "class/dave.py", testing::kTokenizer);
    write_file(dir_, "class/erin.py", testing::kGraph);
    return (dir_.path() / "class").string();
  }

  testing::CliRun compare(std::vector<std::string> args) { return run_compare(*state_, args); }

  std::shared_ptr<app::StudioState> state_;
  tessil::testing::ScratchDirectory dir_;
};

// Takes one document through three checks: which pairs are listed and in what order, whether their
// scores equal those of analyze, and whether the per-filter terms add up to the logit. A second
// run without --account then shows which parts of the evidence depend on that option.
TEST_F(CompareCommand, EveryListedPairHasTheModelBitsOfAnalyzeInBothOrders) {
  const std::string folder = write_class();
  // Five files make 5 * 4 / 2 = 10 pairs, so --top 100 cuts nothing off and the length of the list
  // can be held against pairs_sharing_code.
  const auto run = compare({folder, "--format", "json", "--top", "100", "--account", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto document = nlohmann::json::parse(run.out);
  // Every pair that shares code is listed, the three versions of the
  // inventory first and similar; the unrelated programs share a few lines.
  ASSERT_GE(document["pairs"].size(), 3u);
  EXPECT_EQ(document["summary"]["pairs"], 10);
  EXPECT_EQ(document["summary"]["pairs_sharing_code"], document["pairs"].size());
  for (std::size_t i = 0; i < document["pairs"].size(); ++i) {
    const auto& pair = document["pairs"][i];
    // True only when neither side is dave or erin, which leaves the pairs among alice, bob and
    // carol. There are 3 * 2 / 2 = 3 of them, hence the bound on i below.
    const bool inventory = pair["a"] != folder + "/dave.py" && pair["b"] != folder + "/erin.py" &&
                           pair["a"] != folder + "/erin.py" && pair["b"] != folder + "/dave.py";
    EXPECT_EQ(i < 3, inventory) << pair["a"] << " " << pair["b"];
    EXPECT_EQ(pair["class"], i < 3 ? "Similar" : "Not similar");
  }
  int silent_terms = 0;
  for (const auto& pair : document["pairs"]) {
    const std::string a = pair["a"];
    const std::string b = pair["b"];
    SCOPED_TRACE(a + " / " + b);
    // The document holds one score for the pair, while analyze is asked both ways round. The score
    // must therefore not depend on which file comes first.
    for (const auto& [first, second] : {std::pair{a, b}, std::pair{b, a}}) {
      auto source_a = app::read_source_file(first);
      auto source_b = app::read_source_file(second);
      ASSERT_TRUE(source_a && source_b);
      const auto analysed = app::analyze_sources(*state_, source_a->text, source_b->text);
      ASSERT_TRUE(analysed.has_value());
      // Compared exactly, without a tolerance: the number must survive being written as JSON and
      // read back as a double.
      EXPECT_EQ(pair["model_score"].get<double>(), analysed->prediction.score);
      EXPECT_EQ(pair["model_logit"].get<double>(), analysed->prediction.logit);
    }
    // The model's account: the bias plus the 32 terms, summed in single
    // precision in filter order, is the logit bit for bit.
    const auto& model = pair["evidence"]["model"];
    ASSERT_EQ(model["terms"].size(), 32u);
    float sum = 0.0F;
    for (const auto& term : model["terms"]) {
      // JSON numbers come back as doubles. Casting them to float before the arithmetic repeats the
      // model's rounding; a product or sum taken in double could differ in its last bits and fail
      // the bit comparison.
      const auto weight = static_cast<float>(term["weight"].get<double>());
      const auto difference = std::fabs(static_cast<float>(term["a_value"].get<double>()) -
                                        static_cast<float>(term["b_value"].get<double>()));
      // Comparing the bit patterns is stricter than comparing the floats, as it also tells 0.0
      // from -0.0.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(weight * difference),
                std::bit_cast<std::uint32_t>(static_cast<float>(term["term"].get<double>())));
      sum = sum + static_cast<float>(term["term"].get<double>());
      // A window is named only where the filter peaked above 0.
      for (const std::string side : {"a", "b"}) {
        const bool silent = term[side + "_value"].get<double>() == 0.0;
        EXPECT_EQ(term[side].is_null(), silent) << side << " of filter " << term["filter"];
        silent_terms += silent ? 1 : 0;
      }
    }
    // Float addition is not associative, so the bias has to come last here. Added first, it could
    // round the partial sums differently and change the final bits.
    sum = sum + static_cast<float>(model["bias"].get<double>());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(sum),
              std::bit_cast<std::uint32_t>(static_cast<float>(pair["model_logit"].get<double>())));
  }
  EXPECT_GT(silent_terms, 0) << "the class has no filter that stays at 0, so the rule above was not met";

  // Without --account the JSON carries no per-filter account.
  const auto plain = nlohmann::json::parse(compare({folder, "--format", "json", "--quiet"}).out);
  ASSERT_FALSE(plain["pairs"].empty());
  EXPECT_FALSE(plain["pairs"][0]["evidence"].contains("model"));
  // The matching of units hangs on --account just as the filter terms do, so both are absent from
  // the plain document.
  EXPECT_FALSE(plain["pairs"][0]["evidence"].contains("units_a"));
  EXPECT_FALSE(plain["options"]["account"].get<bool>());
}

// Takes the pair of alice and bob and checks how alice's code is divided, which unit of bob each
// part is matched to, and that the score given for two units is the one analyze gives for their
// texts alone.
TEST_F(CompareCommand, EachUnitIsMatchedToItsCounterpartWithTheModelBitsOfAnalyze) {
  const std::string folder = write_class();
  const auto run = compare({folder, "--format", "json", "--account", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto document = nlohmann::json::parse(run.out);
  for (const auto& pair : document["pairs"]) {
    // The pair is found by its paths, because its place in the ranking is not the subject here.
    // Alice sorts before bob, so she is side a.
    if (pair["a"] != folder + "/alice.py" || pair["b"] != folder + "/bob.py") continue;
    const std::string a = tessil::testing::read_file(folder + "/alice.py");
    const std::string b = tessil::testing::read_file(folder + "/bob.py");
    const auto& units_a = pair["evidence"]["units_a"];
    const auto& units_b = pair["evidence"]["units_b"];
    std::vector<std::string> names;
    for (const auto& unit : units_a)
      names.push_back(unit["kind"].get<std::string>() + " " + unit["name"].get<std::string>());
    // Units stand in source order with a class ahead of its methods. Statements at the top level
    // have no name, which leaves the trailing space in the first entry.
    EXPECT_EQ(names,
              (std::vector<std::string>{"statements ", "function load_items", "function total_value",
                                        "function cheapest", "class Report", "method __init__", "method lines"}));
    // Functions moved and renamed are matched where they went.
    const std::map<std::string, std::string> counterpart = {
        {"load_items", "read_stock"}, {"total_value", "worth"}, {"cheapest", "lowest"}, {"lines", "lines"}};
    const auto text_of = [](const std::string& source, const nlohmann::json& unit) {
      // The span counts bytes and its end is exclusive: a unit from 10 to 25 is the 15 bytes
      // starting at 10.
      const auto start = unit["span"]["start_byte"].get<std::size_t>();
      return source.substr(start, unit["span"]["end_byte"].get<std::size_t>() - start);
    };
    for (const auto& unit : units_a) {
      // match is an index into the other file's list of units, not a name or an id.
      const auto& match = units_b[unit["match"].get<std::size_t>()];
      // Only these four functions have a fixed counterpart. The statements, the class and __init__
      // are not in the map, so for them just the scores below are checked.
      if (counterpart.contains(unit["name"])) {
        EXPECT_EQ(match["name"], counterpart.at(unit["name"]));
      }
      // Analyze gets the two cut-out texts as if they were whole files. Equal bits mean that the
      // code around a unit has no influence on its score.
      const auto analysed = app::analyze_sources(*state_, text_of(a, unit), text_of(b, match));
      ASSERT_TRUE(analysed.has_value());
      EXPECT_EQ(unit["model_score"].get<double>(), analysed->prediction.score) << unit["name"];
      EXPECT_EQ(unit["model_logit"].get<double>(), analysed->prediction.logit) << unit["name"];
      ASSERT_EQ(unit["model"]["terms"].size(), 32u);
      EXPECT_EQ(unit["model"]["logit"], unit["model_logit"]);
    }
    EXPECT_EQ(units_b.size(), units_a.size());
    // Leaves the test once the pair has been checked. Running off the end of the loop means it was
    // not listed, and that is the failure reported below.
    return;
  }
  ADD_FAILURE() << "the pair of alice and bob is listed";
}

TEST_F(CompareCommand, SimilarityRanksCopiesByHowMuchTheyShare) {
  // A verbatim copy, a copy inside a longer file and half a copy: one figure
  // that tells them apart, with the shared code shown.
  const std::string half = testing::kInventory.substr(0, testing::kInventory.size() / 2);
  write_file(dir_, "ranked/a.py", testing::kInventory);
  write_file(dir_, "ranked/b_copy.py", testing::kInventory);
  write_file(dir_, "ranked/c_half.py", half + "\n\n" + testing::kGraph);
  write_file(dir_, "ranked/d_other.py", testing::kTokenizer);
  const auto run = compare({(dir_.path() / "ranked").string(), "--format", "json", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto document = nlohmann::json::parse(run.out);
  ASSERT_GE(document["pairs"].size(), 3u);
  const auto& copy = document["pairs"][0];
  EXPECT_EQ(copy["similarity"], 1.0);
  EXPECT_EQ(copy["class"], "Similar");
  // files[0] is a.py. All of its tokens are shared, and the next check adds that they form one
  // unbroken fragment and not several that add up to the same number.
  EXPECT_EQ(copy["shared_tokens_a"], document["files"][0]["tokens"]);
  EXPECT_EQ(copy["longest_fragment"]["tokens"], copy["shared_tokens_a"]);
  // Entries 1 and 2 are the partial copies. The bounds are loose on purpose: they must lie clearly
  // below a full copy and clearly above chance likeness, without fixing an exact figure.
  for (std::size_t i : {1u, 2u}) {
    const auto& partial = document["pairs"][i];
    EXPECT_LT(partial["similarity"].get<double>(), 0.9) << partial.dump();
    EXPECT_GT(partial["similarity"].get<double>(), 0.2) << partial.dump();
    EXPECT_GT(partial["shared_tokens_a"].get<int>(), 40);
    // The margin is the similarity less the threshold, so it is negative for a pair below it. The
    // same subtraction in double gives the same bits, which allows an exact comparison.
    EXPECT_EQ(partial["margin"].get<double>(), partial["similarity"].get<double>() - kDefaultSimilarityThreshold);
  }
}

TEST_F(CompareCommand, OutputIsByteIdenticalForAnyNumberOfJobs) {
  const std::string folder = write_class();
  // Frank is dave's program with one more statement, which gives the class a second family of
  // related files and raises the number of pairs from 10 to 15.
  write_file(dir_, "class/frank.py", testing::kTokenizer + "\n\nprint(evaluate('1 + 2'))\n");
  // The command line records --jobs itself; everything else is the same.
  const auto without_command_line = [](std::string json) {
    auto document = nlohmann::json::parse(json);
    document.erase("command_line");
    // Parsing and dumping again normalises the layout and the order of object keys, so JSON is
    // compared by its content. The CSV and the table are compared as the raw text.
    return document.dump();
  };
  for (const std::string format : {"json", "csv", "table"}) {
    SCOPED_TRACE(format);
    const auto one = compare({folder, "--format", format, "--jobs", "1", "--top", "7"});
    ASSERT_EQ(one.status, 0) << one.err;
    for (const std::string jobs : {"2", "3", "8"}) {
      const auto many = compare({folder, "--format", format, "--jobs", jobs, "--top", "7"});
      if (format == "json") {
        // EXPECT_TRUE on the comparison keeps a failure from printing two whole documents, as
        // EXPECT_EQ would.
        EXPECT_TRUE(without_command_line(many.out) == without_command_line(one.out)) << "--jobs " << jobs;
      } else {
        EXPECT_TRUE(many.out == one.out) << "--jobs " << jobs;
      }
    }
  }
}

// Puts seven unusable files beside the five usable ones, each unusable for a reason of its own or
// in a way of its own, and looks for them in the JSON, the CSV, the table and the summary on
// standard error.
TEST_F(CompareCommand, EverySkippedFileIsListedWithItsReasonInEveryFormat) {
  const std::string folder = write_class();
  write_file(dir_, "class/blank.py", " \n\t\n");
  // One byte more than 64 KiB (65536).
  write_file(dir_, "class/big.py", std::string(65537, '#'));
  // In UTF-8, 0xE9 opens a sequence of three bytes. 0x81 can continue it, but the quote that
  // follows cannot, so the text is ill-formed.
  write_file(dir_, "class/latin1.py", "name = '\xE9\x81'\n");  // 0x81: not Windows-1252 either
  std::filesystem::create_symlink("/etc/hostname", dir_.path() / "class/outside.py");
  // Leads to alice.py, which the folder already supplies. The link is the one skipped, and alice
  // stays among the five usable files.
  std::filesystem::create_symlink("alice.py", dir_.path() / "class/again.py");
  std::filesystem::create_symlink("missing.py", dir_.path() / "class/dangling.py");
  // Opening a pipe for reading normally waits for a writer. No writer ever comes here, so a plain
  // blocking open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir_.path() / "class/pipe.py").c_str(), 0600), 0);
  const std::map<std::string, std::string> expected = {
      {"blank.py", "BLANK"},          {"big.py", "TOO_LARGE"},      {"latin1.py", "NOT_UTF8"},
      {"outside.py", "OUTSIDE_TREE"}, {"again.py", "LINKED_TWICE"}, {"dangling.py", "UNREADABLE"},
      {"pipe.py", "UNREADABLE"},
  };

  const auto json = compare({folder, "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto document = nlohmann::json::parse(json.out);
  std::map<std::string, std::string> skipped;
  for (const auto& file : document["files"]) {
    // skip is null for a file that was compared, and an object with a code for one that was not.
    if (!file["skip"].is_null()) {
      skipped[std::filesystem::path(file["path"].get<std::string>()).filename()] = file["skip"]["code"];
    }
  }
  EXPECT_EQ(skipped, expected);
  EXPECT_EQ(document["summary"]["skipped"], expected.size());
  EXPECT_EQ(document["summary"]["usable"], 5);
  // The counts must add up: 5 compared and 7 skipped make 12. The codes come in alphabetical
  // order, and UNREADABLE counts twice, for the dangling link and the pipe.
  EXPECT_NE(json.err.find("12 files, 5 compared, 7 skipped (1 BLANK, 1 LINKED_TWICE, 1 NOT_UTF8, 1 OUTSIDE_TREE, "
                          "1 TOO_LARGE, 2 UNREADABLE)"),
            std::string::npos)
      << json.err;

  const auto csv = compare({folder, "--format", "csv"});
  const auto table = compare({folder, "--format", "table"});
  for (const auto& [name, code] : expected) {
    SCOPED_TRACE(name);
    // The run of commas stands for the columns that a skipped file leaves empty ahead of its path,
    // so its row still fits the header of the pair rows.
    EXPECT_NE(csv.out.find("skipped,,,,,,,,,,,," + folder + "/" + name + ",,,," + code + ","), std::string::npos);
    EXPECT_NE(table.out.find("skipped " + folder + "/" + name + ": " + code + ", "), std::string::npos);
  }
  // rfind with position 0 can match only at the start, so this tests for a prefix. It is also why
  // the command prints no second summary when a table goes to standard output.
  EXPECT_EQ(table.out.rfind("12 files, 5 compared, 7 skipped", 0), 0u) << table.out;
  // Standard error is no terminal here: the summary line and no progress bar.
  EXPECT_EQ(std::count(json.err.begin(), json.err.end(), '\n'), 1);
  EXPECT_EQ(json.err.find('\r'), std::string::npos);
}

// Names that differ only in bytes that are not UTF-8 (or in a direction
// control) stay distinct in every format, and the document stays valid JSON
// with each such name's bytes beside it.
std::string hex_of(std::string_view bytes) {
  std::string hex;
  append_hex(hex, bytes);
  return hex;
}

TEST_F(CompareCommand, NamesThatAreNotUtf8StayDistinctInEveryFormat) {
  // 0xFF and 0xFE occur nowhere in UTF-8. The two folders differ in that byte alone, so a display
  // that replaced bad bytes with one common character would make them the same.
  write_file(dir_, "names/s\xFF/a.py", testing::kGraph);
  write_file(dir_, "names/s\xFE/a.py", testing::kGraph);
  // These three bytes are U+202E, the right-to-left override. They are valid UTF-8, yet the name
  // must be escaped, as the character reverses how the text after it is displayed.
  write_file(dir_, "names/\xE2\x80\xAEyp.txt/a.py", testing::kInventory);
  write_file(dir_, "names/plain/a.py", testing::kInventory);
  const std::string folder = (dir_.path() / "names").string();
  const std::vector<std::string> args = {folder, "--by-folder", "--quiet", "--min-similarity", "0"};
  const auto with = [&](const char* format) {
    auto all = args;
    all.insert(all.end(), {"--format", format});
    return compare(all);
  };
  const auto json = with("json");
  ASSERT_EQ(json.status, 0) << json.err;
  const auto document = nlohmann::json::parse(json.out);  // throws on ill-formed UTF-8
  std::map<std::string, std::string> bytes_of;
  for (const auto& file : document["files"]) {
    // submission_bytes is absent for a name that can be shown as it is, and value() then gives the
    // empty string. The map is keyed by the displayed name, so two names shown alike would leave
    // fewer than four entries.
    bytes_of[file["submission"].get<std::string>()] = file.value("submission_bytes", "");
  }
  EXPECT_EQ(bytes_of.size(), 4u) << json.out;
  // The displayed form puts the whole path in quotes and writes the byte as a backslash, an x and
  // two hex digits. The field beside it holds the hex of the raw path, from which the name can be
  // recovered exactly.
  EXPECT_EQ(bytes_of.at("\"" + folder + "/s\\xFF\""), hex_of(folder + "/s\xFF"));
  EXPECT_EQ(bytes_of.at("\"" + folder + "/s\\xFE\""), hex_of(folder + "/s\xFE"));
  EXPECT_TRUE(bytes_of.contains("\"" + folder + "/\\u202eyp.txt\""));
  EXPECT_EQ(bytes_of.at(folder + "/plain"), "");
  // Elements 0 and 1 are the program and the command, so the first argument is element 2.
  EXPECT_EQ(document["command_line"][2], folder);

  for (const char* format : {"table", "csv", "json"}) {
    SCOPED_TRACE(format);
    const std::string out = with(format).out;
    // JSON's own escape doubles the backslash of the display form.
    const std::string escape = std::string_view(format) == "json" ? "\\\\x" : "\\x";
    EXPECT_NE(out.find("/s" + escape + "FF"), std::string::npos) << out;
    EXPECT_NE(out.find("/s" + escape + "FE"), std::string::npos) << out;
    // U+FFFD, the replacement character. Finding it would mean that a bad byte had been replaced
    // and the two names could no longer be told apart.
    EXPECT_EQ(out.find("\xEF\xBF\xBD"), std::string::npos) << out;
    EXPECT_EQ(out.find("\xE2\x80\xAE"), std::string::npos) << out;
    EXPECT_EQ(out.find('\xFF'), std::string::npos) << out;
  }
}

// A name made to forge a table row or drive the terminal is shown escaped,
// and one a spreadsheet would take for a formula is not run as one.
TEST_F(CompareCommand, HostileNamesStayInertInTableCsvAndMessages) {
  // Joins three troubles in one name: a line break followed by text laid out like a ranked row,
  // the escape sequence that clears a terminal, and a byte that is not UTF-8.
  const std::string forged = "b\n   9  0.0001  Not similar  -0.5000  x.py\x1b[2J\xFF.py";
  write_file(dir_, "=sheet/a.py", testing::kGraph);
  write_file(dir_, "=sheet/" + forged, testing::kGraph);
  ::mkfifo((dir_.path() / "=sheet/@pipe\r.py").c_str(), 0600);
  // The paths must begin with '=' to reach the formula rule, and an absolute path would begin with
  // '/'. The current folder belongs to the whole process, so it is put back before the first
  // assertion that could leave the test early.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  const auto table = compare({"=sheet", "--format", "table"});
  const auto csv = compare({"=sheet", "--format", "csv", "--quiet"});
  const auto missing = compare({"=sheet/gone\n\x1b[31m.py", "--format", "csv"});
  std::filesystem::current_path(previous);

  ASSERT_EQ(table.status, 0) << table.err;
  const std::string shown = "\"=sheet/b\\n   9  0.0001  Not similar  -0.5000  x.py\\u001b[2J\\xFF.py\"";
  EXPECT_NE(table.out.find("=sheet/a.py  " + shown + "\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("\nskipped \"=sheet/@pipe\\r.py\": UNREADABLE"), std::string::npos) << table.out;
  // Counting the line breaks shows that neither the forged name nor the pipe's carriage return
  // added a line of its own.
  EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 6) << table.out;
  EXPECT_EQ(table.out.find('\x1b'), std::string::npos);

  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find(",Similar,"), std::string::npos) << csv.out;
  // Two rules meet here. A plain name starting with '=' gets an apostrophe in front, while an
  // escaped name already starts with a quote, so it needs none; CSV then doubles its quotes, which
  // gives the three in a row.
  EXPECT_NE(csv.out.find(
                ",\"'=sheet/a.py\",\"\"\"=sheet/b\\n   9  0.0001  Not similar  -0.5000  x.py\\u001b[2J\\xFF.py\"\"\","
                "\"'=sheet/a.py\","),
            std::string::npos)
      << csv.out;
  EXPECT_NE(csv.out.find("\nskipped,,,,,,,,,,,,\"\"\"=sheet/@pipe\\r.py\"\"\",,,,UNREADABLE,"), std::string::npos)
      << csv.out;
  EXPECT_EQ(csv.out.find('\x1b'), std::string::npos);
  // No field may start with a bare '=' after a separator.
  EXPECT_EQ(csv.out.find(",="), std::string::npos);

  EXPECT_EQ(missing.status, 1);
  // The name holds control characters, so the whole message is quoted and escaped, not just the
  // path. It stays on one line, and the escape character arrives as plain text.
  EXPECT_EQ(missing.err, "tessil compare: \"cannot use '=sheet/gone\\n\\u001b[31m.py': No such file or directory\"\n");
}

// The second name column starts at the same character in every row, whatever
// letters the first name holds.
TEST_F(CompareCommand, TableColumnsLineUpWithAccentedNames) {
  // The name has 16 characters but 18 bytes, as the two accented letters take two bytes each in
  // UTF-8. Padding by bytes would set its row off by two columns.
  write_file(dir_, "class/amélie_müller.py", testing::kInventory);
  write_file(dir_, "class/bob.py", testing::kInventory);
  write_file(dir_, "class/eve.py", testing::renamed_reordered_inventory());
  const auto table = compare({(dir_.path() / "class").string(), "--format", "table", "--min-similarity", "0"});
  ASSERT_EQ(table.status, 0) << table.err;

  // Finds where the last field begins and counts the characters before it. Bytes of the form
  // 10xxxxxx continue a character and are passed over: é is C3 A9, of which C3 is counted and A9
  // is not.
  const auto column_of_b = [](std::string_view row) {
    const std::size_t bytes = row.rfind(' ') + 1;
    return std::count_if(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(bytes),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  };
  std::vector<std::string> rows;
  std::istringstream lines(table.out);
  for (std::string line; std::getline(lines, line);) {
    // Keeps the lines that name a file, which drops the summary and the headings. Three files make
    // three pairs, hence three rows.
    if (line.find(".py") != std::string::npos) rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 3u) << table.out;
  EXPECT_NE(table.out.find("amélie_müller.py  "), std::string::npos) << table.out;
  for (const std::string& row : rows) EXPECT_EQ(column_of_b(row), column_of_b(rows.front())) << table.out;
}

// A source with no code (comments, a docstring, pass) is blank: skipped as such, never a
// pair that scores as a copy.
TEST_F(CompareCommand, SourcesWithNoCodeAreSkippedAsBlank) {
  const std::string folder = write_class();
  write_file(dir_, "class/notes.py", "# to do: everything\n");
  write_file(dir_, "class/more_notes.py", "#!/usr/bin/env python3\n\n# nothing here yet\n");
  write_file(dir_, "class/stub.py", "pass\n");
  write_file(dir_, "class/doc.py", "\"\"\"The solution goes here.\"\"\"\n");
  const auto json = compare({folder, "--format", "json", "--quiet", "--min-similarity", "0"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto document = nlohmann::json::parse(json.out);
  std::map<std::string, std::string> skipped;
  for (const auto& file : document["files"]) {
    if (!file["skip"].is_null()) {
      skipped[std::filesystem::path(file["path"].get<std::string>()).filename()] = file["skip"]["code"];
    }
  }
  // The map must match as a whole, so this also shows that the five real programs are not taken
  // for blank.
  EXPECT_EQ(skipped,
            (std::map<std::string, std::string>{
                {"doc.py", "BLANK"}, {"more_notes.py", "BLANK"}, {"notes.py", "BLANK"}, {"stub.py", "BLANK"}}));
  // In compact JSON the first name of a pair is followed directly by the key b. The text searched
  // for is also the end of more_notes.py, so one search covers both files.
  EXPECT_EQ(json.out.find("notes.py\",\"b\""), std::string::npos);
}

// One program and one blank file leave nothing to pair. The failure has status 1 and an empty
// standard output, so a reader of the output never gets a partial document.
TEST_F(CompareCommand, FewerThanTwoUsableFilesIsAnError) {
  write_file(dir_, "one/only.py", testing::kGraph);
  write_file(dir_, "one/blank.py", "\n");
  const auto run = compare({(dir_.path() / "one").string(), "--format", "json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("fewer than two usable files to compare (1 usable of 2 found)"), std::string::npos) << run.err;
  // A path that does not exist is a failed run with status 1, not a usage error with status 2: the
  // arguments themselves are well formed.
  EXPECT_EQ(compare({(dir_.path() / "absent").string()}).status, 1);
}

TEST_F(CompareCommand, OutputFileIsCreatedNewAndNeverReplaced) {
  const std::string folder = write_class();
  const std::string target = (dir_.path() / "ranked.csv").string();
  // No --format is given, so the .csv ending has to choose it. The header checked below shows that
  // it did.
  const auto first = compare({folder, "--output", target});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "");
  const std::string written = tessil::testing::read_file(target);
  EXPECT_EQ(written.rfind("kind,rank,similarity,", 0), 0u) << "the format follows the file's extension";

  // Asks for JSON on purpose: had the file been replaced, its content would differ from the CSV
  // kept in written.
  const auto again = compare({folder, "--format", "json", "--output", target});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos);
  EXPECT_EQ(tessil::testing::read_file(target), written);

  // "-" is standard output, never a file of that name.
  const auto dash = compare({folder, "--format", "csv", "--output", "-"});
  EXPECT_EQ(dash.status, 0);
  EXPECT_EQ(dash.out.rfind("kind,rank,similarity,", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists("-"));

  // The link's target does not exist. Opening the link to create a file would make elsewhere.json,
  // so the test checks both the status and that no such file appeared.
  std::filesystem::create_symlink(dir_.path() / "elsewhere.json", dir_.path() / "link.json");
  EXPECT_EQ(compare({folder, "--output", (dir_.path() / "link.json").string()}).status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "elsewhere.json"));

  // A folder that is missing, or is a file, is named before any work.
  for (const std::string& folder_name : {std::string("missing"), std::string("ranked.csv")}) {
    const std::string inside = (dir_.path() / folder_name / "out.json").string();
    const auto refused = compare({folder, "--output", inside});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(
        refused.err.find("cannot write '" + inside + "': no folder '" + (dir_.path() / folder_name).string() + "'"),
        std::string::npos)
        << refused.err;
    // The summary line holds the words searched for, so their absence shows that the refusal came
    // before the comparison.
    EXPECT_EQ(refused.err.find("files,"), std::string::npos) << "no summary: nothing was compared";
  }
}

// A stream that refuses every byte, as a full disk does.
class FullStream : public std::streambuf {
 protected:
  // Bytes reach a stream buffer one at a time through overflow or as a block through xsputn. Both
  // refuse, so the stream fails however the text is written, and deliver finds that after its
  // flush.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(CompareCommand, AFailedWriteIsAnError) {
  const std::string folder = write_class();
  FullStream full;
  std::ostream out(&full);
  std::ostringstream err;
  // The views point into folder and into string literals, which outlive the call. The command is
  // called directly here because the helper compare() offers no way to pass an output stream.
  const std::vector<std::string_view> args = {folder, "--format", "json"};
  EXPECT_EQ(run_compare_command(*state_, args, out, err), 1);
  EXPECT_NE(err.str().find("cannot write the output"), std::string::npos);
}

TEST_F(CompareCommand, ListingRulesChooseThePairs) {
  const std::string folder = write_class();
  write_file(dir_, "class/frank.py", testing::kTokenizer + "\n\nprint(evaluate('1 + 2'))\n");
  // One row is one run: its options, the number of pairs listed, the count at or above
  // --min-similarity, which is null when that option is absent, and the end of the summary line.
  struct Row {
    std::vector<std::string> options;
    std::size_t listed;
    nlohmann::json at_or_above_min_similarity;
    std::string summary_end;
  };
  // Fifteen pairs, seven sharing code: alice, bob and carol with each other
  // (carol an exact copy of alice), dave with frank, and a few lines of the
  // unrelated programs.
  const Row rows[] = {
      {{}, 7, nullptr, " listed\n"},                   // at least the 50 highest that share anything
      {{"--top", "2"}, 2, nullptr, " listed\n"},       // the 2 highest whatever their similarity
      {{"--min-similarity", "1"}, 2, 2, " listed\n"},  // the exact copy, and dave found whole within frank
      {{"--min-similarity", "0", "--top", "3"}, 3, 7, "3 listed (the highest 3 of 7 of similarity at least 0.0000)\n"},
      {{"--min-similarity=0", "--top=3"}, 3, 7, "3 listed (the highest 3 of 7 of similarity at least 0.0000)\n"},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.options));
    // The rows differ in listing options alone. The counts checked for every row, 6 * 5 / 2 = 15
    // pairs and 7 sharing code, must therefore not move with them.
    std::vector<std::string> args = {folder, "--format", "json"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const auto run = compare(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["pairs"].size(), row.listed);
    EXPECT_EQ(document["summary"]["pairs_at_or_above_min_similarity"], row.at_or_above_min_similarity);
    // The end of the summary names the limit only when --top has cut a list chosen by similarity.
    // Otherwise it closes with the bare count.
    EXPECT_TRUE(run.err.ends_with(row.summary_end)) << run.err;
    EXPECT_EQ(document["summary"]["pairs"], 15);
    EXPECT_EQ(document["summary"]["pairs_sharing_code"], 7);
    std::uint64_t histogram = 0;
    for (const auto& count : document["histogram"]["counts"]) histogram += count.get<std::uint64_t>();
    // The histogram covers the 8 pairs that share nothing as well as the 7 that do, however few
    // are listed.
    EXPECT_EQ(histogram, 15u);
    // Ranked by similarity descending, then by shared fingerprints, ties by path.
    for (std::size_t i = 1; i < document["pairs"].size(); ++i) {
      const auto& before = document["pairs"][i - 1];
      const auto& after = document["pairs"][i];
      // The two numbers are negated, so that ascending order of the tuple means descending
      // similarity and shared fingerprints, while paths stay ascending. For example, 0.9 before
      // 0.4 gives -0.9 < -0.4.
      const auto key = [](const nlohmann::json& pair) {
        return std::tuple(-pair["similarity"].get<double>(), -pair["shared_fingerprints"].get<int>(),
                          pair["a"].get<std::string>(), pair["b"].get<std::string>());
      };
      // Strictly less, so two neighbours may not tie on the whole key. The paths settle what the
      // numbers leave open, which gives the list one possible order.
      EXPECT_LT(key(before), key(after));
    }
  }
}

TEST_F(CompareCommand, GroupsJoinSubmissionsAboveTheThreshold) {
  const std::string folder = write_class();
  const auto run = compare({folder, "--format", "json", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto document = nlohmann::json::parse(run.out);
  // Dave and erin are not similar to another submission and form no group, not even one of a
  // single member.
  ASSERT_EQ(document["groups"].size(), 1u) << document["groups"].dump();
  const auto& group = document["groups"][0];
  EXPECT_EQ(group["submissions"],
            nlohmann::json::array({folder + "/alice.py", folder + "/bob.py", folder + "/carol.py"}));
  // The group accounts for each pair at or above the threshold, so no such pair lies outside it.
  EXPECT_EQ(group["pairs"], document["summary"]["pairs_at_or_above_threshold"]);
}

// With --by-folder the folder is the submission. Ann's second file has no counterpart in ben, yet
// the pair must rank by her main.py, the file that does.
TEST_F(CompareCommand, ByFolderScoresSubmissionsByTheirBestFilePair) {
  write_file(dir_, "subs/ann/main.py", testing::kInventory);
  write_file(dir_, "subs/ann/util.py", testing::kGraph);
  write_file(dir_, "subs/ben/solution.py", testing::renamed_reordered_inventory());
  write_file(dir_, "subs/cat/work.py", testing::kTokenizer);
  const std::string folder = (dir_.path() / "subs").string();
  const auto run = compare({folder, "--by-folder", "--format", "json", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto document = nlohmann::json::parse(run.out);
  EXPECT_EQ(document["summary"]["submissions"], 3);
  EXPECT_EQ(document["summary"]["pairs"], 3);
  ASSERT_FALSE(document["pairs"].empty());
  const auto& best = document["pairs"][0];
  EXPECT_EQ(best["a"], folder + "/ann");
  EXPECT_EQ(best["b"], folder + "/ben");
  // file_a is an index into the document's files, so the path behind a score is looked up there.
  EXPECT_EQ(document["files"][best["file_a"].get<int>()]["path"], folder + "/ann/main.py");
  // Ann's two files against ben's one make two file pairs. The first is the best and lends its
  // score to the pair of folders.
  ASSERT_EQ(best["file_pairs"].size(), 2u);
  EXPECT_EQ(best["file_pairs"][0]["model_score"], best["model_score"]);
  EXPECT_GT(best["file_pairs"][0]["similarity"], best["file_pairs"][1]["similarity"]);
}

TEST_F(CompareCommand, ByFolderListsTheFoldersWithNoUsableFileInEveryFormat) {
  write_file(dir_, "subs/ann/main.py", testing::kInventory);
  write_file(dir_, "subs/ben/solution.py", testing::kGraph);
  write_file(dir_, "subs/dan/notes.txt", "handed in as text\n");  // nothing to compare
  write_file(dir_, "subs/eve/blank.py", "\n");                    // a file, but blank
  const std::string folder = (dir_.path() / "subs").string();
  const auto json = compare({folder, "--by-folder", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["summary"]["submissions"], 2);
  // Dan has no Python file and eve has one without code. Both are listed here and left out of the
  // count of submissions, so that nobody's folder disappears without a trace.
  EXPECT_EQ(document["summary"]["empty_submissions"], nlohmann::json::array({folder + "/dan", folder + "/eve"}));
  // The count of empty folders stands beside that of the submissions and is not part of it: 2 and
  // 2 for the four folders.
  EXPECT_NE(json.err.find("; 2 submissions (2 more with no usable file);"), std::string::npos) << json.err;
  const auto csv = compare({folder, "--by-folder", "--format", "csv"});
  EXPECT_NE(csv.out.find("\nempty,,,,,,,,,,,," + folder + "/dan,,,,,no usable file"), std::string::npos) << csv.out;
  const auto table = compare({folder, "--by-folder", "--format", "table"});
  EXPECT_NE(table.out.find("\nno usable file in " + folder + "/eve\n"), std::string::npos) << table.out;
}

TEST_F(CompareCommand, ByFolderShowsTheBestFilePairsOfLargeFoldersWhateverTheJobs) {
  const std::string variants[] = {testing::kInventory, testing::renamed_reordered_inventory(), testing::kTokenizer,
                                  testing::kGraph, testing::kTokenizer + "\n\nprint(evaluate('1 + 2'))\n"};
  for (const std::string owner : {"ann", "ben"}) {
    for (std::size_t i = 0; i < std::size(variants); ++i) {
      // Both owner names have three letters, so both folders get the same rotation: part0 takes
      // variants[3], the graph program, and part2 takes variants[0]. Each part thus has an exact
      // copy in the other folder, along with many weaker pairs to rank.
      write_file(dir_, "subs/" + owner + "/part" + std::to_string(i) + ".py", variants[(i + owner.size()) % 5]);
    }
  }
  write_file(dir_, "subs/cat/work.py", testing::kGraph);
  const std::string folder = (dir_.path() / "subs").string();
  const auto run = compare({folder, "--by-folder", "--format", "json", "--quiet", "--jobs", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string jobs : {"2", "5"}) {
    const auto many = compare({folder, "--by-folder", "--format", "json", "--quiet", "--jobs", jobs});
    auto one_document = nlohmann::json::parse(run.out);
    auto many_document = nlohmann::json::parse(many.out);
    // The recorded arguments contain the --jobs value and are the one part allowed to differ.
    one_document.erase("command_line");
    many_document.erase("command_line");
    EXPECT_TRUE(one_document == many_document) << "--jobs " << jobs;
  }

  // The 25 file pairs of ann and ben: the 20 best shown, best first, each
  // with the model's bits for its two files.
  const auto document = nlohmann::json::parse(run.out);
  const Engine& engine = *state_->engine();
  for (const auto& pair : document["pairs"]) {
    if (pair["a"] != folder + "/ann" || pair["b"] != folder + "/ben") continue;
    const auto& shown = pair["file_pairs"];
    // Five files on each side give 25 file pairs, so this meets the limit of 20 and shows that the
    // rest are cut.
    ASSERT_EQ(shown.size(), 20u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // Turns the file index on one side of the i-th file pair into a path that can be read again.
      const auto path_of = [&](const char* side) {
        return document["files"][shown[i][side].get<int>()]["path"].get<std::string>();
      };
      // Encodes both files anew and scores them with the engine directly, so the expected number
      // does not come from the code path under test.
      const auto a = engine.encode(tessil::testing::read_file(path_of("file_a")));
      const auto b = engine.encode(tessil::testing::read_file(path_of("file_b")));
      ASSERT_TRUE(a && b);
      EXPECT_EQ(shown[i]["model_score"].get<double>(), engine.score(*a, *b)->score) << i;
      // The first entry has no predecessor to be ordered against, but its score has been checked
      // above.
      if (i == 0) continue;
      const auto key = [](const nlohmann::json& files) {
        // Ties in similarity and shared fingerprints fall back to the file indices. Without such a
        // last key the order of equal pairs could depend on which thread finished first.
        return std::tuple(-files["similarity"].get<double>(), -files["shared_fingerprints"].get<int>(),
                          files["file_a"].get<int>(), files["file_b"].get<int>());
      };
      EXPECT_LT(key(shown[i - 1]), key(shown[i])) << i;
    }
    // The pair of folders takes its score and its files from the first entry, the best file pair.
    EXPECT_EQ(pair["model_score"], shown[0]["model_score"]);
    EXPECT_EQ(pair["file_a"], shown[0]["file_a"]);
    return;
  }
  ADD_FAILURE() << "the pair of ann and ben is listed";
}

TEST_F(CompareCommand, StarterCodeIsTakenOutOfTheVerdictAndNeverASubmission) {
  const std::string folder = write_class();
  // The starter file lies inside the compared folder and is also named by --base, so it has to be
  // recognised there and kept out of the submissions.
  const std::string starter = write_file(dir_, "class/starter.py", testing::kGraph).string();
  write_file(dir_, "class/gina.py", testing::kGraph + "\n\n" + testing::kTokenizer);
  const auto run = compare({folder, "--base", starter, "--format", "json", "--top", "100", "--quiet"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto document = nlohmann::json::parse(run.out);
  // Alice, bob, carol, dave, erin and gina; with starter.py counted there would be seven.
  EXPECT_EQ(document["summary"]["submissions"], 6) << "starter.py is no submission";
  ASSERT_EQ(document["base_files"].size(), 1u);
  EXPECT_EQ(document["base_files"][0]["path"], starter);
  bool dave_and_gina = false;
  for (const auto& pair : document["pairs"]) {
    // erin is the starter code itself: she shares nothing else with gina,
    // so their similarity is 0 and they are not listed.
    EXPECT_FALSE(pair["a"] == folder + "/erin.py" && pair["b"] == folder + "/gina.py");
    if (pair["a"] != folder + "/dave.py" || pair["b"] != folder + "/gina.py") continue;
    dave_and_gina = true;
    EXPECT_EQ(pair["evidence"]["coverage_a"], 1.0) << "all of dave is in gina's own code";
    EXPECT_EQ(pair["class"], "Similar");
    EXPECT_EQ(pair["evidence"]["starter_b"].size(), 1u);
    // Half of gina's file is the starter program, yet her coverage is 1.0. Starter code is taken
    // out of the whole as well as out of the shared part, so handed-out code cannot dilute a copy.
    EXPECT_EQ(pair["evidence"]["coverage_b"], 1.0);
  }
  EXPECT_TRUE(dave_and_gina);

  // Without --base the handed-out code is what erin and gina share.
  const auto plain = nlohmann::json::parse(compare({folder, "--format", "json", "--quiet"}).out);
  // The plain run gains the pairs that share nothing but the graph program. starter.py is also an
  // ordinary submission there and adds pairs of its own.
  EXPECT_GT(plain["summary"]["pairs_sharing_code"].get<int>(), document["summary"]["pairs_sharing_code"].get<int>());
  bool shared_starter = false;
  for (const auto& pair : plain["pairs"]) {
    shared_starter = shared_starter || (pair["a"] == folder + "/erin.py" && pair["b"] == folder + "/gina.py");
  }
  EXPECT_TRUE(shared_starter);
}

TEST_F(CompareCommand, UsageErrors) {
  // The cases cover no path at all, values that are unknown, out of range or not numbers, an
  // unknown option, and an option whose value is missing. No file named x is needed, because
  // parsing fails before a path is opened.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{},
                                                                                    {"--format", "xml", "x"},
                                                                                    {"--top", "0", "x"},
                                                                                    {"--top", "many", "x"},
                                                                                    {"--min-similarity", "high", "x"},
                                                                                    {"--task-forced", "2", "x"},
                                                                                    {"--jobs", "0", "x"},
                                                                                    {"--unknown", "x"},
                                                                                    {"x", "--output"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(compare(args).status, 2);
  }
  // --help ends the run early just as a usage error does, but with status 0.
  EXPECT_EQ(compare({"--help"}).status, 0);
}

}  // namespace
}  // namespace tessil::cli

namespace tessil::cli {
namespace {

TEST(CompareFormat, TheOutputExtensionChoosesItInAnyCase) {
  // The ending is compared without regard to case. An unknown ending falls back to the table, and
  // so does the bare name HTML, which has no dot and hence no extension.
  const std::vector<std::pair<std::string, OutputFormat>> cases = {
      {"r.json", OutputFormat::Json}, {"r.JSON", OutputFormat::Json}, {"r.csv", OutputFormat::Csv},
      {"r.Csv", OutputFormat::Csv},   {"r.html", OutputFormat::Html}, {"r.HTML", OutputFormat::Html},
      {"r.HtM", OutputFormat::Html},  {"r.txt", OutputFormat::Table}, {"HTML", OutputFormat::Table},
  };
  for (const auto& [output, format] : cases) {
    SCOPED_TRACE(output);
    CompareOptions options;
    options.output = output;
    // The second argument says whether standard output is a terminal. It is false here, so the
    // choice of Table for r.txt comes from the output path and not from a terminal.
    EXPECT_EQ(chosen_format(options, false), format);
  }
}

}  // namespace
}  // namespace tessil::cli
