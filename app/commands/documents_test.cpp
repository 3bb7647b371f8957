/*
 * Compares the JSON text of each document with text written out by hand, so that member order,
 * number form and escaping are all pinned. The sample functions build fixed records, and the
 * expected deployment text is reused inside the expected response. Compact documents are compared
 * whole. Indented reports are checked at their start and end or by fragments, then parsed and
 * compared with the compact form, which covers the rest.
 */
#include "app/commands/documents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "app/commands/studio_error.h"

namespace tessil::app {
namespace {

// The two digests use different letters and the two sizes differ, so values written under each
// other's keys would show. Fields not set here keep the deployment's constants.
DeploymentDescriptor sample_deployment() {
  DeploymentDescriptor d;
  d.threshold = 0.5;
  d.artifact_sha256 = std::string(64, 'a');
  d.vocabulary_digest = std::string(64, 'c');
  d.resources = {14756, 2817};
  return d;
}

// Adjacent raw literals join before the + is applied, so the line breaks in this expression add
// nothing to the text.
const std::string kDeploymentJson =
    R"({"schema_version":1,"experiment_id":"E10","model_family":"siamese_cnn","representation":"sequence_pair",)"
    R"("parameter_count":3649,"threshold":0.5,"artifact_sha256":")" +
    std::string(64, 'a') + R"(","vocabulary_digest":")" + std::string(64, 'c') +
    R"(","artifact_bytes":14756,"vocabulary_bytes":2817,"max_source_bytes":65536,"development":true,)"
    R"("artifact_verified":true})";

AnalysisResponse sample_response() {
  AnalysisResponse r;
  r.analysis_id = "3";
  r.deployment = sample_deployment();
  // The values follow the field order of the struct: score, logit, threshold, class id, signed
  // margin and tolerance. The margin is the score less the threshold, 1.0 - 0.5 = 0.5.
  r.prediction = Prediction{1.0, 20.5, 0.5, 1, 0.5, 1e-5};
  // The total is a value of its own, not a sum: the three stages add up to 595200, below the
  // 600000 given here.
  r.timings_ns = StageTimings{1200, 34000, 560000, 600000};
  r.source_a_bytes = 65536;
  r.source_b_bytes = 0;
  return r;
}

TEST(Documents, DeploymentDescriptorCompact) {
  EXPECT_EQ(compact_json(sample_deployment()), kDeploymentJson);
  DeploymentDescriptor without = sample_deployment();
  without.vocabulary_digest.reset();
  EXPECT_NE(compact_json(without).find(R"("vocabulary_digest":null,)"), std::string::npos);
}

// Whole doubles keep their fraction, as in 1.0, and the tolerance 1e-5 is written as 0.00001. The
// next test shows 1e-8 keeping its exponent.
TEST(Documents, AnalysisResponseCompact) {
  EXPECT_EQ(compact_json(sample_response()),
            R"({"schema_version":1,"analysis_id":"3","deployment":)" + kDeploymentJson +
                R"(,"prediction":{"score":1.0,"logit":20.5,"threshold":0.5,"class_id":1,"signed_margin":0.5,)"
                R"("parity_tolerance":0.00001},"timings_ns":{"validate":1200,"represent":34000,"infer":560000,)"
                R"("total":600000},"source_a_bytes":65536,"source_b_bytes":0})");
}

TEST(Documents, PredictionNumbersFollowTheNumberForm) {
  AnalysisResponse r = sample_response();
  // 0.25 is exact as a float, so widening it adds no stray digits. The negative zero must keep its
  // sign, and the NaN must become null because JSON has no such number.
  r.prediction = Prediction{static_cast<double>(0.25F), -0.0, 0.0, 1, std::nan(""), 1e-8};
  const std::string text = compact_json(r);
  EXPECT_NE(text.find(R"("prediction":{"score":0.25,"logit":-0.0,"threshold":0.0,"class_id":1,)"
                      R"("signed_margin":null,"parity_tolerance":1e-8})"),
            std::string::npos)
      << text;
  r.prediction.parity_tolerance.reset();
  EXPECT_NE(compact_json(r).find(R"("parity_tolerance":null})"), std::string::npos);
  // An infinite tolerance reaches the number writer, unlike the absent one above, yet must give
  // the same null.
  r.prediction.parity_tolerance = std::numeric_limits<double>::infinity();
  EXPECT_NE(compact_json(r).find(R"("parity_tolerance":null})"), std::string::npos);
}

// The counts are set by hand and must agree with each other: 3 retained and 1021 padding tokens
// fill the 1024 places. Three tokens hold just one window of width 3, so only mask entry 0 is set.
// The second sequence is all padding, so its ids and mask keep their zero values.
RepresentationDiagnostic sample_diagnostic() {
  RepresentationDiagnostic d;
  d.analysis_id = "3";
  d.diagnostic_ns = 4242;
  d.vocabulary_digest = std::string(64, 'c');
  d.first.token_ids[0] = 2;
  d.first.token_ids[1] = 1;
  d.first.token_ids[2] = 127;
  d.first.retained_tokens = 3;
  d.first.padding_tokens = 1021;
  d.first.unknown_tokens = 1;
  d.first.valid_window_mask.set(0);
  d.first.valid_windows = 1;
  d.second.padding_tokens = 1024;
  return d;
}

// Joins the copies with commas and adds none at either end, so the result fits between brackets or
// after a leading element. Zero times gives an empty string.
std::string repeated(const std::string& element, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += (i == 0 ? "" : ",") + element;
  return out;
}

