#include "engine/inference/cnn.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "engine/testing/artifact_writer.h"
#include "engine/testing/model_files.h"

namespace tessil::inference {
namespace {

using representation::SequencePair;
using representation::TokenIds;
using representation::TokenSequence;

const Digest kVocabularyDigest = sha256(std::string_view("cnn test vocabulary"));

ModelArtifact model_of(const E10Parameters& parameters, double threshold = 0.5) {
  const auto file = write_e10_artifact(threshold, kVocabularyDigest, parameters);
  auto model = ModelArtifact::verify(file, sha256(file), 1048576, 16384);
  if (!model) throw std::logic_error("fixture model refused");
  return *std::move(model);
}

// Ids 1..127 in slots 0..count-1 from a fixed generator (the reference
// script cnn_reference.py draws the same ones).
TokenIds pseudo_random_ids(std::uint32_t seed, std::size_t count) {
  TokenIds ids{};
  std::uint32_t state = seed;
  for (std::size_t slot = 0; slot < count; ++slot) {
    state = state * 1664525U + 1013904223U;
    ids[slot] = static_cast<std::uint8_t>(1 + (state >> 16) % 127);
  }
  return ids;
}

TokenSequence sequence_of(const TokenIds& ids, std::uint64_t count, const Digest& digest = kVocabularyDigest) {
  return TokenSequence(ids, digest, count);
}

SequencePair pair_of(const TokenSequence& a, const TokenSequence& b) {
  return SequencePair{.first = a, .second = b, .vocabulary_digest = a.vocabulary_digest()};
}

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST(SiameseCnn, MatchesTheIndependentReferenceBitForBit) {
  // Expected values printed by engine/testing/cnn_reference.py.
  constexpr std::uint32_t kEncodingA[] = {
      0x3fd5387d, 0x3febf1ae, 0x3ff43b35, 0x3fb9d369, 0x3ff284df, 0x3fc35122, 0x3fbb9210, 0x3ff6ecb0,
      0x3fd12631, 0x3fc87d43, 0x3fb5bce6, 0x3fb8eeb5, 0x3fdc9049, 0x3fbd6d2f, 0x3fe84327, 0x3fd8184c,
      0x3fa3533a, 0x3fc3014a, 0x3fcb293d, 0x3fd90d6c, 0x3fbaf1a6, 0x401243ec, 0x40028967, 0x3fe763da,
      0x4002069a, 0x3fbfd56f, 0x4002ac33, 0x3ffe0ec6, 0x402d5f4c, 0x40096b32, 0x3fe4307e, 0x3ff52150};
  constexpr std::uint32_t kEncodingB[] = {
      0x3fcafd29, 0x3ffb6230, 0x3fcc2a50, 0x3fc1cd2c, 0x3fe8f09c, 0x40099955, 0x3fd2ddba, 0x3ff0d507,
      0x3fdd427a, 0x3fd38ad8, 0x3feeb748, 0x3ffd7692, 0x3ff0573b, 0x3fc7e4c9, 0x4005f763, 0x3fd857ab,
      0x3fc3572c, 0x3fcf7d12, 0x3fd17ddc, 0x3ff90d92, 0x3fe384d1, 0x40054f2d, 0x3fc88497, 0x3ff4144e,
      0x3ffddeeb, 0x3fbf23cb, 0x3fe3b6d6, 0x3ff1fcf6, 0x4028fa30, 0x400720a5, 0x3fd36b74, 0x4003b227};
  constexpr std::uint32_t kLogit = 0xbee32344;            // -0.44362843
  constexpr double kReferenceScore = 0.3908767273614596;  // with a double-precision exp

  const ModelArtifact model = model_of(testing::sample_parameters(3));
  const TokenSequence a = sequence_of(pseudo_random_ids(11, 700), 700);
  const TokenSequence b = sequence_of(pseudo_random_ids(12, 1024), 1500);  // truncated: windows 510, 511 skipped

  auto encoded_a = SiameseCnn::encode(model, a);
  auto encoded_b = SiameseCnn::encode(model, b);
  ASSERT_TRUE(encoded_a.has_value());
  ASSERT_TRUE(encoded_b.has_value());
  for (std::size_t f = 0; f < kFilters; ++f) {
    EXPECT_EQ(bits((*encoded_a)[f]), kEncodingA[f]) << f;
    EXPECT_EQ(bits((*encoded_b)[f]), kEncodingB[f]) << f;
  }
  auto output = SiameseCnn::evaluate(model, pair_of(a, b));
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(bits(output->logit), kLogit);
  // expf may differ from a double-precision exp in the last bit or two.
  EXPECT_NEAR(output->score, kReferenceScore, 1e-7);
  EXPECT_EQ(output->score, static_cast<double>(sigmoid(output->logit)));
  EXPECT_EQ(output->threshold, 0.5);
  EXPECT_EQ(output->experiment, 10);
}

TEST(SiameseCnn, SwappingTheSourcesGivesIdenticalBits) {
  const ModelArtifact model = model_of(testing::sample_parameters(5));
  const TokenSequence a = sequence_of(pseudo_random_ids(1, 300), 300);
  const TokenSequence b = sequence_of(pseudo_random_ids(2, 1024), 4000);
  auto ab = SiameseCnn::evaluate(model, pair_of(a, b));
  auto ba = SiameseCnn::evaluate(model, pair_of(b, a));
  ASSERT_TRUE(ab.has_value() && ba.has_value());
  EXPECT_EQ(bits(ab->logit), bits(ba->logit));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(ab->score), std::bit_cast<std::uint64_t>(ba->score));
}

TEST(SiameseCnn, IdenticalOrWindowlessSourcesGiveTheOutputBias) {
  E10Parameters parameters = testing::sample_parameters(9);
  parameters.output_bias = 0.75F;
  const ModelArtifact model = model_of(parameters);
  const TokenSequence content = sequence_of(pseudo_random_ids(4, 900), 900);
  const TokenSequence two_tokens = sequence_of(pseudo_random_ids(5, 2), 2);
  const TokenSequence empty = sequence_of(TokenIds{}, 0);
  for (const auto& [name, a, b] : {std::tuple{"identical", content, content}, std::tuple{"short", two_tokens, empty}}) {
    SCOPED_TRACE(name);
    auto output = SiameseCnn::evaluate(model, pair_of(a, b));
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->logit, 0.75F);
    EXPECT_EQ(output->score, static_cast<double>(sigmoid(0.75F)));
  }
  auto windowless = SiameseCnn::encode(model, two_tokens);
  ASSERT_TRUE(windowless.has_value());
  for (const float v : *windowless) EXPECT_EQ(bits(v), 0U);  // +0, not -0
}

