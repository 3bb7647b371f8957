// `tessil compare` on submissions as course platforms export them: one
// archive of the class with a folder or a nested archive per student,
// notebooks beside scripts, legacy encodings, the list of who handed in
// what, and hostile archives. Every file is compared or listed with why.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "cli/testing/archive_fixtures.h"
#include "cli/testing/compare_fixtures.h"

namespace tessil::cli {
namespace {

using testing::ArchiveFormat;
using testing::FixtureMember;
using testing::make_archive;
using testing::write_file;

// A notebook of the program, split over two code cells, with IPython lines.
std::string notebook_of(const std::string& code) {
  const std::size_t split = code.find("\n\n\n", code.size() / 2);
  const nlohmann::json cells = nlohmann::json::array(
      {{{"cell_type", "markdown"}, {"metadata", nlohmann::json::object()}, {"source", "# Homework 3\n"}},
       {{"cell_type", "code"},
        {"metadata", nlohmann::json::object()},
        {"outputs", nlohmann::json::array()},
        {"execution_count", 1},
        {"source", "%matplotlib inline\n!pip install numpy\n" + code.substr(0, split + 1)}},
       {{"cell_type", "code"},
        {"metadata", nlohmann::json::object()},
        {"outputs", nlohmann::json::array()},
        {"execution_count", 2},
        {"source", code.substr(split + 1)}}});
  return nlohmann::json{
      {"nbformat", 4}, {"nbformat_minor", 5}, {"metadata", nlohmann::json::object()}, {"cells", cells}}
      .dump();
}

// The inventory with a Windows-1252 comment: “smart quotes” and an é.
std::string windows_1252(const std::string& code) { return "# \x93r\xE9sum\xE9\x94 of the stock\n" + code; }

class ArchiveCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = testing::shipped_studio();
    ASSERT_TRUE(state_->engine().has_value()) << "the shipped model under TESSIL_SOURCE_DIR";
    ::setenv("SOURCE_DATE_EPOCH", "1798675200", 1);
  }

  testing::CliRun compare(std::vector<std::string> args) { return testing::run_compare(*state_, args); }

