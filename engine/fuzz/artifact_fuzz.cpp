// Fuzz target: the artifact checks on arbitrary bytes. Each input's last 32
// bytes are replaced by the trailer computed over the rest and the file is
// verified against its own whole-file digest, so that every mutation reaches
// the structural checks behind both digests (a wrong trailer is the unit
// tests' case). An accepted model writes back to the same bytes and
// evaluates without crashing.
#include <algorithm>
#include <vector>

#include "engine/fuzz/fuzz_check.h"
#include "engine/inference/artifact.h"
#include "engine/inference/cnn.h"
#include "engine/testing/artifact_writer.h"

namespace tessil::fuzz {
namespace {

using inference::ModelArtifact;

// The engine's own bounds on an artifact (Engine::load's configuration check).
constexpr std::uint64_t kLimit = 1048576;
constexpr std::uint64_t kParameterLimit = 16384;

void require(bool condition, const char* what) { fuzz::require(condition, "artifact", what); }

std::expected<ModelArtifact, inference::ModelError> verify(std::span<const std::uint8_t> file) {
  return ModelArtifact::verify(file, sha256(file), kLimit, kParameterLimit);
}

std::vector<std::uint8_t> resealed(std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> file(input.begin(), input.end());
  if (file.size() < inference::kTrailerBytes) return file;
  const std::size_t sealed = file.size() - inference::kTrailerBytes;
  const Digest trailer = sha256(std::span(file.data(), sealed));
  std::copy(trailer.begin(), trailer.end(), file.begin() + static_cast<std::ptrdiff_t>(sealed));
  return file;
}

void check_accepted(const ModelArtifact& model, std::span<const std::uint8_t> file) {
  const auto written = inference::write_e10_artifact(model.threshold(), model.vocabulary_digest(), model.parameters());
  // Negative zeros and NaN payloads are kept bit for bit, so the file
  // comes back exactly.
  require(std::equal(written.begin(), written.end(), file.begin(), file.end()), "model does not write back");
  // Short sequences from the file's own bytes: each valid window costs a
  // full convolution, and the network's arithmetic is what is under test.
  representation::TokenIds ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::uint8_t>(file[i] & 0x7F);
  const representation::TokenSequence a(ids, model.vocabulary_digest(), file[0] % 64U);
  const representation::TokenSequence b(ids, model.vocabulary_digest(), file[1] % 64U);
  auto ab = inference::SiameseCnn::evaluate(model, {a, b, model.vocabulary_digest()});
  auto ba = inference::SiameseCnn::evaluate(model, {b, a, model.vocabulary_digest()});
  require(ab.has_value() == ba.has_value(), "swapping the sources changes the outcome");
  if (ab) require(ab->logit == ba->logit && ab->score == ba->score, "swapping the sources changes the bits");
  if (ab) require(ab->score >= 0.0 && ab->score <= 1.0, "score outside [0, 1]");
}

}  // namespace
}  // namespace tessil::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessil::fuzz;
  const auto file = resealed(std::span(data, size));
  if (auto model = verify(file)) check_accepted(*model, file);
  return 0;
}
