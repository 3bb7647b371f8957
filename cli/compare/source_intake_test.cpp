// Reading the files a walk found: a file or folder swapped for a link to the
// outside after the walk is refused, and no byte of an outside file reaches
// an output while a swapper races real runs.
#include "cli/compare/source_intake.h"
#include "cli/intake/text_decoding.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/testing/compare_fixtures.h"
#include "engine/hex.h"

namespace tessil::cli {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// What a swapped-in file holds: valid Python that would be compared if read.
const std::string kOutsideText = "outside_marker_7f3a = 'root:x:0:0'\nprint(outside_marker_7f3a)\n";

const FoundFile& file_named(const std::vector<FoundFile>& files, const std::string& path) {
  const auto it = std::find_if(files.begin(), files.end(), [&](const FoundFile& f) { return f.path == path; });
  EXPECT_NE(it, files.end()) << path;
  return *it;
}

TEST(SourceIntake, AFileOrFolderSwappedForALinkAfterTheWalkIsSkipped) {
  tessil::testing::ScratchDirectory dir;
  write_file(dir, "t/a.py", testing::kInventory);
  write_file(dir, "t/sub/b.py", testing::kGraph);
  write_file(dir, "t/c.py", testing::kTokenizer);
  write_file(dir, "t/real.py", testing::kTokenizer);
  fs::create_symlink(dir.path() / "t/real.py", dir.path() / "t/d.py");
  write_file(dir, "outside/b.py", kOutsideText);
  const fs::path outside = write_file(dir, "outside.py", kOutsideText);
  const std::string root = (dir.path() / "t").string();
  const auto found = find_source_files({.paths = {root}, .include = {"*.py"}, .by_folder = false});
  ASSERT_TRUE(found.has_value());

  fs::rename(root + "/a.py", dir.path() / "a.kept");
  fs::create_symlink(outside, root + "/a.py");
  fs::rename(root + "/sub", dir.path() / "sub.kept");
  fs::create_directory_symlink(dir.path() / "outside", root + "/sub");
  fs::rename(root + "/c.py", dir.path() / "c.kept");
  fs::copy_file(outside, root + "/c.py");
  fs::remove(root + "/d.py");
  fs::create_symlink(outside, root + "/d.py");

  for (const std::string name : {"/a.py", "/sub/b.py", "/c.py", "/d.py"}) {
    SCOPED_TRACE(name);
    const auto text = read_comparable_source(file_named(*found, root + name), kDefaultFallbackEncoding);
    ASSERT_FALSE(text.has_value()) << text->text;
    EXPECT_EQ(text.error(), (Skip{SkipCode::Unreadable, "replaced by another file after the folder was walked"}));
  }
  EXPECT_TRUE(read_comparable_source(file_named(*found, root + "/real.py"), kDefaultFallbackEncoding).has_value());
}

// A swapper thread turns the folder's files and a subfolder into links to
// the outside and back as fast as it can, while `tessil compare` runs again
// and again: no output may hold the outside file's text or digest.
// bench/hardening/swap_race.py runs the same race 1,000 times on the program.
TEST(SourceIntake, NoByteFromOutsideReachesAnOutputWhileLinksAreSwappedIn) {
  const auto state = testing::shipped_studio();
  ASSERT_TRUE(state->engine().has_value());
  tessil::testing::ScratchDirectory dir;
  // Enough files that the walk is well over before the last read.
  std::vector<std::string> names;
  const std::vector<std::string> texts = {testing::kInventory, testing::renamed_reordered_inventory(),
                                          testing::kTokenizer, testing::kGraph};
  for (std::size_t i = 0; i < 48; ++i) {
    names.push_back((i % 8 == 7 ? "sub/f" : "f") + std::to_string(i) + ".py");
    write_file(dir, "t/" + names.back(), texts[i % texts.size()] + "\nrun_" + std::to_string(i) + " = 1\n");
  }
  for (const std::string& name : names) {
    if (name.starts_with("sub/")) write_file(dir, "outside/" + name.substr(4), kOutsideText);
  }
  const fs::path outside = write_file(dir, "outside.py", kOutsideText);
  const std::string root = (dir.path() / "t").string();
  const std::string outside_digest = to_hex(sha256(kOutsideText));

  // Stopped and joined on every way out of the test, failed assertions too.
  std::jthread swapper([&](const std::stop_token& stop) {
    // Each swap is a rename, so the path always names something: the kept
    // hard link brings the original back.
    const fs::path link = dir.path() / "swap.link";
    const fs::path kept = dir.path() / "swap.kept";
    // Each state is held for a while, about as long as a run's steps take,
    // so that a walk and a read see different ones.
    const auto pause = [](std::size_t round) {
      std::this_thread::sleep_for(std::chrono::microseconds(round * 397 % 500));
    };
    for (std::size_t round = 0; !stop.stop_requested(); ++round) {
      const bool folder = round % 8 == 7;
      const fs::path victim = fs::path(root) / (folder ? "sub" : names[round * 5 % names.size()]);
      std::error_code ec;
      if (folder) {
        fs::create_directory_symlink(dir.path() / "outside", link, ec);
        fs::rename(victim, kept, ec);
        fs::rename(link, victim, ec);
        pause(round);
        fs::remove(victim, ec);
        fs::rename(kept, victim, ec);
        pause(round + 1);
      } else {
        fs::create_symlink(outside, link, ec);
        fs::create_hard_link(victim, kept, ec);
        fs::rename(link, victim, ec);
        pause(round);
        fs::rename(kept, victim, ec);
        pause(round + 1);
      }
    }
  });
  std::size_t completed = 0;
  for (int run = 0; run < 30; ++run) {
    const char* format = run % 2 == 0 ? "json" : "html";
    const auto result = testing::run_compare(*state, {root, "--format", format, "--jobs", "2"});
    if (result.status == 0) ++completed;
    for (const std::string* output : {&result.out, &result.err}) {
      ASSERT_EQ(output->find("outside_marker_7f3a"), std::string::npos) << "run " << run;
      ASSERT_EQ(output->find(outside_digest), std::string::npos) << "run " << run;
    }
  }
  EXPECT_GT(completed, 0u);
}

}  // namespace
}  // namespace tessil::cli