  nlohmann::json document(std::vector<std::string> args) {
    args.insert(args.end(), {"--format", "json", "--quiet"});
    const auto run = compare(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? nlohmann::json::parse(run.out) : nlohmann::json();
  }

  // The class as a platform exports it: a folder or a nested archive per
  // student, and members no comparison may take.
  std::string write_export() {
    const std::string bob = make_archive(ArchiveFormat::Zip, {{"solution.py", testing::renamed_reordered_inventory()}});
    const std::string members =
        make_archive(ArchiveFormat::TarGz, {{"alice/", "", AE_IFDIR},
                                            {"alice/solution.py", testing::kInventory},
                                            {"bob.zip", bob},
                                            {"carol/homework.ipynb", notebook_of(testing::kInventory)},
                                            {"dave/solution.py", windows_1252(testing::kInventory)},
                                            {"erin/README.md", "nothing here\n"},
                                            {"frank/graph.py", testing::kGraph},
                                            {"frank/../../escape.py", "x = 1\n"},
                                            {"frank/link.py", "", AE_IFLNK, "/etc/passwd"},
                                            {"__MACOSX/alice/._solution.py", std::string("\0\5", 2)}});
    return write_file(dir_, "export/class.tar.gz", members).string();
  }

  std::shared_ptr<app::StudioState> state_;
  tessil::testing::ScratchDirectory dir_;
};

TEST_F(ArchiveCompare, AClassExportIsComparedWithEveryFileAccountedFor) {
  const std::string archive = write_export();
  write_file(dir_, "export/info.csv",
             "path,name,submitted,labels\n"
             "alice,Alice Archer,2026-10-04 09:00,section A\n"
             "bob.zip,Bob Baker,2026-10-04T08:30:00Z,section B\n"
             "carol,Carol Cole,2026-10-04 11:15,late\n"
             "zed,Zed Zimmer,2026-10-04 12:00,\n");
  const auto json = document({"--by-folder", archive, "--info", (dir_.path() / "export/info.csv").string()});
  ASSERT_FALSE(json.is_null());

  std::map<std::string, std::string> files;  // member -> skip code, or "" when compared
  for (const auto& file : json["files"]) {
    const std::string path = file["path"];
    files[path.substr(archive.size())] = file["skip"].is_null() ? "" : file["skip"]["code"].get<std::string>();
  }
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"!/alice/solution.py", ""},
                                                       {"!/bob.zip!/solution.py", ""},
                                                       {"!/carol/homework.ipynb", ""},
                                                       {"!/dave/solution.py", ""},
                                                       {"!/frank/graph.py", ""},
                                                       {"!/frank/../../escape.py", "UNSAFE_NAME"},
                                                       {"!/frank/link.py", "LINK_MEMBER"}}));
  std::vector<std::string> submissions;
  for (const auto& submission : json["submissions"]) submissions.push_back(submission["name"]);
  EXPECT_EQ(submissions, (std::vector<std::string>{archive + "!/alice", archive + "!/bob.zip", archive + "!/carol",
                                                   archive + "!/dave", archive + "!/frank"}));
  EXPECT_EQ(json["summary"]["empty_submissions"], nlohmann::json::array({archive + "!/erin"}));

  // The four versions of the inventory pair up, whatever they arrived as.
  std::set<std::pair<std::string, std::string>> similar;
  for (const auto& pair : json["pairs"]) {
    if (pair["class"] != "Similar") continue;
    similar.insert(
        {pair["a"].get<std::string>().substr(archive.size()), pair["b"].get<std::string>().substr(archive.size())});
  }
  EXPECT_EQ(similar, (std::set<std::pair<std::string, std::string>>{{"!/alice", "!/bob.zip"},
                                                                    {"!/alice", "!/carol"},
                                                                    {"!/alice", "!/dave"},
                                                                    {"!/bob.zip", "!/carol"},
                                                                    {"!/bob.zip", "!/dave"},
                                                                    {"!/carol", "!/dave"}}));

  for (const auto& file : json["files"]) {
    const std::string path = file["path"];
    SCOPED_TRACE(path);
    EXPECT_EQ(file["decoded_from"],
              path.ends_with("dave/solution.py") ? nlohmann::json("windows-1252") : nlohmann::json());
    if (path.ends_with(".ipynb")) {
      // Cell 1 is markdown; the IPython lines of cell 2 keep their places, blank.
      const std::string& code = testing::kInventory;
      const auto first_part = std::count(code.begin(), code.begin() + code.find("\n\n\n", code.size() / 2) + 1, '\n');
      EXPECT_EQ(file["cells"][0], (nlohmann::json{{"cell", 2}, {"first_line", 1}, {"lines", 2 + first_part}}));
      EXPECT_EQ(file["cells"][1]["cell"], 3);
    } else {
      EXPECT_TRUE(file["cells"].is_null());
    }
  }

  // Who and when: names, labels, who was first, and what matched nothing.
  EXPECT_EQ(json["submissions"][0]["display_name"], "Alice Archer");
  EXPECT_EQ(json["submissions"][0]["labels"], nlohmann::json::array({"section A"}));
  EXPECT_TRUE(json["submissions"][3]["display_name"].is_null());
  std::map<std::string, nlohmann::json> first;  // b of each pair with alice -> who was first
  for (const auto& pair : json["pairs"]) {
    if (pair["a"] == archive + "!/alice") first[pair["b"].get<std::string>().substr(archive.size())] = pair["first"];
  }
  EXPECT_EQ(first["!/bob.zip"], "b");
  EXPECT_EQ(first["!/carol"], "a");
  EXPECT_TRUE(first["!/dave"].is_null());
  EXPECT_EQ(json["info"]["unmatched_rows"], (nlohmann::json::array({{{"line", 5}, {"path", "zed"}}})));
  EXPECT_EQ(json["info"]["submissions_without_row"], nlohmann::json::array({archive + "!/dave", archive + "!/frank"}));
  EXPECT_EQ(json["warnings"], (nlohmann::json::array({"--info: 1 row names no submission: line 5 'zed'",
                                                      "--info: 2 submissions have no row: '" + archive + "!/dave', '" +
                                                          archive + "!/frank'"})));

  // The table names the students and marks where a notebook's or a decoded file's fragment sits.
  const auto table = compare(
      {"--by-folder", archive, "--info", (dir_.path() / "export/info.csv").string(), "--format", "table", "--quiet"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("Alice Archer (" + archive + "!/alice)"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("carol/homework.ipynb cell 2, lines "), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("dave/solution.py (decoded from windows-1252)"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("skipped " + archive + "!/frank/link.py: LINK_MEMBER, "), std::string::npos);
  EXPECT_NE(table.out.find("decoded " + archive + "!/dave/solution.py from windows-1252"), std::string::npos);
  const auto csv = compare({"--by-folder", archive, "--format", "csv", "--quiet"});
  EXPECT_NE(csv.out.find("\ndecoded,,,,,,,,,,,," + archive + "!/dave/solution.py,,,,,,,,,windows-1252,"),
            std::string::npos)
      << csv.out;
}

TEST_F(ArchiveCompare, AnArchiveScoresAsTheSameFilesInAFolder) {
  const std::vector<std::pair<std::string, std::string>> sources{{"alice.py", testing::kInventory},
                                                                 {"bob.py", testing::renamed_reordered_inventory()},
                                                                 {"carol.py", testing::kTokenizer},
                                                                 {"dave.py", testing::kGraph},
                                                                 {"erin.py", testing::kInventory}};
  std::vector<FixtureMember> members;
  for (const auto& [name, text] : sources) {
    write_file(dir_, "folder/" + name, text);
    members.push_back({name, text});
  }
  const std::string archive = write_file(dir_, "class.zip", make_archive(ArchiveFormat::Zip, members)).string();
  const std::string folder = (dir_.path() / "folder").string();
  const auto in_folder = document({folder, "--top", "10"});
  const auto in_archive = document({archive, "--top", "10"});
  ASSERT_EQ(in_folder["pairs"].size(), in_archive["pairs"].size());
  for (std::size_t i = 0; i < in_folder["pairs"].size(); ++i) {
    const auto& f = in_folder["pairs"][i];
    const auto& a = in_archive["pairs"][i];
    EXPECT_EQ(f["a"].get<std::string>().substr(folder.size()), a["a"].get<std::string>().substr(archive.size() + 1));
    EXPECT_EQ(f["b"].get<std::string>().substr(folder.size()), a["b"].get<std::string>().substr(archive.size() + 1));
    for (const char* key : {"similarity", "model_score", "model_logit", "shared_fingerprints", "evidence"}) {
      EXPECT_EQ(f[key], a[key]) << key;
    }
  }
}

TEST_F(ArchiveCompare, AClassOneLevelTooHighIsNamedOneLevelDown) {
  std::vector<FixtureMember> members;
  for (const char* who : {"alice", "bob", "carol"}) {
    members.push_back({std::string("class/") + who + "/solution.py", testing::kInventory});
  }
  const std::string archive = write_file(dir_, "class.zip", make_archive(ArchiveFormat::Zip, members)).string();
  const auto refused = compare({"--by-folder", archive});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--by-folder found a single submission, '" + archive +
                             "!/class'; if it holds the class, its subfolders are the submissions: tessil compare "
                             "--by-folder '" +
                             archive + "!/class'"),
            std::string::npos)
      << refused.err;
  const auto json = document({"--by-folder", archive + "!/class"});
  ASSERT_EQ(json["submissions"].size(), 3u);
  EXPECT_EQ(json["submissions"][0]["name"], archive + "!/class/alice");
  EXPECT_EQ(compare({"--by-folder", archive + "!/nothere"}).err,
            "tessil compare: cannot use '" + archive + "!/nothere': no folder 'nothere' in the archive\n");

  // One submission holding most of the files.
  for (const char* name : {"a.py", "b.py", "c.py", "d.py"})
    write_file(dir_, std::string("subs/big/") + name, testing::kGraph);
  write_file(dir_, "subs/small/a.py", testing::kTokenizer);
  const auto warned = compare({"--by-folder", (dir_.path() / "subs").string(), "--format", "json"});
  ASSERT_EQ(warned.status, 0) << warned.err;
  const std::string big = (dir_.path() / "subs/big").string();
  EXPECT_NE(warned.err.find("tessil compare: warning: '" + big +
                            "' holds 4 of the 5 files compared; if its "
                            "subfolders are submissions: tessil compare --by-folder '" +
                            big + "'"),
            std::string::npos)
      << warned.err;
  EXPECT_EQ(nlohmann::json::parse(warned.out)["warnings"].size(), 1u);
}