TEST(SiameseCnn, SigmoidEndsAreExact) {
  struct Row {
    float bias;
    double score;
  };
  for (const Row row : {Row{100.0F, 1.0}, Row{-200.0F, 0.0}, Row{0.0F, 0.5}, Row{-0.0F, 0.5}}) {
    SCOPED_TRACE(row.bias);
    const ModelArtifact model = model_of(testing::constant_logit_parameters(row.bias));
    const TokenSequence a = sequence_of(pseudo_random_ids(6, 50), 50);
    auto output = SiameseCnn::evaluate(model, pair_of(a, a));
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->score, row.score);
  }
  // A logit of -0 takes the first branch: exactly one half.
  EXPECT_EQ(sigmoid(-0.0F), 0.5F);
  EXPECT_EQ(sigmoid(100.0F), 1.0F);
  EXPECT_EQ(sigmoid(-200.0F), 0.0F);
  // A negative-zero output bias gives +0: the sum starts from +0.
  const ModelArtifact negative_zero = model_of(testing::constant_logit_parameters(-0.0F));
  const TokenSequence a = sequence_of(pseudo_random_ids(6, 50), 50);
  EXPECT_EQ(bits(SiameseCnn::evaluate(negative_zero, pair_of(a, a))->logit), 0U);
}

// Filter 0 counts the slots holding id 5 in each window; every other value
// is zero, so pooled[0] is the largest count over the windows evaluated.
E10Parameters counting_parameters() {
  E10Parameters p;
  p.embedding[5 * kEmbeddingWidth + 0] = 1.0F;
  for (std::size_t tap = 0; tap < kTaps; ++tap) p.kernel[tap] = 1.0F;  // filter 0, channel 0
  return p;
}

TEST(SiameseCnn, EvaluatesExactlyTheValidWindows) {
  const ModelArtifact model = model_of(counting_parameters());
  auto pooled_count = [&](const TokenIds& ids, std::uint64_t n) {
    return (*SiameseCnn::encode(model, sequence_of(ids, n)))[0];
  };

  // Id 5 at slots 511 and 512: only the join windows 510 and 511 see both.
  TokenIds join{};
  join.fill(2);
  join[511] = 5;
  join[512] = 5;
  EXPECT_EQ(pooled_count(join, 1024), 2.0F);
  EXPECT_EQ(pooled_count(join, 1025), 1.0F);

  // Id 5 past the last token is never reached, whatever the slot holds.
  TokenIds tail{};
  tail[0] = 2;
  tail[1] = 2;
  tail[2] = 5;
  tail[3] = 5;
  tail[4] = 5;
  EXPECT_EQ(pooled_count(tail, 3), 1.0F);
  EXPECT_EQ(pooled_count(tail, 2), 0.0F);
  EXPECT_EQ(pooled_count(tail, 5), 3.0F);
}

