#include "engine/engine_error.h"

namespace tessil {

// A switch, not a table: -Wswitch names any kind added without a code.
std::string_view engine_error_code(EngineErrorKind kind) noexcept {
  switch (kind) {
    case EngineErrorKind::Configuration: return "ENGINE_CONFIGURATION";
    case EngineErrorKind::SourceValidation: return "ENGINE_SOURCE_VALIDATION";
    case EngineErrorKind::Artifact: return "ENGINE_ARTIFACT";
    case EngineErrorKind::ExperimentMismatch: return "ENGINE_EXPERIMENT_MISMATCH";
    case EngineErrorKind::MissingVocabulary: return "ENGINE_MISSING_VOCABULARY";
    case EngineErrorKind::UnexpectedVocabulary: return "ENGINE_UNEXPECTED_VOCABULARY";
    case EngineErrorKind::VocabularyIo: return "ENGINE_VOCABULARY_IO";
    case EngineErrorKind::VocabularyTooLarge: return "ENGINE_VOCABULARY_TOO_LARGE";
    case EngineErrorKind::Vocabulary: return "ENGINE_VOCABULARY";
    case EngineErrorKind::VocabularyMismatch: return "ENGINE_VOCABULARY_MISMATCH";
    case EngineErrorKind::Representation: return "ENGINE_REPRESENTATION";
    case EngineErrorKind::Inference: return "ENGINE_INFERENCE";
    case EngineErrorKind::Allocation: return "ENGINE_ALLOCATION";
  }
  return "ENGINE_INFERENCE";
}

EngineError EngineError::configuration(const ConfigurationError& detail) {
  return {EngineErrorKind::Configuration, detail};
}
EngineError EngineError::source_validation(const SourceValidationError& detail) {
  return {EngineErrorKind::SourceValidation, detail};
}
EngineError EngineError::artifact(const inference::ModelError& detail) { return {EngineErrorKind::Artifact, detail}; }
EngineError EngineError::experiment_mismatch(std::uint8_t configured, std::uint8_t artifact) {
  return {EngineErrorKind::ExperimentMismatch, ExperimentMismatch{configured, artifact}};
}
EngineError EngineError::missing_vocabulary() { return {EngineErrorKind::MissingVocabulary, std::monostate{}}; }
EngineError EngineError::unexpected_vocabulary() { return {EngineErrorKind::UnexpectedVocabulary, std::monostate{}}; }
EngineError EngineError::vocabulary_io(const IoError& detail) { return {EngineErrorKind::VocabularyIo, detail}; }
EngineError EngineError::vocabulary_too_large() { return {EngineErrorKind::VocabularyTooLarge, std::monostate{}}; }
EngineError EngineError::vocabulary(const representation::VocabularyError& detail) {
  return {EngineErrorKind::Vocabulary, detail};
}
EngineError EngineError::vocabulary_mismatch() { return {EngineErrorKind::VocabularyMismatch, std::monostate{}}; }
EngineError EngineError::representation(const representation::RepresentationError& detail) {
  return {EngineErrorKind::Representation, detail};
}
EngineError EngineError::inference(const inference::ModelError& detail) { return {EngineErrorKind::Inference, detail}; }
EngineError EngineError::allocation(std::uint64_t size) {
  return {EngineErrorKind::Allocation, AllocationFailure{size}};
}

}  // namespace tessil
