#include "engine/engine_error.h"

#include <array>

namespace tessil {
namespace {

constexpr std::array<std::string_view, kEngineErrorKindCount> kCodes = {
    "ENGINE_CONFIGURATION",      "ENGINE_SOURCE_VALIDATION",     "ENGINE_ARTIFACT",       "ENGINE_EXPERIMENT_MISMATCH",
    "ENGINE_MISSING_VOCABULARY", "ENGINE_UNEXPECTED_VOCABULARY", "ENGINE_VOCABULARY_IO",  "ENGINE_VOCABULARY_TOO_LARGE",
    "ENGINE_VOCABULARY",         "ENGINE_VOCABULARY_MISMATCH",   "ENGINE_REPRESENTATION", "ENGINE_INFERENCE",
    "ENGINE_ALLOCATION",
};
static_assert(static_cast<std::size_t>(EngineErrorKind::Allocation) + 1 == kCodes.size());

}  // namespace

std::string_view engine_error_code(EngineErrorKind kind) noexcept { return kCodes[static_cast<std::size_t>(kind)]; }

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
