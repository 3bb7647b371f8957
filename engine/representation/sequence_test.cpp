#include "engine/representation/sequence.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/representation/vocabulary.h"
#include "engine/testing/model_files.h"

namespace tessil::representation {
namespace {

// Ids of the sample vocabulary.
constexpr std::uint8_t kIdent = 2;
constexpr std::uint8_t kOpen = 3;
constexpr std::uint8_t kDef = 6;

// `n` identifier tokens.
std::string identifiers(std::size_t n) {
  std::string source;
  for (std::size_t i = 0; i < n; ++i) source += "x ";
  return source;
}

struct Expected {
  std::size_t tokens;
  std::size_t retained;
  std::size_t valid_windows;
  bool truncated;
};

TEST(Sequence, DerivedQuantitiesFollowTheTokenCount) {
  const Vocabulary vocabulary = testing::sample_vocabulary();
  const Expected cases[] = {
      {0, 0, 0, false},       {1, 1, 0, false},          {2, 2, 0, false},         {3, 3, 1, false},
      {500, 500, 498, false}, {1024, 1024, 1022, false}, {1025, 1024, 1020, true}, {5000, 1024, 1020, true},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.tokens);
    auto sequence = encode_sequence(identifiers(c.tokens), vocabulary);
    ASSERT_TRUE(sequence.has_value());
    EXPECT_EQ(sequence->token_count(), c.tokens);
    EXPECT_EQ(sequence->retained_tokens(), c.retained);
    EXPECT_EQ(sequence->padding_tokens(), kSequenceLength - c.retained);
    EXPECT_EQ(sequence->valid_windows(), c.valid_windows);
    EXPECT_EQ(sequence->valid_window_mask().count(), c.valid_windows);
    EXPECT_EQ(sequence->truncated(), c.truncated);
    EXPECT_EQ(sequence->unknown_tokens(), 0U);
    EXPECT_EQ(sequence->vocabulary_digest(), vocabulary.digest());
    for (std::size_t slot = 0; slot < kSequenceLength; ++slot) {
      ASSERT_EQ(sequence->ids()[slot], slot < c.retained ? kIdent : kPaddingId) << slot;
    }
    // No valid window reaches a padding slot.
    for (std::size_t w = 0; w < kWindowPositions; ++w) {
      if (sequence->is_valid_window(w)) {
        ASSERT_LE(w + kKernelWidth, c.retained) << w;
      }
    }
  }
}

TEST(Sequence, WindowsOfShortFullAndTruncatedSequences) {
  const TokenIds ids{};
  const Digest digest{};
  const TokenSequence three(ids, digest, 3);
  EXPECT_TRUE(three.is_valid_window(0));
  EXPECT_FALSE(three.is_valid_window(1));

  const TokenSequence full(ids, digest, 1024);
  EXPECT_TRUE(full.is_valid_window(510));
  EXPECT_TRUE(full.is_valid_window(511));
  EXPECT_TRUE(full.is_valid_window(1021));
  EXPECT_FALSE(full.is_valid_window(1022));

  const TokenSequence cut(ids, digest, 1025);
  EXPECT_TRUE(cut.is_valid_window(509));
  EXPECT_FALSE(cut.is_valid_window(510));
  EXPECT_FALSE(cut.is_valid_window(511));
  EXPECT_TRUE(cut.is_valid_window(512));
  EXPECT_TRUE(cut.is_valid_window(1021));
  EXPECT_FALSE(cut.is_valid_window(1022));
  EXPECT_FALSE(cut.is_valid_window(SIZE_MAX));
}

TEST(Sequence, TruncationKeepsHeadAndTail) {
  // 1025 tokens: token 511 is "def", token 512 "return" (dropped), 513 "(".
  std::string source = identifiers(511) + "def return ( " + identifiers(511);
  auto sequence = encode_sequence(source, testing::sample_vocabulary());
  ASSERT_TRUE(sequence.has_value());
  ASSERT_EQ(sequence->token_count(), 1025U);
  EXPECT_EQ(sequence->ids()[510], kIdent);
  EXPECT_EQ(sequence->ids()[511], kDef);
  EXPECT_EQ(sequence->ids()[512], kOpen);
  EXPECT_EQ(sequence->ids()[1023], kIdent);
  EXPECT_EQ(std::count(sequence->ids().begin(), sequence->ids().end(), std::uint8_t{7}), 0);  // "return"
}

TEST(Sequence, KeysAbsentFromTheVocabularyAreUnknown) {
  // "class" and "+" are not in the sample vocabulary; the comment is no token.
  auto sequence = encode_sequence("def f(a): return a + 1 # note\nclass", testing::sample_vocabulary());
  ASSERT_TRUE(sequence.has_value());
  const std::uint8_t expected[] = {kDef, kIdent, kOpen, kIdent, 4, 5, 7, kIdent, kUnknownId, 8, kUnknownId};
  ASSERT_EQ(sequence->retained_tokens(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(sequence->ids()[i], expected[i]) << i;
  EXPECT_EQ(sequence->unknown_tokens(), 2U);

  auto empty = Vocabulary::build({});
  auto all_unknown = encode_sequence("def f(a): return a", *empty);
  ASSERT_TRUE(all_unknown.has_value());
  EXPECT_EQ(all_unknown->unknown_tokens(), all_unknown->retained_tokens());
  EXPECT_EQ(all_unknown->retained_tokens(), 8U);
}

TEST(Sequence, PairEncodingIsCanonicalAndChecksItsInputs) {
  const Vocabulary vocabulary = testing::sample_vocabulary();
  auto first = encode_pair("def f(): return 1", identifiers(2000), &vocabulary);
  auto again = encode_pair("def f(): return 1", identifiers(2000), &vocabulary);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(first->vocabulary_digest, vocabulary.digest());
  EXPECT_EQ(first->second.token_count(), 2000U);

  auto missing = encode_pair("a", "b", nullptr);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, RepresentationErrorKind::MissingVocabulary);
  EXPECT_EQ(missing.error().code(), "missing_vocabulary");

  const std::string too_long(65537, 'x');
  auto lexer_failure = encode_pair(too_long, "b", &vocabulary);
  ASSERT_FALSE(lexer_failure.has_value());
  EXPECT_EQ(lexer_failure.error().code(), "lexer_error");
  ASSERT_TRUE(lexer_failure.error().lex.has_value());
  EXPECT_EQ(lexer_failure.error().lex->reason, lexer::LexError::Reason::SourceTooLarge);
  EXPECT_EQ(encode_pair("b", too_long, &vocabulary).error().code(), "lexer_error");
}

TEST(Sequence, ErrorCodesFollowTheDeclaredOrder) {
  EXPECT_EQ(representation_error_code(RepresentationErrorKind::LexerError), "lexer_error");
  EXPECT_EQ(representation_error_code(RepresentationErrorKind::AllocationFailed), "allocation_failed");
  EXPECT_EQ(representation_error_code(RepresentationErrorKind::MissingVocabulary), "missing_vocabulary");
  EXPECT_EQ(representation_error_code(RepresentationErrorKind::InvalidWindowIndex), "invalid_window_index");
  EXPECT_EQ(representation_error_code(RepresentationErrorKind::ArtifactIo), "artifact_io");
  EXPECT_EQ(static_cast<int>(RepresentationErrorKind::MissingVocabulary), 15);
}

}  // namespace
}  // namespace tessil::representation
