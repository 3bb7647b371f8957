// EngineError: the thirteen kinds every engine failure is reported as, each
// with a stable "ENGINE_" code and a diagnostic detail that never reaches
// the user. Kind numbers are the declared order.
//
//   if (auto engine = Engine::load(config); !engine)
//     report(engine_error_code(engine.error().kind));
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "engine/inference/model_error.h"
#include "engine/io_error.h"
#include "engine/representation/sequence.h"
#include "engine/representation/vocabulary.h"

namespace tessil {

enum class EngineErrorKind : std::uint8_t {
  Configuration,         // ConfigurationError
  SourceValidation,      // SourceValidationError
  Artifact,              // inference::ModelError
  ExperimentMismatch,    // ExperimentMismatch
  MissingVocabulary,     // -
  UnexpectedVocabulary,  // - (declared; nothing raises it)
  VocabularyIo,          // IoError
  VocabularyTooLarge,    // -
  Vocabulary,            // representation::VocabularyError
  VocabularyMismatch,    // -
  Representation,        // representation::RepresentationError
  Inference,             // inference::ModelError
  Allocation,            // AllocationFailure
};

inline constexpr std::size_t kEngineErrorKindCount = 13;

// "ENGINE_CONFIGURATION", "ENGINE_SOURCE_VALIDATION", ..., "ENGINE_ALLOCATION".
[[nodiscard]] std::string_view engine_error_code(EngineErrorKind kind) noexcept;

struct ConfigurationError {
  enum class Reason : std::uint8_t {
    UnsupportedExperiment,  // experiment
    VocabularyPathMissing,
    VocabularyPathEmpty,
    BelowMinimum,  // limit, value, bound
    AboveCeiling,  // limit, value, bound
  };
  Reason reason = Reason::UnsupportedExperiment;
  std::uint8_t experiment = 0;
  std::string_view limit{};  // "artifact_bytes", "parameters", ... (a constant)
  std::uint64_t value = 0;
  std::uint64_t bound = 0;

  friend bool operator==(const ConfigurationError&, const ConfigurationError&) = default;
};

enum class SourceId : std::uint8_t { A, B };

struct SourceValidationError {
  enum class Reason : std::uint8_t {
    TooLarge,  // length, limit
    NotUtf8,   // valid_prefix, invalid_sequence (nothing: the text ends inside a sequence)
  };
  SourceId source = SourceId::A;
  Reason reason = Reason::TooLarge;
  std::size_t length = 0;
  std::size_t limit = 0;
  std::size_t valid_prefix = 0;
  std::optional<std::size_t> invalid_sequence{};

  friend bool operator==(const SourceValidationError&, const SourceValidationError&) = default;
};

struct ExperimentMismatch {
  std::uint8_t configured = 0;
  std::uint8_t artifact = 0;

  friend bool operator==(const ExperimentMismatch&, const ExperimentMismatch&) = default;
};

struct AllocationFailure {
  std::uint64_t size = 0;

  friend bool operator==(const AllocationFailure&, const AllocationFailure&) = default;
};

using EngineErrorDetail =
    std::variant<std::monostate, ConfigurationError, SourceValidationError, inference::ModelError, ExperimentMismatch,
                 IoError, representation::VocabularyError, representation::RepresentationError, AllocationFailure>;

// One failure. Made only through the factories, so the detail always fits
// the kind (the comments on EngineErrorKind).
class EngineError {
 public:
  [[nodiscard]] static EngineError configuration(const ConfigurationError& detail);
  [[nodiscard]] static EngineError source_validation(const SourceValidationError& detail);
  [[nodiscard]] static EngineError artifact(const inference::ModelError& detail);
  [[nodiscard]] static EngineError experiment_mismatch(std::uint8_t configured, std::uint8_t artifact);
  [[nodiscard]] static EngineError missing_vocabulary();
  [[nodiscard]] static EngineError unexpected_vocabulary();
  [[nodiscard]] static EngineError vocabulary_io(const IoError& detail);
  [[nodiscard]] static EngineError vocabulary_too_large();
  [[nodiscard]] static EngineError vocabulary(const representation::VocabularyError& detail);
  [[nodiscard]] static EngineError vocabulary_mismatch();
  [[nodiscard]] static EngineError representation(const representation::RepresentationError& detail);
  [[nodiscard]] static EngineError inference(const inference::ModelError& detail);
  [[nodiscard]] static EngineError allocation(std::uint64_t size);

  [[nodiscard]] EngineErrorKind kind() const noexcept { return kind_; }
  [[nodiscard]] std::string_view code() const noexcept { return engine_error_code(kind_); }
  [[nodiscard]] const EngineErrorDetail& detail() const noexcept { return detail_; }

  // The detail as type T, or null when the kind carries another one.
  template <typename T>
  [[nodiscard]] const T* detail_as() const noexcept {
    return std::get_if<T>(&detail_);
  }

 private:
  EngineError(EngineErrorKind kind, EngineErrorDetail detail) : kind_(kind), detail_(std::move(detail)) {}

  EngineErrorKind kind_;
  EngineErrorDetail detail_;
};

}  // namespace tessil
