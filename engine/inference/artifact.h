// The model artifact "E10.bin": layout, verification and the accepted model.
//
// File = 128-byte header | payload of L bytes | 32-byte trailer, where the
// trailer is SHA-256 of header and payload. Little-endian throughout; the
// header's fields are `kHeaderLayout` below. Only experiment E10 (family 3,
// representation 3, f32, 3649 parameters, L = 14596) is accepted; every other
// one is verified in full, then refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "engine/inference/model_error.h"
#include "engine/sha256.h"

namespace tessil::inference {

inline constexpr std::string_view kInferenceSpecId = "tessil-inference-2026-11-30";
static_assert(kInferenceSpecId.size() == 27);

inline constexpr std::string_view kArtifactMagic = "TESSILML";
inline constexpr std::size_t kHeaderBytes = 128;
inline constexpr std::size_t kTrailerBytes = 32;

// Where one header field lies: byte offset in the header and width in bytes.
struct HeaderSlot {
  std::size_t offset;
  std::size_t width;
};

// The header's fields in file order; the reader and the test writer both
// lay the header out from this one table.
struct HeaderLayout {
  HeaderSlot magic{0, 8};                // "TESSILML"
  HeaderSlot format_version{8, 4};       // u32, 1
  HeaderSlot layout_revision{12, 4};     // u32, 1
  HeaderSlot schema_revision{16, 4};     // u32, 1
  HeaderSlot experiment{20, 1};          // u8, 1..10
  HeaderSlot model_family{21, 1};        // u8
  HeaderSlot representation{22, 1};      // u8
  HeaderSlot precision{23, 1};           // u8, 1 f32, 2 f64
  HeaderSlot feature_count{24, 4};       // u32
  HeaderSlot parameter_count{28, 4};     // u32
  HeaderSlot header_length{32, 8};       // u64, 128
  HeaderSlot payload_length{40, 8};      // u64, L
  HeaderSlot threshold{48, 8};           // f64 decision threshold, 0..1
  HeaderSlot vocabulary_digest{56, 32};  // SHA-256 of the vocabulary (E10), else zero
  HeaderSlot schema{88, 32};             // schema_digest()
  HeaderSlot reserved{120, 8};           // u64, 0
};
inline constexpr HeaderLayout kHeaderLayout{};

// True when the slots follow each other without gap or overlap and fill
// exactly kHeaderBytes.
constexpr bool fills_header(const HeaderLayout& l) {
  const HeaderSlot slots[] = {l.magic,         l.format_version,    l.layout_revision, l.schema_revision,
                              l.experiment,    l.model_family,      l.representation,  l.precision,
                              l.feature_count, l.parameter_count,   l.header_length,   l.payload_length,
                              l.threshold,     l.vocabulary_digest, l.schema,          l.reserved};
  std::size_t next = 0;
  for (const HeaderSlot& slot : slots) {
    if (slot.offset != next) return false;
    next += slot.width;
  }
  return next == kHeaderBytes;
}
static_assert(fills_header(kHeaderLayout));
static_assert(kHeaderLayout.magic.width == kArtifactMagic.size());
static_assert(kHeaderLayout.vocabulary_digest.width == kDigestBytes && kHeaderLayout.schema.width == kDigestBytes);

// E10 dimensions.
inline constexpr std::size_t kTokenIds = 128;
inline constexpr std::size_t kEmbeddingWidth = 16;
inline constexpr std::size_t kFilters = 32;
inline constexpr std::size_t kTaps = 3;
inline constexpr std::size_t kE10Parameters = 3649;
inline constexpr std::size_t kE10PayloadBytes = kE10Parameters * 4;
inline constexpr std::size_t kE10ArtifactBytes = kHeaderBytes + kE10PayloadBytes + kTrailerBytes;
inline constexpr std::uint8_t kE10Experiment = 10;
inline constexpr std::uint8_t kE10ModelFamily = 3;
static_assert(kE10Parameters ==
                  kTokenIds * kEmbeddingWidth + kFilters * kEmbeddingWidth * kTaps + kFilters + kFilters + 1,
              "embedding, kernel, convolution bias, output weights, output bias");

// The E10 parameters in payload order, each tensor row-major.
struct E10Parameters {
  std::array<float, kTokenIds * kEmbeddingWidth> embedding{};      // [128, 16]: row t is token id t
  std::array<float, kFilters * kEmbeddingWidth * kTaps> kernel{};  // [32, 16, 3]: filter, channel, tap
  std::array<float, kFilters> convolution_bias{};                  // [32]
  std::array<float, kFilters> output_weights{};                    // [1, 32]
  float output_bias = 0.0F;                                        // [1]

  [[nodiscard]] float embedding_at(std::size_t token, std::size_t channel) const noexcept {
    return embedding[token * kEmbeddingWidth + channel];
  }
  [[nodiscard]] float kernel_at(std::size_t filter, std::size_t channel, std::size_t tap) const noexcept {
    return kernel[(filter * kEmbeddingWidth + channel) * kTaps + tap];
  }

