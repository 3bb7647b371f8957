// Test fixtures for the command layer: a StudioState started against model
// files written by the engine's fixture library, and a scripted dialog
// service that counts what it was asked.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/commands/dialog_service.h"
#include "app/startup/startup.h"
#include "engine/hex.h"
#include "engine/sha256.h"
#include "engine/testing/model_files.h"

namespace tessil::app::testing {

// `<dir>/resources/models/` with E10.bin and vocabulary.json from `options`,
// and the expectations that accept exactly those files.
struct ModelResources {
  std::filesystem::path resource_dir;
  std::filesystem::path models_dir;
  tessil::testing::ModelFiles files;
  DeploymentExpectations expectations;
  std::string digest_hex;  // storage behind expectations.artifact_sha256
};

inline std::unique_ptr<ModelResources> write_resources(const std::filesystem::path& dir,
                                                       const tessil::testing::ModelFileOptions& options = {}) {
  auto resources = std::make_unique<ModelResources>();
  resources->resource_dir = dir;
  resources->models_dir = dir / "resources" / "models";
  std::filesystem::create_directories(resources->models_dir);
  resources->files = tessil::testing::write_model_files(resources->models_dir, options);
  resources->digest_hex = to_hex(resources->files.artifact_digest);
  resources->expectations = DeploymentExpectations{
      {resources->files.artifact_bytes.size(), resources->files.vocabulary_bytes.size()}, resources->digest_hex};
  return resources;
}

// A started StudioState over freshly written fixture models.
class StartedStudio {
 public:
  explicit StartedStudio(const tessil::testing::ModelFileOptions& options = {})
      : resources_(write_resources(dir_.path(), options)),
        state_(start_up(resources_->resource_dir, resources_->expectations)) {}

  [[nodiscard]] StudioState& state() const { return *state_; }
  [[nodiscard]] const std::shared_ptr<StudioState>& shared_state() const { return state_; }
  [[nodiscard]] const ModelResources& resources() const { return *resources_; }
  [[nodiscard]] const std::filesystem::path& scratch() const { return dir_.path(); }

 private:
  tessil::testing::ScratchDirectory dir_;
  std::unique_ptr<ModelResources> resources_;
  std::shared_ptr<StudioState> state_;
};

// Answers every dialog with `answer` (nothing: cancelled) and records the
// requests. `on_show`, when set, runs inside the dialog, as a user would act
// while it is open.
class ScriptedDialogs : public DialogService {
 public:
  std::optional<std::filesystem::path> answer;
  std::function<void()> on_show;
  std::atomic<int> shown{0};
  std::optional<FileDialogRequest> last_request;

  std::optional<std::filesystem::path> choose_open(const FileDialogRequest& request) override { return show(request); }
  std::optional<std::filesystem::path> choose_save(const FileDialogRequest& request) override { return show(request); }

 private:
  std::optional<std::filesystem::path> show(const FileDialogRequest& request) {
    ++shown;
    last_request = request;
    if (on_show) on_show();
    return answer;
  }
};

// A clock that advances `step` on every reading, from `start`.
inline MonotonicClock stepping_clock(std::chrono::nanoseconds start, std::chrono::nanoseconds step) {
  auto now = std::make_shared<std::chrono::nanoseconds>(start);
  return [now, step] {
    *now += step;
    return *now;
  };
}

// `count` identifiers separated by spaces: exactly `count` tokens.
inline std::string source_of_tokens(std::size_t count) {
  std::string source;
  for (std::size_t i = 0; i < count; ++i) source += i % 2 == 0 ? "x " : "( ";
  return source;
}

}  // namespace tessil::app::testing
