#include "engine/testing/artifact_writer.h"

#include <algorithm>
#include <bit>

#include "engine/little_endian.h"

namespace tessil::inference {
namespace {

void append_f32(std::vector<std::uint8_t>& out, float value) { append_le(out, std::bit_cast<std::uint32_t>(value), 4); }

}  // namespace

std::array<std::uint8_t, kHeaderBytes> encode_header(const ArtifactHeader& h) {
  const HeaderLayout& at = kHeaderLayout;
  std::array<std::uint8_t, kHeaderBytes> out{};
  auto field = [&](HeaderSlot slot, std::uint64_t value) { store_le(out, slot.offset, value, slot.width); };
  auto bytes = [&](HeaderSlot slot, std::span<const std::uint8_t> value) {
    std::copy(value.begin(), value.end(), out.begin() + static_cast<std::ptrdiff_t>(slot.offset));
  };
  bytes(at.magic, h.magic);
  field(at.format_version, h.format_version);
  field(at.layout_revision, h.layout_revision);
  field(at.schema_revision, h.schema_revision);
  field(at.experiment, h.experiment);
  field(at.model_family, h.model_family);
  field(at.representation, h.representation);
  field(at.precision, h.precision);
  field(at.feature_count, h.feature_count);
  field(at.parameter_count, h.parameter_count);
  field(at.header_length, h.header_length);
  field(at.payload_length, h.payload_length);
  field(at.threshold, std::bit_cast<std::uint64_t>(h.threshold));
  bytes(at.vocabulary_digest, h.vocabulary_digest);
  bytes(at.schema, h.schema);
  field(at.reserved, h.reserved);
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
