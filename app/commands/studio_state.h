// StudioState: the one application state of the process, shared by reference
// counting between the shell and every running command job.
//
//   engine slot    the loaded Engine or the StudioError start-up produced;
//                  set once, read without the lock, never changed
//   analysis lock  a try-only, poisonable lock over the AnalysisSlot
//
// A command that needs the analysis takes the lock with analysis().try_lock()
// and answers STUDIO_BUSY or STUDIO_INTERNAL (poisoned) when refused.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app/commands/documents.h"
#include "app/commands/poisonable_lock.h"
#include "app/commands/studio_error.h"
#include "engine/engine.h"

namespace tessil::app {

// The latest successful analysis with everything needed to rebuild its
// representation. `cached_diagnostic`, once filled, always carries the
// record's analysis_id.
struct AnalysisRecord {
  AnalysisResponse response;
  std::string source_a;
  std::string source_b;
  std::optional<RepresentationDiagnostic> cached_diagnostic;
};

struct AnalysisSlot {
  std::optional<AnalysisRecord> latest;
  std::uint64_t analysis_counter = 0;  // analyses completed in this process
};

using EngineSlot = std::expected<Engine, StudioError>;

class StudioState {
 public:
  // `resources` are the file sizes the deployment required at start-up; the
  // deployment descriptor reports them.
  StudioState(EngineSlot engine, ResourceSizes resources) : engine_(std::move(engine)), resources_(resources) {}

  StudioState(const StudioState&) = delete;
  StudioState& operator=(const StudioState&) = delete;

  [[nodiscard]] const EngineSlot& engine() const { return engine_; }
  [[nodiscard]] const ResourceSizes& resources() const { return resources_; }
  [[nodiscard]] PoisonableLock<AnalysisSlot>& analysis() { return analysis_; }

 private:
  const EngineSlot engine_;
  const ResourceSizes resources_;
  PoisonableLock<AnalysisSlot> analysis_;
};

}  // namespace tessil::app
