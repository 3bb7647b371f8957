#include "engine/testing/artifact_writer.h"

#include <bit>

namespace tessil::inference {
namespace {

void store_le(std::span<std::uint8_t> out, std::size_t offset, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void append_f32(std::vector<std::uint8_t>& out, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

}  // namespace

std::array<std::uint8_t, kHeaderBytes> encode_header(const ArtifactHeader& h) {
  std::array<std::uint8_t, kHeaderBytes> out{};
  std::copy(h.magic.begin(), h.magic.end(), out.begin());
  store_le(out, 8, h.format_version, 4);
  store_le(out, 12, h.layout_revision, 4);
  store_le(out, 16, h.schema_revision, 4);
  out[20] = h.experiment;
  out[21] = h.model_family;
  out[22] = h.representation;
  out[23] = h.precision;
  store_le(out, 24, h.feature_count, 4);
  store_le(out, 28, h.parameter_count, 4);
  store_le(out, 32, h.header_length, 8);
  store_le(out, 40, h.payload_length, 8);
  store_le(out, 48, std::bit_cast<std::uint64_t>(h.threshold), 8);
  std::copy(h.vocabulary_digest.begin(), h.vocabulary_digest.end(), out.begin() + 56);
  std::copy(h.schema.begin(), h.schema.end(), out.begin() + 88);
  store_le(out, 120, h.reserved, 8);
  return out;
}

std::vector<std::uint8_t> encode_e10_payload(const E10Parameters& p) {
  std::vector<std::uint8_t> out;
  out.reserve(kE10PayloadBytes);
  for (const float v : p.embedding) append_f32(out, v);
  for (const float v : p.kernel) append_f32(out, v);
  for (const float v : p.convolution_bias) append_f32(out, v);
  for (const float v : p.output_weights) append_f32(out, v);
  append_f32(out, p.output_bias);
  return out;
}

std::vector<std::uint8_t> write_artifact(const ArtifactHeader& header, std::span<const std::uint8_t> payload) {
  const auto head = encode_header(header);
  std::vector<std::uint8_t> file(kHeaderBytes + payload.size() + kTrailerBytes);
  const auto sealed = std::span(file).first(kHeaderBytes + payload.size());
  std::copy(head.begin(), head.end(), sealed.begin());
  std::copy(payload.begin(), payload.end(), sealed.begin() + kHeaderBytes);
  const Digest trailer = sha256(sealed);
  std::copy(trailer.begin(), trailer.end(), file.begin() + static_cast<std::ptrdiff_t>(sealed.size()));
  return file;
}

std::vector<std::uint8_t> write_e10_artifact(double threshold, const Digest& vocabulary_digest,
                                             const E10Parameters& parameters) {
  ArtifactHeader header;
  header.threshold = threshold;
  header.vocabulary_digest = vocabulary_digest;
  return write_artifact(header, encode_e10_payload(parameters));
}

}  // namespace tessil::inference
