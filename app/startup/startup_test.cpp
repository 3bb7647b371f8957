/*
 * Runs start-up on model files written into scratch directories, damages the files or the
 * expectations, and compares the error kept in the engine slot. Tests of single checks call
 * load_engine_slot, while those that need the commands' answers build the whole state with
 * start_up. The last two tests work without the fixture: one loads the build tree's resources,
 * found from the test program's own path, and the other checks how that kind of path is derived.
 */
#include "app/startup/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <thread>

#include "app/commands/analysis_commands.h"
#include "app/commands/file_commands.h"
#include "app/startup/resource_dir.h"
#include "app/testing/child_process.h"
#include "app/testing/studio_fixture.h"
#include "engine/hex.h"

namespace tessil::app {
namespace {

using testing::ModelResources;
using testing::write_resources;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so files damaged by one test do not reach
// the next.
class StartUpTest : public ::testing::Test {
 protected:
  // Lets a test change what is expected while the files on disk stay correct.
  EngineSlot start(const DeploymentExpectations& expected) { return load_engine_slot(dir_.path(), expected); }
  EngineSlot start() { return start(resources_->expectations); }

  tessil::testing::ScratchDirectory dir_;
  // Members are initialized in declaration order, so dir_ must stay declared above this one, which
  // writes into its path.
  std::unique_ptr<ModelResources> resources_ = write_resources(dir_.path());
};

StudioError error_of(StudioFailure failure) { return StudioError::of(failure); }

TEST_F(StartUpTest, LoadsMatchingFilesAndDescribesThem) {
  const auto state = start_up(dir_.path(), resources_->expectations);
  ASSERT_TRUE(state->engine().has_value());
  const auto descriptor = engine_info(*state);
  // Stops the test on failure, because the lines below dereference the descriptor.
  ASSERT_TRUE(descriptor.has_value());
  EXPECT_EQ(descriptor->artifact_sha256, resources_->digest_hex);
  EXPECT_EQ(descriptor->vocabulary_digest, to_hex(resources_->files.vocabulary_digest));
  EXPECT_EQ(descriptor->resources, resources_->expectations.sizes);
  EXPECT_EQ(descriptor->threshold, 0.5);
}

TEST_F(StartUpTest, AcceptsALinkToACorrectFile) {
  const fs::path real = dir_.path() / "elsewhere.bin";
  // The move frees the name first, since a link cannot be created over an existing file.
  fs::rename(resources_->models_dir / "E10.bin", real);
  fs::create_symlink(real, resources_->models_dir / "E10.bin");
  EXPECT_TRUE(start().has_value());
}

TEST_F(StartUpTest, ResourceFaultsInCheckOrder) {
  struct Row {
    const char* label;
    std::function<void(const fs::path& models)> damage;
    StudioFailure expected;
  };
  const auto replace_with_directory = [](const fs::path& file) {
    fs::remove(file);
    fs::create_directory(file);
  };
  const auto resize = [](const fs::path& file, std::intmax_t delta) {
    // The sum is done in signed arithmetic so that a delta of -1 works: 100 bytes become 99.
    // Growing a file appends zero bytes.
    fs::resize_file(file, static_cast<std::uintmax_t>(static_cast<std::intmax_t>(fs::file_size(file)) + delta));
  };
  const Row kRows[] = {
      {"directory named E10.bin", [&](const fs::path& m) { replace_with_directory(m / "E10.bin"); },
       StudioFailure::ResourceSize},
      {"dangling link",
       [](const fs::path& m) {
         fs::remove(m / "E10.bin");
         // The target is never created, so opening through the link fails as it would for an
         // absent file.
         fs::create_symlink(m / "gone.bin", m / "E10.bin");
       },
       StudioFailure::ResourceMissing},
      {"artifact absent", [](const fs::path& m) { fs::remove(m / "E10.bin"); }, StudioFailure::ResourceMissing},
      {"artifact one byte long, vocabulary never examined",
       [&](const fs::path& m) {
         resize(m / "E10.bin", 1);
         // Makes the order visible: were the vocabulary examined first, the answer would be
         // ResourceMissing instead of ResourceSize.
         fs::remove(m / "vocabulary.json");
       },
       StudioFailure::ResourceSize},
      {"artifact one byte short", [&](const fs::path& m) { resize(m / "E10.bin", -1); }, StudioFailure::ResourceSize},
      {"vocabulary absent", [](const fs::path& m) { fs::remove(m / "vocabulary.json"); },
       StudioFailure::ResourceMissing},
      {"vocabulary a FIFO",
       [](const fs::path& m) {
         fs::remove(m / "vocabulary.json");
         // A failed ASSERT leaves only this lambda; the row would then go on with the vocabulary
         // absent and report the wrong failure as well.
         ASSERT_EQ(::mkfifo((m / "vocabulary.json").c_str(), 0600), 0);
       },
       StudioFailure::ResourceSize},
      {"vocabulary one byte long", [&](const fs::path& m) { resize(m / "vocabulary.json", 1); },
       StudioFailure::ResourceSize},
      {"no models directory", [](const fs::path& m) { fs::remove_all(m); }, StudioFailure::ResourceMissing},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.label);
    // Each row damages its own fresh set of files, so the rows do not depend on their order.
    tessil::testing::ScratchDirectory dir;
    const auto resources = write_resources(dir.path());
    row.damage(resources->models_dir);
    // The expectations were fixed when the files were written, so they still describe the
    // undamaged sizes.
    const auto slot = load_engine_slot(dir.path(), resources->expectations);
    ASSERT_FALSE(slot.has_value());
    EXPECT_EQ(slot.error(), error_of(row.expected));
  }
}

// The file checked is the file read: with E10.bin swapped between a correct
// file and a FIFO while start-up runs again and again, every start-up either
// loads or answers STUDIO_RESOURCE_SIZE, and none waits on the FIFO. The
// child's timeout turns a start-up that blocks into a failure.
TEST_F(StartUpTest, AFifoSwappedInIsTheSizeErrorNeverAHang) {
  const fs::path target = resources_->models_dir / "E10.bin";
  const fs::path good = dir_.path() / "good.bin";
  // Keeps a correct copy outside the models directory, to link from once the target itself has
  // been replaced.
  fs::copy_file(target, good);
  const ChildOutcome outcome = run_in_child([&] {
    // Atomic because the loop below sets it while the swapper thread reads it.
    std::atomic<bool> done{false};
    std::thread swapper([&] {
      const fs::path staged = dir_.path() / "staged";
      for (bool fifo = true; !done; fifo = !fifo) {
        fs::remove(staged);
        // Both calls fail if the staged name exists, hence the removal before them. The hard link
        // makes a complete file appear at once, with no half-copied state. On failure _exit ends
        // the whole child from this thread, with 3 telling it apart from the codes used below.
        if (fifo ? ::mkfifo(staged.c_str(), 0600) != 0 : ::link(good.c_str(), staged.c_str()) != 0) ::_exit(3);
        fs::rename(staged, target);  // atomic: the path is always one or the other
      }
    });
    int loaded = 0;
    int refused = 0;
    for (int run = 0; run < 400; ++run) {
      const auto slot = start();
      if (slot) {
        ++loaded;
      } else if (slot.error() == error_of(StudioFailure::ResourceSize)) {
        // A FIFO met at the path is an expected outcome here; any other error ends the child with
        // 4.
        ++refused;
      } else {
        ::_exit(4);
      }
    }
    // Must come before the join, which would otherwise wait forever on the swapper's loop.
    done = true;
    swapper.join();
    // How the runs split between loaded and refused depends on timing, so only their sum is
    // checked.
    return loaded + refused == 400 ? 0 : 5;
  });
  EXPECT_TRUE(outcome.exited_with(0)) << static_cast<int>(outcome.end) << " " << outcome.code;
}

TEST_F(StartUpTest, NoResourceDirectoryIsAResourcePathError) {
  // The missing directory is reported before the expectations are looked at, so correct ones make
  // no difference.
  const auto slot = load_engine_slot(std::nullopt, resources_->expectations);
  EXPECT_EQ(slot.error(), error_of(StudioFailure::ResourcePath));
  EXPECT_EQ(slot.error().message(), "Model resources are unavailable.");
}

TEST_F(StartUpTest, ExpectedDigestMustBe64HexDigits) {
  std::string upper = resources_->digest_hex;
  // The cast to unsigned char matters because std::toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  DeploymentExpectations expected = resources_->expectations;
  // The expectation is a string_view, so the string it refers to must outlive the call to start.
  expected.artifact_sha256 = upper;
  EXPECT_TRUE(start(expected).has_value());

  const std::string short_digest = resources_->digest_hex.substr(1);
  // Replaces the first digit, so the length stays 64 and only the character is at fault; its
  // neighbours have 63 and 65 digits.
  const std::string bad_digit = "g" + resources_->digest_hex.substr(1);
  const std::string long_digest = resources_->digest_hex + "0";
  for (const std::string& hex : {short_digest, bad_digit, long_digest, std::string()}) {
    SCOPED_TRACE(hex);
    expected.artifact_sha256 = hex;
    // The files have the right sizes, so start-up gets past those checks and reaches the digest.
    EXPECT_EQ(start(expected).error(), error_of(StudioFailure::DeploymentConfig));
  }
}

TEST_F(StartUpTest, EngineLoadFailuresKeepTheirKind) {
  // Right size, wrong digest: the engine refuses the artifact.
  std::string other_digest = resources_->digest_hex;
  // Always yields a different but valid digit ("0" becomes "1", "7" becomes "0"), so the digest
  // still decodes and the refusal comes from the engine.
  other_digest[0] = other_digest[0] == '0' ? '1' : '0';
  DeploymentExpectations expected = resources_->expectations;
  expected.artifact_sha256 = other_digest;
  EXPECT_EQ(start(expected).error(), StudioError::with_upstream(StudioFailure::ModelInitialization, "ENGINE_ARTIFACT"));

  tessil::testing::ScratchDirectory dir;
  tessil::testing::ModelFileOptions mismatched;
  // The expectations are taken from these same files, so sizes and digest agree and only the
  // pairing of artifact and vocabulary is wrong.
  mismatched.artifact_matches_vocabulary = false;
  const auto resources = write_resources(dir.path(), mismatched);
  EXPECT_EQ(load_engine_slot(dir.path(), resources->expectations).error(),
            StudioError::with_upstream(StudioFailure::ModelInitialization, "ENGINE_VOCABULARY_MISMATCH"));
}

TEST_F(StartUpTest, AfterAFailedStartUpTheWindowStaysUsable) {
  std::string other_digest = resources_->digest_hex;
  other_digest[0] = other_digest[0] == '0' ? '1' : '0';
  DeploymentExpectations expected = resources_->expectations;
  expected.artifact_sha256 = other_digest;
  // start_up still returns a state when the load fails; the error sits in its engine slot.
  const auto state = start_up(dir_.path(), expected);
  const StudioError kept = StudioError::with_upstream(StudioFailure::ModelInitialization, "ENGINE_ARTIFACT");
  EXPECT_EQ(kept.message(), "The bundled model could not be verified or initialized.");

  // Asked twice to show that reporting the error does not use it up.
  for (int call = 0; call < 2; ++call) EXPECT_EQ(engine_info(*state).error(), kept);
  // Faults in the sources are reported ahead of the kept engine error, which appears only once
  // both sources are acceptable, as in the third call.
  EXPECT_EQ(analyze_sources(*state, "", "x").error(), error_of(StudioFailure::EmptySourceA));
  EXPECT_EQ(analyze_sources(*state, "x", std::string(65537, 'x')).error(), error_of(StudioFailure::SourceBTooLarge));
  EXPECT_EQ(analyze_sources(*state, "x", "y").error(), kept);
  // No analysis has succeeded, so the id "1" matches nothing; clearing it below is accepted all
  // the same.
  EXPECT_EQ(inspect_representation(*state, "1").error(), error_of(StudioFailure::StaleAnalysis));
  EXPECT_TRUE(clear_analysis(*state, "1").has_value());

  testing::ScriptedDialogs dialogs;
  EXPECT_EQ(export_report(*state, dialogs, "1", true).error(), error_of(StudioFailure::StaleAnalysis));
  // The stale id is refused before the user is asked for a destination.
  EXPECT_EQ(dialogs.shown, 0);
  const fs::path source = dir_.path() / "a.py";
  tessil::testing::write_file(source, std::string_view("x = 1\n"));
  dialogs.answer = source;
  // Importing takes no state, so it works without an engine.
  const auto imported = import_source(dialogs);
  ASSERT_TRUE(imported.has_value());
  EXPECT_EQ((*imported)->text, "x = 1\n");
}

TEST(DeployedModel, TheBuildTreeResourcesMeetTheGeneratedConstants) {
  // Tests live in build/tests; the build tree's resources in build/share.
  const auto self = current_executable();
  ASSERT_TRUE(self.has_value());
  // From build/tests/x two parents lead to build. resource_directory_for would give nothing here,
  // because the program's directory is not named "bin".
  const fs::path resources = self->parent_path().parent_path() / "share" / "tessil-studio";
  const auto state = start_up(resources);
  const auto descriptor = engine_info(*state);
  // The streamed text is evaluated only when the assertion fails, so error() is not called on a
  // descriptor that holds a value.
  ASSERT_TRUE(descriptor.has_value()) << descriptor.error().code() << " "
                                      << descriptor.error().upstream_code().value_or("");
  const DeploymentExpectations deployed = deployed_expectations();
  EXPECT_EQ(descriptor->artifact_sha256, deployed.artifact_sha256);
  EXPECT_EQ(descriptor->resources, deployed.sizes);
  // 128 + 3649 * 4 + 32 = 14756, the E10 layout that startup.cpp asserts at compile time.
  EXPECT_EQ(descriptor->resources.artifact_bytes, 14756u);
}

TEST(ResourceDirectory, IsShareTessilStudioBesideBin) {
  tessil::testing::ScratchDirectory dir;
  fs::create_directories(dir.path() / "bin");
  EXPECT_EQ(resource_directory_for(dir.path() / "bin" / "tessil-studio"), std::nullopt);  // not there yet
  fs::create_directories(dir.path() / "share" / "tessil-studio");
  // The executable itself is never created: only its path and the resource directory matter.
  EXPECT_EQ(resource_directory_for(dir.path() / "bin" / "tessil-studio"), dir.path() / "share" / "tessil-studio");
  // The share directory exists by now, so this refusal rests on the name "libexec" alone.
  EXPECT_EQ(resource_directory_for(dir.path() / "libexec" / "tessil"), std::nullopt);
  EXPECT_EQ(resource_directory_for("tessil"), std::nullopt);
  const auto self = current_executable();
  ASSERT_TRUE(self.has_value());
  EXPECT_TRUE(self->is_absolute());
}

}  // namespace
}  // namespace tessil::app
