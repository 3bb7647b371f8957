#include "engine/inference/artifact.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "engine/bounded_reader.h"
#include "engine/deployment.h"
#include "engine/little_endian.h"
#include "engine/representation/sequence.h"

namespace tessil::inference {
namespace {

using Reason = ModelError::Reason;

// The network's input is the encoder's: one embedding row per vocabulary id,
// one kernel tap per position of a window.
static_assert(kTokenIds == representation::kVocabularySize);
static_assert(kTaps == representation::kKernelWidth);

// What the format fixes for each experiment E01..E10. Tree ensembles (family
// 1) have no fixed parameter count or payload length, only lower bounds.
struct ExperimentLayout {
  std::uint8_t model_family;
  std::uint8_t representation;
  std::uint8_t precision;  // 1 single, 2 double
  std::uint32_t feature_count;
  std::optional<std::uint32_t> parameter_count;
  std::optional<std::uint64_t> payload_length;
};

constexpr std::uint32_t kMinTreeParameters = 3;
constexpr std::uint64_t kMinTreePayload = 48;
constexpr std::uint8_t kSingle = 1;
constexpr std::uint8_t kDouble = 2;

constexpr std::array<ExperimentLayout, 10> kExperiments = {{
    {0, 0, kDouble, 11, 12, 96},
    {1, 0, kDouble, 11, std::nullopt, std::nullopt},
    {2, 0, kSingle, 11, 337, 1348},
    {0, 1, kDouble, 11, 12, 96},
    {1, 1, kDouble, 11, std::nullopt, std::nullopt},
    {2, 1, kSingle, 11, 337, 1348},
    {0, 2, kDouble, 22, 23, 184},
    {1, 2, kDouble, 22, std::nullopt, std::nullopt},
    {2, 2, kSingle, 22, 513, 2052},
    {kE10ModelFamily, 3, kSingle, 0, kE10Parameters, kE10PayloadBytes},
}};

struct Header {
  std::span<const std::uint8_t> magic;
  std::uint32_t format_version;
  std::uint32_t layout_revision;
  std::uint32_t schema_revision;
  std::uint8_t experiment;
  std::uint8_t model_family;
  std::uint8_t representation;
  std::uint8_t precision;
  std::uint32_t feature_count;
  std::uint32_t parameter_count;
  std::uint64_t header_length;
  std::uint64_t payload_length;
  double threshold;
  Digest vocabulary_digest;
  Digest schema;
  std::uint64_t reserved;
};

// The header's fields, little-endian, read only after the digest check.
Header decode_header(std::span<const std::uint8_t> file) noexcept {
  const HeaderLayout& at = kHeaderLayout;
  auto field = [&](HeaderSlot slot) { return load_le(file, slot.offset, slot.width); };
  auto u32 = [&](HeaderSlot slot) { return static_cast<std::uint32_t>(field(slot)); };
  auto u8 = [&](HeaderSlot slot) { return static_cast<std::uint8_t>(field(slot)); };
  auto digest = [&](HeaderSlot slot) {
    Digest d{};
    std::memcpy(d.data(), file.data() + slot.offset, d.size());
    return d;
  };
  return Header{
      .magic = file.subspan(at.magic.offset, at.magic.width),
      .format_version = u32(at.format_version),
      .layout_revision = u32(at.layout_revision),
      .schema_revision = u32(at.schema_revision),
      .experiment = u8(at.experiment),
      .model_family = u8(at.model_family),
      .representation = u8(at.representation),
      .precision = u8(at.precision),
      .feature_count = u32(at.feature_count),
      .parameter_count = u32(at.parameter_count),
      .header_length = field(at.header_length),
      .payload_length = field(at.payload_length),
      .threshold = std::bit_cast<double>(field(at.threshold)),
      .vocabulary_digest = digest(at.vocabulary_digest),
      .schema = digest(at.schema),
      .reserved = field(at.reserved),
  };
}

ModelError error(Reason reason) { return ModelError{.reason = reason}; }
ModelError header_field(HeaderField field) { return ModelError{.reason = Reason::HeaderFieldInvalid, .field = field}; }

bool all_zero(const Digest& digest) noexcept {
  return std::all_of(digest.begin(), digest.end(), [](std::uint8_t b) { return b == 0; });
}

// Check 4: the header on its own, field by field. Returns the experiment's layout.
std::expected<const ExperimentLayout*, ModelError> check_header(const Header& h, std::uint64_t parameters_limit) {
  if (!std::equal(h.magic.begin(), h.magic.end(), kArtifactMagic.begin()))
    return std::unexpected(error(Reason::BadMagic));
  if (h.format_version != 1) {
    return std::unexpected(ModelError{.reason = Reason::UnsupportedFormatVersion, .value = h.format_version});
  }
  if (h.layout_revision != 1) return std::unexpected(header_field(HeaderField::Layout));
  if (h.schema_revision != 1) return std::unexpected(header_field(HeaderField::Schema));
  if (h.experiment < 1 || h.experiment > kExperiments.size())
    return std::unexpected(header_field(HeaderField::Experiment));
  const ExperimentLayout& layout = kExperiments[h.experiment - 1];
  if (h.model_family != layout.model_family) return std::unexpected(header_field(HeaderField::ModelFamily));
  if (h.representation != layout.representation) return std::unexpected(header_field(HeaderField::Representation));
  if (h.precision != kSingle && h.precision != kDouble) {
    return std::unexpected(ModelError{.reason = Reason::InvalidPrecision, .value = h.precision});
  }
  if (h.precision != layout.precision) return std::unexpected(header_field(HeaderField::Precision));
  if (h.feature_count != layout.feature_count) return std::unexpected(header_field(HeaderField::FeatureCount));
  if (h.parameter_count > parameters_limit) {
    return std::unexpected(
        ModelError{.reason = Reason::TooLarge, .value = h.parameter_count, .limit = parameters_limit});
  }
  const bool parameters_fit =
      layout.parameter_count ? h.parameter_count == *layout.parameter_count : h.parameter_count >= kMinTreeParameters;
  if (!parameters_fit) return std::unexpected(header_field(HeaderField::ParameterCount));
  if (h.header_length != kHeaderBytes) return std::unexpected(header_field(HeaderField::HeaderLength));
  // Written so that not-a-number fails every comparison and is refused.
  if (!(std::isfinite(h.threshold) && h.threshold >= 0.0 && h.threshold <= 1.0)) {
    return std::unexpected(error(Reason::InvalidThreshold));
  }
  if (h.experiment != kE10Experiment && !all_zero(h.vocabulary_digest)) {
    return std::unexpected(header_field(HeaderField::VocabularyDigest));
  }
  if (h.schema != schema_digest()) return std::unexpected(header_field(HeaderField::Schema));
  if (h.reserved != 0) return std::unexpected(header_field(HeaderField::Layout));
  const bool payload_fits =
      layout.payload_length ? h.payload_length == *layout.payload_length : h.payload_length >= kMinTreePayload;
  if (!payload_fits) return std::unexpected(header_field(HeaderField::PayloadLength));
  return &layout;
}

// Both digests of a load from one pass over the file: the whole file's, and
// that of all but its last 32 bytes, which are the header and payload
// whenever the length checks pass (the file is then header, payload and
// trailer exactly).
struct FileDigests {
  Digest whole;
  Digest before_trailer;
};

FileDigests digest_file(std::span<const std::uint8_t> file) noexcept {
  const std::size_t before_trailer = file.size() >= kTrailerBytes ? file.size() - kTrailerBytes : 0;
  Sha256 hash;
  hash.update(file.first(before_trailer));
  Sha256 up_to_trailer = hash;
  hash.update(file.subspan(before_trailer));
  return {.whole = hash.finish(), .before_trailer = up_to_trailer.finish()};
}

// Check 5: the file's length against the header, then the trailer.
std::expected<void, ModelError> check_extent(std::span<const std::uint8_t> file, const Header& h,
                                             std::uint64_t artifact_bytes_limit, const FileDigests& digests) {
  constexpr std::uint64_t kFrame = kHeaderBytes + kTrailerBytes;
  if (h.payload_length > std::numeric_limits<std::uint64_t>::max() - kFrame) {
    return std::unexpected(error(Reason::LengthOverflow));
  }
  const std::uint64_t expected_length = kFrame + h.payload_length;
  if (expected_length > artifact_bytes_limit) {
    return std::unexpected(
        ModelError{.reason = Reason::TooLarge, .value = expected_length, .limit = artifact_bytes_limit});
  }
  if (file.size() < expected_length) {
    return std::unexpected(ModelError{.reason = Reason::Truncated, .value = expected_length - file.size()});
  }
  if (file.size() > expected_length) {
    return std::unexpected(ModelError{.reason = Reason::TrailingBytes, .value = file.size() - expected_length});
  }
  const std::size_t sealed = kHeaderBytes + static_cast<std::size_t>(h.payload_length);
  // The lengths agree, so the bytes before the trailer are exactly the sealed ones.
  const Digest& computed = digests.before_trailer;
  if (!std::equal(computed.begin(), computed.end(), file.begin() + static_cast<std::ptrdiff_t>(sealed))) {
    return std::unexpected(ModelError{.reason = Reason::DigestMismatch, .value = 1});
  }
  return {};
}

// The payload as consecutive f32 words, split in tensor order.
// Returns how many payload bytes were consumed.
std::size_t split_payload(std::span<const std::uint8_t> payload, E10Parameters& p) noexcept {
  std::size_t at = 0;
  auto take = [&](std::span<float> tensor) {
    for (float& value : tensor) {
      // Four bytes spelled out: the compiler makes them one load.
      const std::uint32_t word = std::uint32_t{payload[at]} | std::uint32_t{payload[at + 1]} << 8 |
                                 std::uint32_t{payload[at + 2]} << 16 | std::uint32_t{payload[at + 3]} << 24;
      value = std::bit_cast<float>(word);
      at += 4;
    }
  };
  take(p.embedding);
  take(p.kernel);
  take(p.convolution_bias);
  take(p.output_weights);
  take(std::span(&p.output_bias, 1));
  return at;
}

std::optional<std::size_t> first_non_finite(std::span<const float> tensor) noexcept {
  for (std::size_t i = 0; i < tensor.size(); ++i) {
    if (!std::isfinite(tensor[i])) return i;
  }
  return std::nullopt;
}

// Check 8: finite values tensor by tensor, the padding row after the embedding.
std::expected<void, ModelError> check_parameters(const E10Parameters& p) {
  auto finite = [](Tensor tensor, std::span<const float> values) -> std::expected<void, ModelError> {
    if (auto at = first_non_finite(values)) {
      return std::unexpected(ModelError{.reason = Reason::NonFiniteParameter, .tensor = tensor, .index = *at});
    }
    return {};
  };
  if (auto ok = finite(Tensor::Embedding, p.embedding); !ok) return ok;
  // The padding id embeds to zero; -0 compares equal to 0 and is accepted.
  for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
    if (p.embedding_at(representation::kPaddingId, c) != 0.0F) {
      return std::unexpected(ModelError{.reason = Reason::NonZeroPaddingRow, .index = c});
    }
  }
  if (auto ok = finite(Tensor::ConvolutionKernel, p.kernel); !ok) return ok;
  if (auto ok = finite(Tensor::ConvolutionBias, p.convolution_bias); !ok) return ok;
  if (auto ok = finite(Tensor::OutputWeights, p.output_weights); !ok) return ok;
  return finite(Tensor::OutputBias, std::span(&p.output_bias, 1));
}

}  // namespace

