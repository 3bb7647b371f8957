// StudioError: what every failed command answers, and the one table of the
// STUDIO_ codes with their fixed English messages (studio_failure_text).
//
// Each distinct (code, message) pair is one StudioFailure; code and message
// are static strings from studio_failure_text, never formatted at run time.
// `upstream_code` names the engine or representation failure behind the
// error and exists only for STUDIO_ENGINE_FAILURE, STUDIO_DIAGNOSTIC_FAILURE
// and STUDIO_MODEL_INITIALIZATION; the constructors below enforce that.
//
// Wire form (studio_error_json): {"code":...,"message":...[,"upstream_code":...]}
// with `upstream_code` left out entirely when absent.
#pragma once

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

struct StudioFailureText {
  std::string_view code;
  std::string_view message;
  bool has_upstream;
};

// The row of each failure: a switch, so that -Wswitch names any failure
// added without one.
[[nodiscard]] constexpr StudioFailureText studio_failure_text(StudioFailure failure) noexcept {
  switch (failure) {
    case StudioFailure::Internal: return {"STUDIO_INTERNAL", "An internal operation failed.", false};
    case StudioFailure::Busy: return {"STUDIO_BUSY", "An analysis operation is already running.", false};
    case StudioFailure::StaleAnalysis: return {"STUDIO_STALE_ANALYSIS", "Run a new analysis first.", false};
    case StudioFailure::EngineContract:
      return {"STUDIO_ENGINE_FAILURE", "A source exceeds the supported input contract.", true};
    case StudioFailure::EngineRepresentation:
      return {"STUDIO_ENGINE_FAILURE", "The native engine could not represent these sources.", true};
    case StudioFailure::EngineExecution: return {"STUDIO_ENGINE_FAILURE", "Native model execution failed.", true};
    case StudioFailure::EmptySourceA: return {"STUDIO_EMPTY_SOURCE", "Enter source A before running analysis.", false};
    case StudioFailure::EmptySourceB: return {"STUDIO_EMPTY_SOURCE", "Enter source B before running analysis.", false};
    case StudioFailure::SourceATooLarge:
      return {"STUDIO_SOURCE_TOO_LARGE", "Source A exceeds 64 KiB of UTF-8 data.", false};
    case StudioFailure::SourceBTooLarge:
      return {"STUDIO_SOURCE_TOO_LARGE", "Source B exceeds 64 KiB of UTF-8 data.", false};
    case StudioFailure::ImportTooLarge:
      return {"STUDIO_SOURCE_TOO_LARGE", "Source files are limited to 64 KiB.", false};
    case StudioFailure::SourceEncoding: return {"STUDIO_SOURCE_ENCODING", "Select a UTF-8 encoded source file.", false};
    case StudioFailure::ImportPath: return {"STUDIO_IMPORT_PATH", "Select a local source file.", false};
    case StudioFailure::ImportType: return {"STUDIO_IMPORT_TYPE", "Select a regular source file.", false};
    case StudioFailure::ImportIo: return {"STUDIO_IMPORT_IO", "The source file could not be read.", false};
    case StudioFailure::ExportPath: return {"STUDIO_EXPORT_PATH", "Choose a local report destination.", false};
    case StudioFailure::ExportExists: return {"STUDIO_EXPORT_EXISTS", "Choose a new report filename.", false};
    case StudioFailure::ExportCreate: return {"STUDIO_EXPORT_IO", "The report could not be created.", false};
    case StudioFailure::ExportIncomplete:
      return {"STUDIO_EXPORT_IO", "The report may be incomplete; choose a new filename to retry.", false};
    case StudioFailure::DiagnosticFailure:
      return {"STUDIO_DIAGNOSTIC_FAILURE", "The native representation could not be reconstructed.", true};
    case StudioFailure::ResourcePath: return {"STUDIO_RESOURCE_PATH", "Model resources are unavailable.", false};
    case StudioFailure::ResourceMissing: return {"STUDIO_RESOURCE_MISSING", "A model resource is missing.", false};
    case StudioFailure::ResourceSize:
      return {"STUDIO_RESOURCE_SIZE", "A model resource has an unexpected size.", false};
    case StudioFailure::DeploymentConfig:
      return {"STUDIO_DEPLOYMENT_CONFIG", "The model deployment configuration is invalid.", false};
    case StudioFailure::ModelInitialization:
      return {"STUDIO_MODEL_INITIALIZATION", "The bundled model could not be verified or initialized.", true};
  }
  return {"STUDIO_INTERNAL", "An internal operation failed.", false};
}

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
  [[nodiscard]] StudioFailureText row() const { return studio_failure_text(failure_); }

  StudioFailure failure_;
  std::optional<std::string_view> upstream_code_;
};

// STUDIO_INTERNAL, for the shell's blocking pool when a job ends abnormally.
[[nodiscard]] StudioError internal_error();

// The compact wire form of `error` (see above).
[[nodiscard]] std::string studio_error_json(const StudioError& error);

}  // namespace tessil::app
