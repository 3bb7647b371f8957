/*
 * Fills the deployment descriptor from a loaded engine and writes each document as a sequence of
 * calls on a JsonWriter. Every key call is followed by exactly one value, and the order of the
 * calls is the order of the members in the text. Larger documents pass the same writer to the
 * functions for their parts, so nesting and layout carry through. The writers do not know whether
 * the text is compact or indented: whoever creates the JsonWriter decides that.
 */
#include "app/commands/documents.h"

#include "engine/hex.h"

namespace tessil::app {
namespace {

// A score that is not finite comes out as null, while class_id goes through integer so that it
// prints as 1 and not 1.0.
void write_prediction(JsonWriter& w, const Prediction& p) {
  w.begin_object();
  w.key("score");
  w.number(p.score);
  w.key("logit");
  w.number(p.logit);
  w.key("threshold");
  w.number(p.threshold);
  w.key("class_id");
  w.integer(p.class_id);
  w.key("signed_margin");
  w.number(p.signed_margin);
  w.key("parity_tolerance");
  // A tolerance that is absent or not finite is null either way.
  if (p.parity_tolerance) {
    w.number(*p.parity_tolerance);
  } else {
    w.null();
  }
  w.end_object();
}

void write_timings(JsonWriter& w, const StageTimings& t) {
  w.begin_object();
  w.key("validate");
  w.integer(t.validate);
  w.key("represent");
  w.integer(t.represent);
  w.key("infer");
  w.integer(t.infer);
  w.key("total");
  w.integer(t.total);
  w.end_object();
}

void write_sequence(JsonWriter& w, const SequenceDiagnostic& s) {
  w.begin_object();
  w.key("token_ids");
  w.begin_array();
  // The whole fixed-length array is written, padding included. The ids are bytes but print as
  // numbers, so 127 gives 127 and not a character.
  for (const std::uint8_t id : s.token_ids) w.integer(id);
  w.end_array();
  w.key("retained_tokens");
  w.integer(s.retained_tokens);
  w.key("padding_tokens");
  w.integer(s.padding_tokens);
  w.key("unknown_tokens");
  w.integer(s.unknown_tokens);
  w.key("valid_window_mask");
  w.begin_array();
  // Every window gets an entry, valid or not. With 1024 tokens and a kernel width of 3 that is
  // 1024 - 3 + 1 = 1022 booleans.
  for (std::size_t window = 0; window < s.valid_window_mask.size(); ++window) {
    w.boolean(s.valid_window_mask[window]);
  }
  w.end_array();
  w.key("valid_windows");
  w.integer(s.valid_windows);
  w.key("truncated");
  w.boolean(s.truncated);
  w.end_object();
}

}  // namespace

// The default member values already hold the deployment's constants, so only what depends on the
// engine or the resource files is set here.
DeploymentDescriptor describe_deployment(const Engine& engine, const ResourceSizes& resources) {
  DeploymentDescriptor descriptor;
  descriptor.threshold = engine.threshold();
  descriptor.artifact_sha256 = to_hex(engine.artifact_digest());
  // Without a vocabulary the optional stays empty, and the writer below turns that into null.
  if (const auto digest = engine.vocabulary_digest()) descriptor.vocabulary_digest = to_hex(*digest);
  descriptor.resources = resources;
  return descriptor;
}

void write_json(JsonWriter& w, const DeploymentDescriptor& d) {
  w.begin_object();
  w.key("schema_version");
  w.integer(kSchemaVersion);
  w.key("experiment_id");
  w.string(d.experiment_id);
  w.key("model_family");
  w.string(d.model_family);
  w.key("representation");
  w.string(d.representation);
  w.key("parameter_count");
  w.integer(d.parameter_count);
  w.key("threshold");
  w.number(d.threshold);
  w.key("artifact_sha256");
  w.string(d.artifact_sha256);
  w.key("vocabulary_digest");
  // The key is written in both cases, so a reader finds the same members whether or not there is a
  // vocabulary.
  if (d.vocabulary_digest) {
    w.string(*d.vocabulary_digest);
  } else {
    w.null();
  }
  w.key("artifact_bytes");
  // The two resource sizes are written as members of the descriptor itself, not as a nested
  // object.
  w.integer(d.resources.artifact_bytes);
  w.key("vocabulary_bytes");
  w.integer(d.resources.vocabulary_bytes);
  w.key("max_source_bytes");
  w.integer(d.max_source_bytes);
  w.key("development");
  w.boolean(d.development);
  w.key("artifact_verified");
  w.boolean(d.artifact_verified);
  w.end_object();
}

void write_json(JsonWriter& w, const AnalysisResponse& r) {
  w.begin_object();
  w.key("schema_version");
  w.integer(kSchemaVersion);
  w.key("analysis_id");
  w.string(r.analysis_id);
  w.key("deployment");
  // The nested descriptor is a full document and repeats schema_version; the prediction and the
  // timings carry none.
  write_json(w, r.deployment);
  w.key("prediction");
  write_prediction(w, r.prediction);
  w.key("timings_ns");
  write_timings(w, r.timings_ns);
  w.key("source_a_bytes");
  w.integer(r.source_a_bytes);
  w.key("source_b_bytes");
  w.integer(r.source_b_bytes);
  w.end_object();
}

void write_json(JsonWriter& w, const RepresentationDiagnostic& d) {
  w.begin_object();
  w.key("schema_version");
  w.integer(kSchemaVersion);
  w.key("analysis_id");
  w.string(d.analysis_id);
  w.key("reconstruction");
  w.string("canonical_reconstruction");
  w.key("diagnostic_ns");
  w.integer(d.diagnostic_ns);
  w.key("representation");
  w.begin_object();
  w.key("kind");
  w.string("sequence_pair");
  w.key("vocabulary_digest");
  w.string(d.vocabulary_digest);
  w.key("sequence_length");
  // The lengths and the payload size are constants of the representation, not values of this
  // diagnostic. One byte per id gives 2 * 1024 = 2048 payload bytes for the pair.
  w.integer(representation::kSequenceLength);
  w.key("kernel_width");
  w.integer(representation::kKernelWidth);
  w.key("first");
  write_sequence(w, d.first);
  w.key("second");
  write_sequence(w, d.second);
  w.key("payload_bytes");
  w.integer(representation::kPairPayloadBytes);
  // Closes the inner representation object; the next call closes the document.
  w.end_object();
  w.end_object();
}

void write_json(JsonWriter& w, const SourceFile& imported) {
  w.begin_object();
  w.key("name");
  w.string(imported.name);
  w.key("text");
  w.string(imported.text);
  w.key("bytes");
  // Counts bytes of the text, not characters: "print('é')" with a line feed has 11 characters but
  // 12 bytes, as é takes two in UTF-8.
  w.integer(imported.text.size());
  w.end_object();
}

void write_json(JsonWriter& w, const TokenCounts& counts) {
  w.begin_object();
  w.key("schema_version");
  w.integer(kSchemaVersion);
  w.key("analysis_id");
  w.string(counts.analysis_id);
  w.key("source_a_tokens");
  w.integer(counts.source_a_tokens);
  w.key("source_b_tokens");
  w.integer(counts.source_b_tokens);
  w.end_object();
}

// The ids of the two arguments are not compared, so the caller must pass a diagnostic that belongs
// to this analysis.
std::string report_document(const AnalysisResponse& analysis,
                            const std::optional<RepresentationDiagnostic>& diagnostic) {
  JsonWriter w(JsonForm::Indented);
  w.begin_object();
  w.key("schema_version");
  w.integer(kSchemaVersion);
  w.key("analysis");
  write_json(w, analysis);
  w.key("diagnostics");
  if (diagnostic) {
    write_json(w, *diagnostic);
  } else {
    w.null();
  }
  w.end_object();
  // Taking the text consumes the writer, hence the move; it must come after the outermost object
  // is closed.
  return std::move(w).take();
}

}  // namespace tessil::app