const Digest& schema_digest() noexcept {
  static const Digest digest = [] {
    auto u64 = [](Sha256& hash, std::uint64_t value) {
      std::array<std::uint8_t, 8> le{};
      store_le(le, 0, value, le.size());
      hash.update(le);
    };
    Sha256 hash;
    hash.update(deployment::kSchemaDomainTag);
    const std::array<std::uint8_t, 1> zero{0};
    hash.update(zero);
    u64(hash, kInferenceSpecId.size());
    hash.update(kInferenceSpecId);
    u64(hash, representation::kRepresentationSpecId.size());
    hash.update(representation::kRepresentationSpecId);
    return hash.finish();
  }();
  return digest;
}

namespace {

// The artifact from one bounded read of its file: a read failure, or the
// checks on the bytes read.
std::expected<ModelArtifact, ModelError> verify_read(
    const std::expected<std::vector<std::uint8_t>, BoundedReadError>& file, const Digest& expected_digest,
    std::uint64_t artifact_bytes_limit, std::uint64_t parameters_limit) {
  if (!file) {
    const BoundedReadError& failed = file.error();
    switch (failed.reason) {
      case BoundedReadError::Reason::Io: return std::unexpected(ModelError{.reason = Reason::Io, .io = failed.io});
      case BoundedReadError::Reason::LengthOverflow: return std::unexpected(error(Reason::LengthOverflow));
      case BoundedReadError::Reason::TooLarge:
        return std::unexpected(ModelError{.reason = Reason::TooLarge, .limit = failed.limit});
      case BoundedReadError::Reason::Allocation:
        return std::unexpected(ModelError{.reason = Reason::AllocationFailure, .value = failed.size});
    }
  }
  return ModelArtifact::verify(*file, expected_digest, artifact_bytes_limit, parameters_limit);
}

}  // namespace