TEST(Documents, RepresentationDiagnosticCompact) {
  // Three ids and 1021 zeros make 1024 entries; one true and 1021 false make the 1022 windows.
  const std::string first =
      R"({"token_ids":[2,1,127,)" + repeated("0", 1021) +
      R"(],"retained_tokens":3,"padding_tokens":1021,"unknown_tokens":1,"valid_window_mask":[true,)" +
      repeated("false", 1021) + R"(],"valid_windows":1,"truncated":false})";
  const std::string second = R"({"token_ids":[)" + repeated("0", 1024) +
                             R"(],"retained_tokens":0,"padding_tokens":1024,"unknown_tokens":0,"valid_window_mask":[)" +
                             repeated("false", 1022) + R"(],"valid_windows":0,"truncated":false})";
  EXPECT_EQ(compact_json(sample_diagnostic()),
            R"({"schema_version":1,"analysis_id":"3","reconstruction":"canonical_reconstruction","diagnostic_ns":4242,)"
            R"("representation":{"kind":"sequence_pair","vocabulary_digest":")" +
                std::string(64, 'c') + R"(","sequence_length":1024,"kernel_width":3,"first":)" + first +
                R"(,"second":)" + second + R"(,"payload_bytes":2048}})");
}

// The quote, the tab and the line feed are escaped, while the two UTF-8 bytes of é pass through
// unchanged. The expected text is an ordinary literal, as a raw one would not turn \xC3\xA9 into
// bytes.
TEST(Documents, ImportedSourceEscapesTheName) {
  EXPECT_EQ(compact_json(SourceFile{"a\"b\tc.py", "print('\xC3\xA9')\n"}),
            "{\"name\":\"a\\\"b\\tc.py\",\"text\":\"print('\xC3\xA9')\\n\",\"bytes\":12}");
  // An empty file is still a full document, with an empty text and 0 bytes.
  EXPECT_EQ(compact_json(SourceFile{"e.py", ""}), R"({"name":"e.py","text":"","bytes":0})");
}

// An absent upstream code drops the whole member, whereas an absent vocabulary digest is written
// as null.
TEST(Documents, StudioErrorLeavesOutAMissingUpstreamCode) {
  EXPECT_EQ(studio_error_json(StudioError::of(StudioFailure::Busy)),
            R"({"code":"STUDIO_BUSY","message":"An analysis operation is already running."})");
  EXPECT_EQ(studio_error_json(StudioError::with_upstream(StudioFailure::EngineExecution, "ENGINE_INFERENCE")),
            R"({"code":"STUDIO_ENGINE_FAILURE","message":"Native model execution failed.",)"
            R"("upstream_code":"ENGINE_INFERENCE"})");
}

TEST(Documents, ReportWithoutRepresentationIndented) {
  const std::string report = report_document(sample_response(), std::nullopt);
  const std::string expected_start =
      "{\n"
      "  \"schema_version\": 1,\n"
      "  \"analysis\": {\n"
      "    \"schema_version\": 1,\n"
      "    \"analysis_id\": \"3\",\n"
      "    \"deployment\": {\n"
      "      \"schema_version\": 1,\n"
      "      \"experiment_id\": \"E10\",\n";
  EXPECT_EQ(report.substr(0, expected_start.size()), expected_start);
  const std::string expected_end =
      "    \"timings_ns\": {\n"
      "      \"validate\": 1200,\n"
      "      \"represent\": 34000,\n"
      "      \"infer\": 560000,\n"
      "      \"total\": 600000\n"
      "    },\n"
      "    \"source_a_bytes\": 65536,\n"
      "    \"source_b_bytes\": 0\n"
      "  },\n"
      "  \"diagnostics\": null\n"
      "}";
  // Stops the test if the report is too short, since the unsigned subtraction below would wrap
  // round.
  ASSERT_GE(report.size(), expected_end.size());
  // The text must end with the closing brace, which also shows that no final line feed is added
  // here.
  EXPECT_EQ(report.substr(report.size() - expected_end.size()), expected_end);
  // The indented text is the same document as the compact one.
  EXPECT_EQ(nlohmann::json::parse(report)["analysis"], nlohmann::json::parse(compact_json(sample_response())));
}

TEST(Documents, ReportWithRepresentationPutsEachArrayElementOnItsLine) {
  const std::string report = report_document(sample_response(), sample_diagnostic());
  const auto parsed = nlohmann::json::parse(report);
  EXPECT_EQ(parsed["diagnostics"], nlohmann::json::parse(compact_json(sample_diagnostic())));
  // The members of a sequence lie four objects deep, in the report, the diagnostics, the
  // representation and the sequence. At two spaces a level that gives 8 for the key and 10 for
  // each element.
  EXPECT_NE(report.find("\n        \"token_ids\": [\n          2,\n          1,\n          127,\n          0,\n"),
            std::string::npos);
  EXPECT_NE(report.find("\n        \"valid_window_mask\": [\n          true,\n          false,\n"), std::string::npos);
  // The null line becomes the diagnostic object: 13 lines of its own and
  // 2057 per sequence (1024 ids and 1022 mask entries, one per line).
  const auto line_count = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n') + 1; };
  // The 2057 lines of a sequence are its 1024 ids, 1022 mask entries, two lines for each array's
  // brackets, five plain members and two braces. In all the report grows by 4126 lines.
  EXPECT_EQ(line_count(report), line_count(report_document(sample_response(), std::nullopt)) - 1 + 13 + 2 * 2057);
}

}  // namespace
}  // namespace tessil::app
