// Test fixtures that build model resources: vocabularies, E10 parameters and
// artifacts (valid, or broken on purpose), written to a scratch directory.
// Library `tessil_engine_testing`; for tests only, never linked into a program.
//
//   ScratchDirectory dir;
//   ModelFiles files = write_model_files(dir.path(), ModelFileOptions{});
//   auto config = EngineLoadConfig::create(files.artifact_path, files.artifact_digest,
//                                          files.vocabulary_path);
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/inference/artifact.h"
#include "engine/representation/vocabulary.h"
#include "engine/sha256.h"
#include "engine/testing/artifact_writer.h"
#include "engine/testing/scratch_directory.h"

namespace tessil::testing {

// Entries for a small valid vocabulary of Python keys: "IDENT", "(", ")",
// ":", "def", "return", "NUMBER", "=", "STRING", "," ranked as the builder
// requires (identifiers 2 to 11).
[[nodiscard]] std::vector<representation::VocabularyEntry> sample_vocabulary_entries();

// The built vocabulary of `sample_vocabulary_entries()`.
[[nodiscard]] representation::Vocabulary sample_vocabulary();

// Deterministic parameters from `seed`: small values (|v| < 0.5), embedding
// row 0 all zero, so the artifact passes every check.
[[nodiscard]] inference::E10Parameters sample_parameters(std::uint32_t seed = 1);

// All-zero parameters whose only non-zero value is the output bias: the
// logit of every pair is exactly `bias`.
[[nodiscard]] inference::E10Parameters constant_logit_parameters(float bias);

struct ModelFileOptions {
  inference::E10Parameters parameters = sample_parameters();
  double threshold = 0.5;
  std::vector<representation::VocabularyEntry> vocabulary_entries = sample_vocabulary_entries();
  // When false, the artifact records another vocabulary's digest.
  bool artifact_matches_vocabulary = true;
};

// The files written and what a loader needs to accept them.
struct ModelFiles {
  std::filesystem::path artifact_path;    // <dir>/E10.bin
  std::filesystem::path vocabulary_path;  // <dir>/vocabulary.json
  Digest artifact_digest{};               // SHA-256 of the artifact file
  Digest vocabulary_digest{};             // digest of the vocabulary written
  std::vector<std::uint8_t> artifact_bytes;
  std::string vocabulary_bytes;
};

// Writes "E10.bin" and "vocabulary.json" into `directory`.
[[nodiscard]] ModelFiles write_model_files(const std::filesystem::path& directory, const ModelFileOptions& options);

// An E10 artifact (bytes) for `header` and `parameters`, trailer recomputed;
// a header differing from the default makes a hostile but self-consistent file.
[[nodiscard]] std::vector<std::uint8_t> artifact_bytes(const inference::ArtifactHeader& header,
                                                       const inference::E10Parameters& parameters);

// Replaces the trailer of `file` (at least 32 bytes) by the SHA-256 of the
// rest: makes an edited file consistent again.
void reseal_artifact(std::vector<std::uint8_t>& file);

}  // namespace tessil::testing
