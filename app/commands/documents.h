// The documents the commands return and the report file holds, with their
// JSON writers. Members are written in the order of the structs below; every
// document carries schema_version 1.
//
//   DeploymentDescriptor  result of engine_info; `deployment` of a response
//   AnalysisResponse      result of analyze_sources; `analysis` of a report
//   RepresentationDiagnostic  result of inspect_representation
//   ImportedSource        result of import_source ({"name","text","bytes"})
//   AnalysisReport        the exported file, in the indented form
//
// Command results cross the bridge in the compact form (`compact_json`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/commands/json_writer.h"
#include "app/commands/source_file.h"
#include "engine/deployment.h"
#include "engine/engine.h"
#include "engine/inference/artifact.h"
#include "engine/records.h"
#include "engine/representation/sequence.h"

namespace tessil::app {

inline constexpr std::uint32_t kSchemaVersion = tessil::deployment::kDocumentSchemaVersion;

// The sizes the deployment requires of the two resource files; start-up
// checks them and the descriptor reports them.
struct ResourceSizes {
  std::uint64_t artifact_bytes = 0;
  std::uint64_t vocabulary_bytes = 0;

  friend bool operator==(const ResourceSizes&, const ResourceSizes&) = default;
};

// The constants are the deployment's (engine/deployment.h); the generated
// tessil::app::deployment holds only the resource expectations, hence the
// full qualification.
struct DeploymentDescriptor {
  std::string_view experiment_id = tessil::deployment::kExperimentId;
  std::string_view model_family = tessil::deployment::kModelFamily;
  std::string_view representation = tessil::deployment::kRepresentation;
  std::uint64_t parameter_count = tessil::deployment::kParameterCount;
  double threshold = 0.0;
  std::string artifact_sha256;                   // 64 lower-case hex digits
  std::optional<std::string> vocabulary_digest;  // same form; null without a vocabulary
  ResourceSizes resources;
  std::uint64_t max_source_bytes = tessil::deployment::kMaxSourceBytes;
  bool development = tessil::deployment::kDevelopment;
  bool artifact_verified = tessil::deployment::kArtifactVerified;

  friend bool operator==(const DeploymentDescriptor&, const DeploymentDescriptor&) = default;
};
static_assert(tessil::deployment::kParameterCount == inference::kE10Parameters);

// The descriptor of a loaded engine: the deployment's constants and
// `resources`, with the engine's threshold and digests.
[[nodiscard]] DeploymentDescriptor describe_deployment(const Engine& engine, const ResourceSizes& resources);

struct AnalysisResponse {
  std::string analysis_id;  // "1", "2", ...
  DeploymentDescriptor deployment;
  Prediction prediction;
  StageTimings timings_ns;
  std::uint64_t source_a_bytes = 0;
  std::uint64_t source_b_bytes = 0;

  friend bool operator==(const AnalysisResponse&, const AnalysisResponse&) = default;
};

struct SequenceDiagnostic {
  representation::TokenIds token_ids{};
  std::uint64_t retained_tokens = 0;
  std::uint64_t padding_tokens = 0;
  std::uint64_t unknown_tokens = 0;
  representation::WindowMask valid_window_mask;
  std::uint64_t valid_windows = 0;
  bool truncated = false;

  friend bool operator==(const SequenceDiagnostic&, const SequenceDiagnostic&) = default;
};

struct RepresentationDiagnostic {
  std::string analysis_id;
  std::uint64_t diagnostic_ns = 0;
  std::string vocabulary_digest;  // 64 lower-case hex digits
  SequenceDiagnostic first;       // source A
  SequenceDiagnostic second;      // source B

  friend bool operator==(const RepresentationDiagnostic&, const RepresentationDiagnostic&) = default;
};

// How many tokens each source of an analysis has, before the model's window
// keeps the first and last 512 of a longer one (count_tokens). Its own
// document: the response and report documents have no room for it.
struct TokenCounts {
  std::string analysis_id;
  std::uint64_t source_a_tokens = 0;
  std::uint64_t source_b_tokens = 0;

  friend bool operator==(const TokenCounts&, const TokenCounts&) = default;
};

void write_json(JsonWriter& writer, const DeploymentDescriptor& descriptor);
void write_json(JsonWriter& writer, const AnalysisResponse& response);
void write_json(JsonWriter& writer, const RepresentationDiagnostic& diagnostic);
void write_json(JsonWriter& writer, const SourceFile& imported);
// {"schema_version":1,"analysis_id":...,"source_a_tokens":...,"source_b_tokens":...}
void write_json(JsonWriter& writer, const TokenCounts& counts);

// `document` written in the compact form of the command bridge.
template <typename Document>
[[nodiscard]] std::string compact_json(const Document& document) {
  JsonWriter writer(JsonForm::Compact);
  write_json(writer, document);
  return std::move(writer).take();
}

// The AnalysisReport in the indented form, without the final line feed that
// the report file adds: {"schema_version", "analysis", "diagnostics"}, with
// `diagnostics` null when `diagnostic` is absent.
[[nodiscard]] std::string report_document(const AnalysisResponse& analysis,
                                          const std::optional<RepresentationDiagnostic>& diagnostic);

}  // namespace tessil::app
