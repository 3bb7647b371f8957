/*
 * Turns engine and representation errors into StudioErrors, keeping the lower layer's code as the
 * upstream code. Only the analysis path picks its failure by the error's kind, through
 * analysis_failure_row. The other functions each use one fixed failure, since there the stage
 * alone decides it.
 */
#include "app/commands/engine_failures.h"

namespace tessil::app {

StudioFailure analysis_failure_row(EngineErrorKind kind) {
  switch (kind) {
    case EngineErrorKind::SourceValidation: return StudioFailure::EngineContract;
    case EngineErrorKind::Representation: return StudioFailure::EngineRepresentation;
    case EngineErrorKind::Configuration:
    case EngineErrorKind::Artifact:
    case EngineErrorKind::ExperimentMismatch:
    case EngineErrorKind::MissingVocabulary:
    case EngineErrorKind::UnexpectedVocabulary:
    case EngineErrorKind::VocabularyIo:
    case EngineErrorKind::VocabularyTooLarge:
    case EngineErrorKind::Vocabulary:
    case EngineErrorKind::VocabularyMismatch:
    case EngineErrorKind::Inference:
    case EngineErrorKind::Allocation: return StudioFailure::EngineExecution;
  }
  // Reached only by a value outside the listed kinds. The switch has no default, so a compiler
  // that warns about unhandled enumerators can point out a new kind without a case.
  return StudioFailure::EngineExecution;
}

StudioError analysis_failure(const EngineError& error) {
  return StudioError::with_upstream(analysis_failure_row(error.kind()), error.code());
}

StudioError start_up_failure(const EngineError& error) {
  return StudioError::with_upstream(StudioFailure::ModelInitialization, error.code());
}

StudioError reconstruction_failure(const representation::RepresentationError& error) {
  return StudioError::with_upstream(StudioFailure::DiagnosticFailure, error.code());
}

StudioError reconstruction_source_failure() {
  return StudioError::with_upstream(StudioFailure::EngineContract,
                                    engine_error_code(EngineErrorKind::SourceValidation));
}

}  // namespace tessil::app