TEST(SiameseCnn, RefusesForeignVocabulariesAndIdsOutsideTheEmbedding) {
  const ModelArtifact model = model_of(testing::sample_parameters());
  Digest other = kVocabularyDigest;
  other[31] ^= 1;
  TokenIds bad_ids = pseudo_random_ids(7, 10);
  bad_ids[4] = 200;
  const TokenSequence good = sequence_of(pseudo_random_ids(8, 10), 10);
  const TokenSequence foreign = sequence_of(bad_ids, 10, other);
  const TokenSequence out_of_range = sequence_of(bad_ids, 10);

  // The digest check comes before any id is looked at.
  auto a_foreign = SiameseCnn::evaluate(model, pair_of(foreign, good));
  EXPECT_EQ(a_foreign.error().reason, ModelError::Reason::VocabularyMismatch);
  EXPECT_EQ(a_foreign.error().sequence, 0);
  auto b_foreign = SiameseCnn::evaluate(model, pair_of(out_of_range, foreign));
  EXPECT_EQ(b_foreign.error().reason, ModelError::Reason::VocabularyMismatch);
  EXPECT_EQ(b_foreign.error().sequence, 1);

  auto bad_b = SiameseCnn::evaluate(model, pair_of(good, out_of_range));
  ASSERT_FALSE(bad_b.has_value());
  EXPECT_EQ(bad_b.error().reason, ModelError::Reason::InvalidTokenId);
  EXPECT_EQ(bad_b.error().value, 200U);
  EXPECT_EQ(bad_b.error().index, 4U);
  EXPECT_EQ(bad_b.error().sequence, 1);
  // Even in a padding slot: the id check covers every slot.
  TokenIds padded = pseudo_random_ids(7, 3);
  padded[1000] = 128;
  EXPECT_EQ(SiameseCnn::encode(model, sequence_of(padded, 3)).error().reason, ModelError::Reason::InvalidTokenId);
}

TEST(SiameseCnn, NonFiniteIntermediatesAreRefusedWhereTheyArise) {
  constexpr float kBig = 3.0e38F;
  E10Parameters convolution;
  convolution.embedding[2 * kEmbeddingWidth + 3] = kBig;
  convolution.kernel[(7 * kEmbeddingWidth + 3) * kTaps + 0] = kBig;  // filter 7 overflows
  const TokenSequence twos = [] {
    TokenIds ids{};
    ids.fill(2);
    return TokenSequence(ids, kVocabularyDigest, 1024);
  }();
  const TokenSequence empty = sequence_of(TokenIds{}, 0);
  auto conv = SiameseCnn::evaluate(model_of(convolution), pair_of(empty, twos));
  ASSERT_FALSE(conv.has_value());
  EXPECT_EQ(conv.error().reason, ModelError::Reason::NonFiniteValue);
  EXPECT_EQ(conv.error().stage, Stage::Convolution);
  EXPECT_EQ(conv.error().index, 7U);
  EXPECT_EQ(conv.error().sequence, 1);

  // Two large products that overflow only when summed: the sum is checked too.
  E10Parameters sum = convolution;
  sum.kernel[(7 * kEmbeddingWidth + 3) * kTaps + 0] = 1.0F;
  sum.kernel[(7 * kEmbeddingWidth + 3) * kTaps + 1] = 1.0F;
  sum.kernel[(7 * kEmbeddingWidth + 3) * kTaps + 2] = 1.0F;
  auto summed = SiameseCnn::evaluate(model_of(sum), pair_of(twos, empty));
  ASSERT_FALSE(summed.has_value());
  EXPECT_EQ(summed.error().stage, Stage::Convolution);
  EXPECT_EQ(summed.error().sequence, 0);

  // An output weight that overflows against the difference.
  E10Parameters output;
  output.embedding[2 * kEmbeddingWidth] = 1.0F;
  output.kernel[0] = 4.0F;  // filter 0 pools to 4 on the twos
  output.output_weights[0] = kBig;
  auto unit = SiameseCnn::evaluate(model_of(output), pair_of(twos, empty));
  ASSERT_FALSE(unit.has_value());
  EXPECT_EQ(unit.error().stage, Stage::OutputUnit);
  EXPECT_EQ(unit.error().index, 0U);

  // The bias added last.
  E10Parameters bias = output;
  bias.output_weights[0] = 2.0e37F;  // 8e37 + 3e38 overflows
  bias.output_bias = kBig;
  auto last = SiameseCnn::evaluate(model_of(bias), pair_of(twos, empty));
  ASSERT_FALSE(last.has_value());
  EXPECT_EQ(last.error().stage, Stage::OutputUnit);
  EXPECT_EQ(last.error().index, kFilters);
}

}  // namespace
}  // namespace tessil::inference
