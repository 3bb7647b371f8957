#include "engine/testing/model_files.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace tessil::testing {

std::vector<representation::VocabularyEntry> sample_vocabulary_entries() {
  // Ranked by frequency, ties by token bytes ("(" 0x28 before ")" 0x29).
  const std::pair<std::string_view, std::uint64_t> ranked[] = {
      {"IDENT", 100}, {"(", 60},      {")", 60}, {":", 40},     {"def", 30},
      {"return", 20}, {"NUMBER", 15}, {"=", 12}, {"STRING", 9}, {",", 8},
  };
  std::vector<representation::VocabularyEntry> entries;
  std::uint8_t id = representation::kFirstEntryId;
  for (const auto& [token, frequency] : ranked) entries.push_back({std::string(token), frequency, id++});
  return entries;
}

representation::Vocabulary sample_vocabulary() {
  auto vocabulary = representation::Vocabulary::build(sample_vocabulary_entries());
  if (!vocabulary) throw std::logic_error("the sample vocabulary does not build");
  return *std::move(vocabulary);
}

inference::E10Parameters sample_parameters(std::uint32_t seed) {
  // A fixed linear congruential generator: the same parameters everywhere.
  std::uint32_t state = seed * 2654435761U + 1U;
  auto next = [&state] {
    state = state * 1664525U + 1013904223U;
    return static_cast<float>(state >> 8) / 16777216.0F - 0.5F;  // [-0.5, 0.5)
  };
  inference::E10Parameters p;
  for (std::size_t i = inference::kEmbeddingWidth; i < p.embedding.size(); ++i) p.embedding[i] = next();
  for (float& v : p.kernel) v = next();
  for (float& v : p.convolution_bias) v = next() * 0.1F;
  for (float& v : p.output_weights) v = next() * 4.0F;
  p.output_bias = next();
  return p;
}

inference::E10Parameters constant_logit_parameters(float bias) {
  inference::E10Parameters p;
  p.output_bias = bias;
  return p;
}

ModelFiles write_model_files(const std::filesystem::path& directory, const ModelFileOptions& options) {
  auto vocabulary = representation::Vocabulary::build(options.vocabulary_entries);
  if (!vocabulary) throw std::logic_error("fixture vocabulary entries do not build");
  ModelFiles files;
  files.artifact_path = directory / "E10.bin";
  files.vocabulary_path = directory / "vocabulary.json";
  files.vocabulary_digest = vocabulary->digest();
  files.vocabulary_bytes = representation::serialize_vocabulary(*vocabulary);
  Digest recorded = vocabulary->digest();
  if (!options.artifact_matches_vocabulary) recorded[0] ^= 0xFF;
  files.artifact_bytes = inference::write_e10_artifact(options.threshold, recorded, options.parameters);
  files.artifact_digest = sha256(files.artifact_bytes);
  write_file(files.artifact_path, files.artifact_bytes);
  write_file(files.vocabulary_path, files.vocabulary_bytes);
  return files;
}

std::vector<std::uint8_t> artifact_bytes(const inference::ArtifactHeader& header,
                                         const inference::E10Parameters& parameters) {
  return inference::write_artifact(header, inference::encode_e10_payload(parameters));
}

void reseal_artifact(std::vector<std::uint8_t>& file) {
  if (file.size() < inference::kTrailerBytes) throw std::logic_error("no trailer to reseal");
  const std::size_t sealed = file.size() - inference::kTrailerBytes;
  const Digest trailer = sha256(std::span(file.data(), sealed));
  std::copy(trailer.begin(), trailer.end(), file.begin() + static_cast<std::ptrdiff_t>(sealed));
}

}  // namespace tessil::testing