std::expected<ModelArtifact, ModelError> ModelArtifact::read(const std::filesystem::path& path,
                                                             const Digest& expected_digest,
                                                             std::uint64_t artifact_bytes_limit,
                                                             std::uint64_t parameters_limit) {
  return verify_read(read_file_bounded(path, artifact_bytes_limit), expected_digest, artifact_bytes_limit,
                     parameters_limit);
}

std::expected<ModelArtifact, ModelError> ModelArtifact::read(int fd, const Digest& expected_digest,
                                                             std::uint64_t artifact_bytes_limit,
                                                             std::uint64_t parameters_limit) {
  return verify_read(read_descriptor_bounded(fd, artifact_bytes_limit), expected_digest, artifact_bytes_limit,
                     parameters_limit);
}

std::expected<ModelArtifact, ModelError> ModelArtifact::verify(std::span<const std::uint8_t> file,
                                                               const Digest& expected_digest,
                                                               std::uint64_t artifact_bytes_limit,
                                                               std::uint64_t parameters_limit) {
  if (file.size() > artifact_bytes_limit) {
    return std::unexpected(ModelError{.reason = Reason::TooLarge, .limit = artifact_bytes_limit});
  }
  const FileDigests digests = digest_file(file);
  if (digests.whole != expected_digest)
    return std::unexpected(ModelError{.reason = Reason::DigestMismatch, .value = 0});
  if (file.size() < kHeaderBytes) {
    return std::unexpected(ModelError{.reason = Reason::Truncated, .value = kHeaderBytes, .limit = file.size()});
  }
  const Header header = decode_header(file);
  auto layout = check_header(header, parameters_limit);
  if (!layout) return std::unexpected(layout.error());
  if (auto extent = check_extent(file, header, artifact_bytes_limit, digests); !extent) {
    return std::unexpected(extent.error());
  }
  if (header.experiment != kE10Experiment) {
    return std::unexpected(ModelError{.reason = Reason::DisabledRoute, .value = header.model_family});
  }

  std::unique_ptr<Block> block;
  try {
    block = std::make_unique<Block>();
  } catch (const std::bad_alloc&) {
    return std::unexpected(ModelError{.reason = Reason::AllocationFailure, .value = sizeof(Block)});
  }
  const auto payload = file.subspan(kHeaderBytes, static_cast<std::size_t>(header.payload_length));
  const std::size_t consumed = split_payload(payload, block->parameters);
  if (auto ok = check_parameters(block->parameters); !ok) return std::unexpected(ok.error());
  block->lanes = FilterLanes::of(block->parameters);
  block->vocabulary_digest = header.vocabulary_digest;
  block->threshold = header.threshold;

  // Check 9: the built model against the header. The checks above already
  // imply each of these; they stay so that the model never disagrees with it.
  if (consumed != payload.size()) {
    return std::unexpected(ModelError{.reason = Reason::TrailingBytes, .value = payload.size() - consumed});
  }
  if (header.feature_count != 0) return std::unexpected(header_field(HeaderField::FeatureCount));
  if (header.parameter_count != kE10Parameters) return std::unexpected(header_field(HeaderField::ParameterCount));
  if (header.precision != kSingle) return std::unexpected(header_field(HeaderField::Precision));
  if (std::bit_cast<std::uint64_t>(block->threshold) != std::bit_cast<std::uint64_t>(header.threshold)) {
    return std::unexpected(header_field(HeaderField::Threshold));
  }
  if (block->vocabulary_digest != header.vocabulary_digest) return std::unexpected(error(Reason::VocabularyMismatch));
  return ModelArtifact(std::move(block));
}

}  // namespace tessil::inference