TEST_F(ArchiveCompare, HostileAndMistakenInputsAreListedWithTheirReasons) {
  write_file(dir_, "subs/a.py", testing::kInventory);
  write_file(dir_, "subs/b.py", testing::kGraph);
  write_file(dir_, "subs/bomb.zip", make_archive(ArchiveFormat::Zip, {{"x.py", std::string(64 << 20, ' ')}}));
  write_file(dir_, "subs/fake.zip", "PK not an archive at all");
  write_file(dir_, "subs/old.ipynb", R"({"nbformat": 3, "worksheets": [], "cells": []})");
  write_file(dir_, "subs/broken.ipynb", R"({"nbformat": 4, "cells": [)");
  write_file(dir_, "subs/data.json", R"({"answer": 42})");
  write_file(dir_, "subs/tool.bin",
             std::string("\x7F"
                         "ELF\0\0",
                         6));
  write_file(dir_, "subs/declared.py", "# -*- coding: klingon -*-\nx = 1\n");
  const std::string folder = (dir_.path() / "subs").string();
  const auto json =
      document({folder, "--include", "*.py", "--include", "*.ipynb", "--include", "*.json", "--include", "*.bin"});
  std::map<std::string, std::string> skipped;
  for (const auto& file : json["files"]) {
    if (file["skip"].is_null()) continue;
    skipped[file["path"].get<std::string>().substr(folder.size() + 1)] =
        file["skip"]["code"].get<std::string>() + ": " + file["skip"]["message"].get<std::string>();
  }
  EXPECT_EQ(skipped, (std::map<std::string, std::string>{
                         {"bomb.zip",
                          "ARCHIVE_REFUSED: refused: the archive unpacks to more than 100 times its size, as an "
                          "archive bomb does"},
                         {"broken.ipynb", "BAD_NOTEBOOK: a notebook that is not valid JSON"},
                         {"data.json", "NOT_PYTHON: JSON, not Python"},
                         {"declared.py", "UNDECODABLE: declares the encoding 'klingon', which is not known here"},
                         {"fake.zip", "UNREADABLE_ARCHIVE: cannot be read as an archive: Unrecognized archive format"},
                         {"old.ipynb", "BAD_NOTEBOOK: not a notebook of format 4 (nbformat 3)"},
                         {"tool.bin", "NOT_PYTHON: a binary file (it holds NUL bytes), not Python"}}));
  // A run left with nothing to compare says why.
  const std::string bomb = (dir_.path() / "subs/bomb.zip").string();
  EXPECT_EQ(compare({bomb}).err,
            "tessil compare: fewer than two usable files to compare (0 usable of 1 found); "
            "skipped: '" +
                bomb +
                "' ARCHIVE_REFUSED (refused: the archive unpacks to more "
                "than 100 times its size, as an archive bomb does)\n");
  // Nothing was unpacked beside the archives.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) ++entries;
  EXPECT_EQ(entries, 10u);
}

}  // namespace
}  // namespace tessil::cli