  friend bool operator==(const E10Parameters&, const E10Parameters&) = default;
};

// The convolution's parameters laid out for the kernels: for each (channel,
// tap) step, the 32 filters' kernel values side by side, so one step updates
// every filter's sum from consecutive memory.
struct alignas(64) FilterLanes {
  std::array<std::array<std::array<float, kFilters>, kTaps>, kEmbeddingWidth> kernel{};  // [c][k][f] = K[f][c][k]
  std::array<float, kFilters> bias{};                                                    // b[f]
  const float* embedding = nullptr;                                                      // E, [128][16]

  // Borrows `parameters.embedding`, which must outlive the lanes.
  [[nodiscard]] static FilterLanes of(const E10Parameters& parameters) noexcept;
};

// SHA-256 of the 92-byte schema message: schema domain tag, 0, u64 27,
// inference specification id, u64 32, representation specification id. Same on every call.
[[nodiscard]] const Digest& schema_digest() noexcept;

// The accepted E10 model: one heap block, immutable, cheap to move.
class ModelArtifact {
 public:
  // Reads `path` once (at most `artifact_bytes_limit` + 1 bytes, through an
  // 8192-byte buffer) and verifies it. The checks run in this order and the
  // first that fails is the error:
  //  1. the read: Io, AllocationFailure, TooLarge (over the limit);
  //  2. the whole file's SHA-256 is `expected_digest`: DigestMismatch (value 0);
  //  3. the file holds a whole header: Truncated;
  //  4. the header, field by field in file order: BadMagic, format version 1
  //     (UnsupportedFormatVersion), layout and schema revisions 1, experiment
  //     1..10 and that experiment's model family and representation, a known
  //     precision (InvalidPrecision) that is the experiment's, its feature
  //     count, a parameter count within `parameters_limit` (TooLarge) that is
  //     the experiment's, header length 128, a threshold in [0, 1]
  //     (InvalidThreshold), a zero vocabulary digest outside E10, the schema
  //     digest, reserved 0, the experiment's payload length; a field that
  //     fails is HeaderFieldInvalid naming it;
  //  5. the extent: header + payload + trailer without overflow
  //     (LengthOverflow) and within the limit (TooLarge), the file neither
  //     shorter (Truncated) nor longer (TrailingBytes), and the trailer the
  //     SHA-256 of header and payload (DigestMismatch, value 1);
  //  6. the route: only E10 is built (DisabledRoute);
  //  7. the model's block: AllocationFailure;
  //  8. the parameters in payload order, each tensor finite
  //     (NonFiniteParameter), the padding row of the embedding zero
  //     (NonZeroPaddingRow) right after the embedding;
  //  9. the built model agrees with the header: the whole payload taken,
  //     feature count, parameter count, precision, threshold bits
  //     (TrailingBytes, HeaderFieldInvalid) and vocabulary digest
  //     (VocabularyMismatch).
  [[nodiscard]] static std::expected<ModelArtifact, ModelError> read(const std::filesystem::path& path,
                                                                     const Digest& expected_digest,
                                                                     std::uint64_t artifact_bytes_limit,
                                                                     std::uint64_t parameters_limit);

  // The same, reading the open descriptor `fd` from where it stands; the
  // caller keeps it and closes it.
  [[nodiscard]] static std::expected<ModelArtifact, ModelError> read(int fd, const Digest& expected_digest,
                                                                     std::uint64_t artifact_bytes_limit,
                                                                     std::uint64_t parameters_limit);

  // Checks 2 to 9 of read() on bytes in memory, after check 1's size limit.
  // One pass of SHA-256 over the bytes gives both the whole-file digest and
  // the trailer's.
  [[nodiscard]] static std::expected<ModelArtifact, ModelError> verify(std::span<const std::uint8_t> file,
                                                                       const Digest& expected_digest,
                                                                       std::uint64_t artifact_bytes_limit,
                                                                       std::uint64_t parameters_limit);

  [[nodiscard]] std::uint8_t experiment() const noexcept { return kE10Experiment; }
  [[nodiscard]] double threshold() const noexcept { return model_->threshold; }
  [[nodiscard]] const Digest& vocabulary_digest() const noexcept { return model_->vocabulary_digest; }
  [[nodiscard]] const E10Parameters& parameters() const noexcept { return model_->parameters; }
  // The parameters laid out for the convolution kernels, once, at load.
  [[nodiscard]] const FilterLanes& lanes() const noexcept { return model_->lanes; }

 private:
  struct Block {
    Digest vocabulary_digest;
    double threshold;
    E10Parameters parameters;
    FilterLanes lanes;  // borrows parameters.embedding: the block never moves
  };
  explicit ModelArtifact(std::unique_ptr<const Block> model) noexcept : model_(std::move(model)) {}

  std::unique_ptr<const Block> model_;
};

}  // namespace tessil::inference
