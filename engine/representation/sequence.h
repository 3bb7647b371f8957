// Sequence-pair encoding ("tessil-representation-2026-11-29"): one source
// becomes a `TokenSequence` of 1024 vocabulary ids; two form a `SequencePair`.
//
// A source of n tokens fills slots 0..min(n,1024)-1 and pads the rest with 0.
// Over 1024 tokens the first 512 and the last 512 are kept. A window w covers
// slots w, w+1, w+2 and is valid when it holds three tokens that were
// adjacent in the source: w + 3 <= retained, and for a truncated sequence w is
// neither 510 nor 511 (they straddle the head/tail join).
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "engine/lexer/scanner.h"
#include "engine/representation/vocabulary.h"
#include "engine/sha256.h"

namespace tessil::representation {

inline constexpr std::string_view kRepresentationSpecId = "tessil-representation-2026-11-29";
static_assert(kRepresentationSpecId.size() == 32);

inline constexpr std::size_t kSequenceLength = 1024;
inline constexpr std::size_t kKernelWidth = 3;
inline constexpr std::size_t kWindowPositions = kSequenceLength - kKernelWidth + 1;  // 1022
inline constexpr std::size_t kHeadTokens = 512;
inline constexpr std::size_t kTailTokens = 512;
static_assert(kHeadTokens + kTailTokens == kSequenceLength);
// The two windows that straddle the join of a truncated sequence's kept head
// (slots 0..511) and tail (512..1023): never valid.
inline constexpr std::size_t kFirstJoinWindow = kHeadTokens - kKernelWidth + 1;  // 510
inline constexpr std::size_t kLastJoinWindow = kHeadTokens - 1;                  // 511
inline constexpr std::size_t kPairPayloadBytes = 2 * kSequenceLength;

// Why a representation failed. Declared order and lower-case codes are fixed;
// the encoder raises only LexerError and MissingVocabulary.
enum class RepresentationErrorKind : std::uint8_t {
  LexerError,
  AllocationFailed,
  InvalidExperiment,
  DisabledRoute,
  RepresentationMismatch,
  InvalidFeatureCount,
  InvalidFeatureValue,
  FeatureNotInRepresentation,
  VocabularyCapacityExceeded,
  EmptyVocabularyToken,
  DuplicateVocabularyToken,
  DuplicateVocabularyId,
  InvalidVocabularyId,
  UnassignedVocabularyId,
  InvalidVocabularyOrder,
  MissingVocabulary,
  InvalidSequenceLength,
  InvalidTokenId,
  UnexpectedPadding,
  MissingPadding,
  InvalidSequenceMetadata,
  InvalidMaskLength,
  InvalidMaskValue,
  InvalidWindowIndex,
  SpecificationMismatch,
  IntegrityMismatch,
  InvalidArtifact,
  ArtifactIo,
};

inline constexpr std::size_t kRepresentationErrorKindCount = 28;

// "lexer_error", "allocation_failed", ..., "artifact_io".
[[nodiscard]] std::string_view representation_error_code(RepresentationErrorKind kind) noexcept;

struct RepresentationError {
  RepresentationErrorKind kind = RepresentationErrorKind::LexerError;
  std::optional<lexer::LexError> lex{};  // the scanner's failure, for LexerError

  [[nodiscard]] std::string_view code() const noexcept { return representation_error_code(kind); }
};

using TokenIds = std::array<std::uint8_t, kSequenceLength>;
using WindowMask = std::bitset<kWindowPositions>;

// The encoded form of one source: 1024 ids, the vocabulary digest that
// encoded them and the source's token count before truncation. A plain
// value: `encode_sequence` makes valid ones; tests may build any.
class TokenSequence {
 public:
  TokenSequence(const TokenIds& ids, const Digest& vocabulary_digest, std::uint64_t token_count) noexcept
      : ids_(ids), vocabulary_digest_(vocabulary_digest), token_count_(token_count) {}

  [[nodiscard]] const TokenIds& ids() const noexcept { return ids_; }
  [[nodiscard]] const Digest& vocabulary_digest() const noexcept { return vocabulary_digest_; }
  [[nodiscard]] std::uint64_t token_count() const noexcept { return token_count_; }

  // min(token_count, 1024): the filled slots 0..retained-1.
  [[nodiscard]] std::size_t retained_tokens() const noexcept {
    return token_count_ < kSequenceLength ? static_cast<std::size_t>(token_count_) : kSequenceLength;
  }
  // 1024 - retained_tokens().
  [[nodiscard]] std::size_t padding_tokens() const noexcept;
  // Slots holding the unknown id 1.
  [[nodiscard]] std::size_t unknown_tokens() const noexcept;
  // token_count > 1024.
  [[nodiscard]] bool truncated() const noexcept { return token_count_ > kSequenceLength; }
  // Window w in 0..1021 is valid (false for any w outside that range).
  [[nodiscard]] bool is_valid_window(std::size_t window) const noexcept {
    if (window >= kWindowPositions || window + kKernelWidth > retained_tokens()) return false;
    return !truncated() || (window != kFirstJoinWindow && window != kLastJoinWindow);
  }
  // Bit w is is_valid_window(w).
  [[nodiscard]] WindowMask valid_window_mask() const noexcept;
  // n - 2 for 3 <= n <= 1024, 0 for n < 3, 1020 for n > 1024.
  [[nodiscard]] std::size_t valid_windows() const noexcept;

  friend bool operator==(const TokenSequence&, const TokenSequence&) = default;

 private:
  TokenIds ids_;
  Digest vocabulary_digest_;
  std::uint64_t token_count_;
};

struct SequencePair {
  TokenSequence first;   // source A
  TokenSequence second;  // source B
  Digest vocabulary_digest;

  friend bool operator==(const SequencePair&, const SequencePair&) = default;
};

// The ids of an already scanned source: the tokens' canonical keys looked up
// in `vocabulary`, head and tail kept past 1024 tokens. Never fails.
[[nodiscard]] TokenSequence encode_tokens(const lexer::TokenStream& tokens, const Vocabulary& vocabulary) noexcept;

// The index in the scanned token stream of the token held by `slot` (which
// must be below min(token_count, 1024)): the slot itself, or for a truncated
// sequence's tail slots (512 and up) the matching token of the last 512.
[[nodiscard]] std::uint64_t token_index_of_slot(std::size_t slot, std::uint64_t token_count) noexcept;

// Scans `source` (UTF-8, at most 65536 bytes: the caller's guarantee) and
// encodes it. Fails only with LexerError. The only allocation is the scan.
[[nodiscard]] std::expected<TokenSequence, RepresentationError> encode_sequence(std::string_view source,
                                                                                const Vocabulary& vocabulary);

// Encodes A, then B (B untouched when A fails). Without a vocabulary it
// fails with MissingVocabulary before scanning anything.
[[nodiscard]] std::expected<SequencePair, RepresentationError> encode_pair(std::string_view source_a,
                                                                           std::string_view source_b,
                                                                           const Vocabulary* vocabulary);

}  // namespace tessil::representation
