#include "engine/representation/sequence.h"

#include <algorithm>
#include <array>

#include "engine/lexer/grammar.h"
#include "engine/representation/vocabulary.h"

namespace tessil::representation {
namespace {

constexpr std::array<std::string_view, kRepresentationErrorKindCount> kCodes = {
    "lexer_error",
    "allocation_failed",
    "invalid_experiment",
    "disabled_route",
    "representation_mismatch",
    "invalid_feature_count",
    "invalid_feature_value",
    "feature_not_in_representation",
    "vocabulary_capacity_exceeded",
    "empty_vocabulary_token",
    "duplicate_vocabulary_token",
    "duplicate_vocabulary_id",
    "invalid_vocabulary_id",
    "unassigned_vocabulary_id",
    "invalid_vocabulary_order",
    "missing_vocabulary",
    "invalid_sequence_length",
    "invalid_token_id",
    "unexpected_padding",
    "missing_padding",
    "invalid_sequence_metadata",
    "invalid_mask_length",
    "invalid_mask_value",
    "invalid_window_index",
    "specification_mismatch",
    "integrity_mismatch",
    "invalid_artifact",
    "artifact_io",
};
static_assert(static_cast<std::size_t>(RepresentationErrorKind::ArtifactIo) + 1 == kCodes.size());

std::uint8_t id_of(const lexer::Token& token, const Vocabulary& vocabulary) noexcept {
  return vocabulary.lookup(lexer::canonical_key(token)).value_or(kUnknownId);
}

}  // namespace

std::string_view representation_error_code(RepresentationErrorKind kind) noexcept {
  return kCodes[static_cast<std::size_t>(kind)];
}

std::size_t TokenSequence::padding_tokens() const noexcept { return kSequenceLength - retained_tokens(); }

std::size_t TokenSequence::unknown_tokens() const noexcept {
  return static_cast<std::size_t>(std::count(ids_.begin(), ids_.end(), kUnknownId));
}

WindowMask TokenSequence::valid_window_mask() const noexcept {
  WindowMask mask;
  for (std::size_t w = 0; w < kWindowPositions; ++w) mask[w] = is_valid_window(w);
  return mask;
}

std::size_t TokenSequence::valid_windows() const noexcept { return valid_window_mask().count(); }

TokenSequence encode_tokens(const lexer::TokenStream& tokens, const Vocabulary& vocabulary) noexcept {
  const std::size_t n = tokens.size();
  TokenIds ids{};
  if (n <= kSequenceLength) {
    for (std::size_t i = 0; i < n; ++i) ids[i] = id_of(tokens[i], vocabulary);
  } else {
    // Head and tail; the middle tokens are scanned but never looked up.
    for (std::size_t i = 0; i < kHeadTokens; ++i) ids[i] = id_of(tokens[i], vocabulary);
    for (std::size_t i = 0; i < kTailTokens; ++i) {
      ids[kHeadTokens + i] = id_of(tokens[n - kTailTokens + i], vocabulary);
    }
  }
  return TokenSequence(ids, vocabulary.digest(), n);
}

std::uint64_t token_index_of_slot(std::size_t slot, std::uint64_t token_count) noexcept {
  if (token_count <= kSequenceLength || slot < kHeadTokens) return slot;
  return token_count - kSequenceLength + slot;
}

std::expected<TokenSequence, RepresentationError> encode_sequence(std::string_view source,
                                                                  const Vocabulary& vocabulary) {
  // One token list per thread, scanned into again and again: after the
  // first encodings it has room for any source and a scan allocates nothing.
  thread_local lexer::TokenStream tokens;
  if (auto scanned = lexer::scan(source, tokens); !scanned)
    return std::unexpected(RepresentationError{.kind = RepresentationErrorKind::LexerError, .lex = scanned.error()});
  const TokenSequence sequence = encode_tokens(tokens, vocabulary);
  tokens.clear();  // the tokens point into `source`; none outlives this call
  return sequence;
}

std::expected<SequencePair, RepresentationError> encode_pair(std::string_view source_a, std::string_view source_b,
                                                             const Vocabulary* vocabulary) {
  if (vocabulary == nullptr)
    return std::unexpected(RepresentationError{.kind = RepresentationErrorKind::MissingVocabulary});
  auto first = encode_sequence(source_a, *vocabulary);
  if (!first) return std::unexpected(first.error());
  auto second = encode_sequence(source_b, *vocabulary);
  if (!second) return std::unexpected(second.error());
  return SequencePair{.first = *first, .second = *second, .vocabulary_digest = vocabulary->digest()};
}

}  // namespace tessil::representation
