// StudioError: what every failed command answers, and the one table of the
// STUDIO_ codes with their fixed English messages.
//
// Each distinct (code, message) pair is one StudioFailure; code and message
// are static strings from the table below, never formatted at run time.
// `upstream_code` names the engine or representation failure behind the
// error and exists only for STUDIO_ENGINE_FAILURE, STUDIO_DIAGNOSTIC_FAILURE
// and STUDIO_MODEL_INITIALIZATION; the constructors below enforce that.
//
// Wire form (studio_error_json): {"code":...,"message":...[,"upstream_code":...]}
// with `upstream_code` left out entirely when absent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessil::app {

enum class StudioFailure : std::uint8_t {
  Internal,              // STUDIO_INTERNAL
  Busy,                  // STUDIO_BUSY
  StaleAnalysis,         // STUDIO_STALE_ANALYSIS
  EngineContract,        // STUDIO_ENGINE_FAILURE: a source breaks the input contract
  EngineRepresentation,  // STUDIO_ENGINE_FAILURE: the sources cannot be represented
  EngineExecution,       // STUDIO_ENGINE_FAILURE: any other engine kind
  EmptySourceA,          // STUDIO_EMPTY_SOURCE
  EmptySourceB,          // STUDIO_EMPTY_SOURCE
  SourceATooLarge,       // STUDIO_SOURCE_TOO_LARGE (analysis)
  SourceBTooLarge,       // STUDIO_SOURCE_TOO_LARGE (analysis)
  ImportTooLarge,        // STUDIO_SOURCE_TOO_LARGE (import)
  SourceEncoding,        // STUDIO_SOURCE_ENCODING
  ImportPath,            // STUDIO_IMPORT_PATH
  ImportType,            // STUDIO_IMPORT_TYPE
  ImportIo,              // STUDIO_IMPORT_IO
  ExportPath,            // STUDIO_EXPORT_PATH
  ExportExists,          // STUDIO_EXPORT_EXISTS
  ExportCreate,          // STUDIO_EXPORT_IO: the file could not be created
  ExportIncomplete,      // STUDIO_EXPORT_IO: writing or flushing failed
  DiagnosticFailure,     // STUDIO_DIAGNOSTIC_FAILURE
  ResourcePath,          // STUDIO_RESOURCE_PATH
  ResourceMissing,       // STUDIO_RESOURCE_MISSING
  ResourceSize,          // STUDIO_RESOURCE_SIZE
  DeploymentConfig,      // STUDIO_DEPLOYMENT_CONFIG
  ModelInitialization,   // STUDIO_MODEL_INITIALIZATION
};

inline constexpr std::size_t kStudioFailureCount = 25;

struct StudioFailureText {
  std::string_view code;
  std::string_view message;
  bool has_upstream;
};

// Indexed by StudioFailure.
inline constexpr std::array<StudioFailureText, kStudioFailureCount> kStudioFailureTable{{
    {"STUDIO_INTERNAL", "An internal operation failed.", false},
    {"STUDIO_BUSY", "An analysis operation is already running.", false},
    {"STUDIO_STALE_ANALYSIS", "Run a new analysis first.", false},
    {"STUDIO_ENGINE_FAILURE", "A source exceeds the supported input contract.", true},
    {"STUDIO_ENGINE_FAILURE", "The native engine could not represent these sources.", true},
    {"STUDIO_ENGINE_FAILURE", "Native model execution failed.", true},
    {"STUDIO_EMPTY_SOURCE", "Enter source A before running analysis.", false},
    {"STUDIO_EMPTY_SOURCE", "Enter source B before running analysis.", false},
    {"STUDIO_SOURCE_TOO_LARGE", "Source A exceeds 64 KiB of UTF-8 data.", false},
    {"STUDIO_SOURCE_TOO_LARGE", "Source B exceeds 64 KiB of UTF-8 data.", false},
    {"STUDIO_SOURCE_TOO_LARGE", "Source files are limited to 64 KiB.", false},
    {"STUDIO_SOURCE_ENCODING", "Select a UTF-8 encoded source file.", false},
    {"STUDIO_IMPORT_PATH", "Select a local source file.", false},
    {"STUDIO_IMPORT_TYPE", "Select a regular source file.", false},
    {"STUDIO_IMPORT_IO", "The source file could not be read.", false},
    {"STUDIO_EXPORT_PATH", "Choose a local report destination.", false},
    {"STUDIO_EXPORT_EXISTS", "Choose a new report filename.", false},
    {"STUDIO_EXPORT_IO", "The report could not be created.", false},
    {"STUDIO_EXPORT_IO", "The report may be incomplete; choose a new filename to retry.", false},
    {"STUDIO_DIAGNOSTIC_FAILURE", "The native representation could not be reconstructed.", true},
    {"STUDIO_RESOURCE_PATH", "Model resources are unavailable.", false},
    {"STUDIO_RESOURCE_MISSING", "A model resource is missing.", false},
    {"STUDIO_RESOURCE_SIZE", "A model resource has an unexpected size.", false},
    {"STUDIO_DEPLOYMENT_CONFIG", "The model deployment configuration is invalid.", false},
    {"STUDIO_MODEL_INITIALIZATION", "The bundled model could not be verified or initialized.", true},
}};
static_assert(kStudioFailureTable.size() == static_cast<std::size_t>(StudioFailure::ModelInitialization) + 1);

class StudioError {
 public:
  // An error without an upstream code; `failure` must be one whose table row
  // has no upstream code (checked in every build: `check_invariant`).
  [[nodiscard]] static StudioError of(StudioFailure failure);

  // An error whose row carries an upstream code (checked in every build);
  // `upstream_code` must be a static string (an ENGINE_ or representation code).
  [[nodiscard]] static StudioError with_upstream(StudioFailure failure, std::string_view upstream_code);

  [[nodiscard]] StudioFailure failure() const { return failure_; }
  [[nodiscard]] std::string_view code() const { return row().code; }
  [[nodiscard]] std::string_view message() const { return row().message; }
  [[nodiscard]] std::optional<std::string_view> upstream_code() const { return upstream_code_; }

  friend bool operator==(const StudioError&, const StudioError&) = default;

 private:
  StudioError(StudioFailure failure, std::optional<std::string_view> upstream)
      : failure_(failure), upstream_code_(upstream) {}
  [[nodiscard]] const StudioFailureText& row() const { return kStudioFailureTable[static_cast<std::size_t>(failure_)]; }

  StudioFailure failure_;
  std::optional<std::string_view> upstream_code_;
};

// STUDIO_INTERNAL, for the shell's blocking pool when a job ends abnormally.
[[nodiscard]] StudioError internal_error();

// The compact wire form of `error` (see above).
[[nodiscard]] std::string studio_error_json(const StudioError& error);

}  // namespace tessil::app
