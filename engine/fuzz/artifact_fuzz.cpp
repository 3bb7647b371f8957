// Fuzz target: the artifact checks on arbitrary bytes. Each input is tried
// as it is (against its own digest) and, to reach past the trailer, with a
// trailer computed over it. An accepted model must write back to the same
// bytes and evaluate without crashing.
#include <cstdio>
#include <cstdlib>

#include "engine/fuzz/fuzz_target.h"
#include "engine/inference/artifact.h"
#include "engine/inference/cnn.h"
#include "engine/testing/artifact_writer.h"
#include "engine/testing/model_files.h"

namespace tessil::fuzz {
namespace {

using inference::ModelArtifact;

constexpr std::uint64_t kLimit = 1048576;
constexpr std::uint64_t kParameterLimit = 16384;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "artifact invariant broken: %s\n", what);
    std::abort();
  }
}

std::expected<ModelArtifact, inference::ModelError> verify(std::span<const std::uint8_t> file) {
  return ModelArtifact::verify(file, sha256(file), kLimit, kParameterLimit);
}

std::vector<std::uint8_t> sealed(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  const Digest trailer = sha256(file);
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

void check_accepted(const ModelArtifact& model, std::span<const std::uint8_t> file) {
  const auto written = inference::write_e10_artifact(model.threshold(), model.vocabulary_digest(), model.parameters());
  // Negative zeros and NaN payloads are kept bit for bit, so the file
  // comes back exactly.
  require(std::equal(written.begin(), written.end(), file.begin(), file.end()), "model does not write back");
  representation::TokenIds ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::uint8_t>(file[i] & 0x7F);
  const representation::TokenSequence a(ids, model.vocabulary_digest(), file[0] * 8U);
  const representation::TokenSequence b(ids, model.vocabulary_digest(), 1024 + file[1]);
  auto ab = inference::SiameseCnn::evaluate(model, {a, b, model.vocabulary_digest()});
  auto ba = inference::SiameseCnn::evaluate(model, {b, a, model.vocabulary_digest()});
  require(ab.has_value() == ba.has_value(), "swapping the sources changes the outcome");
  if (ab) require(ab->logit == ba->logit && ab->score == ba->score, "swapping the sources changes the bits");
  if (ab) require(ab->score >= 0.0 && ab->score <= 1.0, "score outside [0, 1]");
}

}  // namespace

std::uint32_t outcome_signature(const std::uint8_t* data, std::size_t size) {
  auto raw = verify(std::span(data, size));
  const auto file = sealed(data, size);
  auto resealed = verify(file);
  auto code = [](const auto& result) -> std::uint32_t {
    if (result) return 999;
    return static_cast<std::uint32_t>(result.error().reason) * 32 + static_cast<std::uint32_t>(result.error().field);
  };
  return code(raw) * 1000 + code(resealed);
}

std::vector<std::vector<std::uint8_t>> seeds() {
  const Digest digest = sha256(std::string_view("fuzz"));
  auto e10 = inference::write_e10_artifact(0.5, digest, testing::sample_parameters());
  // The same without its trailer, so that the resealed form is valid.
  std::vector<std::uint8_t> open(e10.begin(), e10.end() - inference::kTrailerBytes);
  inference::ArtifactHeader e03;
  e03.experiment = 3;
  e03.model_family = 2;
  e03.representation = 0;
  e03.feature_count = 11;
  e03.parameter_count = 337;
  e03.payload_length = 1348;
  e03.vocabulary_digest = {};
  const std::vector<std::uint8_t> payload(1348, 0);
  return {e10, open, inference::write_artifact(e03, payload)};
}

}  // namespace tessil::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessil::fuzz;
  if (auto model = verify(std::span(data, size))) check_accepted(*model, std::span(data, size));
  const auto file = sealed(data, size);
  if (auto model = verify(file)) check_accepted(*model, file);
  return 0;
}
