// Writes model artifacts in the file form that `ModelArtifact::read` checks,
// valid or hostile. For tests, fuzzers and benchmarks (library
// `tessil_engine_testing`); nothing here validates.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/inference/artifact.h"
#include "engine/sha256.h"

namespace tessil::inference {

// Every header field as it is written (defaults: a valid E10 header).
struct ArtifactHeader {
  std::array<std::uint8_t, 8> magic{'T', 'E', 'S', 'S', 'I', 'L', 'M', 'L'};
  std::uint32_t format_version = 1;
  std::uint32_t layout_revision = 1;
  std::uint32_t schema_revision = 1;
  std::uint8_t experiment = kE10Experiment;
  std::uint8_t model_family = kE10ModelFamily;
  std::uint8_t representation = 3;
  std::uint8_t precision = 1;
  std::uint32_t feature_count = 0;
  std::uint32_t parameter_count = kE10Parameters;
  std::uint64_t header_length = kHeaderBytes;
  std::uint64_t payload_length = kE10PayloadBytes;
  double threshold = 0.5;
  Digest vocabulary_digest{};
  Digest schema{schema_digest()};
  std::uint64_t reserved = 0;
};

// The 128 header bytes.
[[nodiscard]] std::array<std::uint8_t, kHeaderBytes> encode_header(const ArtifactHeader& header);

// The E10 payload: 3649 little-endian f32 words in tensor order.
[[nodiscard]] std::vector<std::uint8_t> encode_e10_payload(const E10Parameters& parameters);

// header | payload | SHA-256(header | payload). The payload is taken as given.
[[nodiscard]] std::vector<std::uint8_t> write_artifact(const ArtifactHeader& header,
                                                       std::span<const std::uint8_t> payload);

// A complete E10 artifact for these parameters.
[[nodiscard]] std::vector<std::uint8_t> write_e10_artifact(double threshold, const Digest& vocabulary_digest,
                                                           const E10Parameters& parameters);

}  // namespace tessil::inference
