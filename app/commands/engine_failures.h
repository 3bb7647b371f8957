// How engine failures become StudioErrors. The same ENGINE_ kind maps to a
// different StudioError by where it happens:
//   at start-up         STUDIO_MODEL_INITIALIZATION, upstream the ENGINE_ code;
//   during an analysis  STUDIO_ENGINE_FAILURE with the kind's message
//                       (input contract / could not represent / execution
//                       failed), upstream the ENGINE_ code;
//   in a reconstruction STUDIO_ENGINE_FAILURE for a source that breaks the
//                       input contract, STUDIO_DIAGNOSTIC_FAILURE with the
//                       lower-case representation code otherwise.
#pragma once

#include "app/commands/studio_error.h"
#include "engine/engine_error.h"
#include "engine/representation/sequence.h"

namespace tessil::app {

// The STUDIO_ENGINE_FAILURE row for `kind` when it ends an analysis.
[[nodiscard]] StudioFailure analysis_failure_row(EngineErrorKind kind);

[[nodiscard]] StudioError analysis_failure(const EngineError& error);
[[nodiscard]] StudioError start_up_failure(const EngineError& error);
[[nodiscard]] StudioError reconstruction_failure(const representation::RepresentationError& error);

// STUDIO_ENGINE_FAILURE "A source exceeds the supported input contract.",
// upstream ENGINE_SOURCE_VALIDATION: a stored text fails the source contract.
[[nodiscard]] StudioError reconstruction_source_failure();

}  // namespace tessil::app
