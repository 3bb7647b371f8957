// Every convolution kernel this processor runs, forced one at a time, with
// and without a trigram cache, against the scalar reference loop: the same
// bits, and the same failure.
#include "engine/inference/convolution.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/inference/cnn.h"
#include "engine/inference/trigram_cache.h"
#include "engine/representation/sequence.h"
#include "engine/representation/vocabulary.h"
#include "engine/testing/model_files.h"

namespace tessil::inference {
namespace {

using representation::TokenIds;
using representation::TokenSequence;

std::vector<ConvolutionIsa> runnable_isas() {
  std::vector<ConvolutionIsa> isas;
  for (const ConvolutionIsa isa : kConvolutionIsas) {
    if (cpu_supports(isa)) isas.push_back(isa);
  }
  return isas;
}

// A fixed generator of 32-bit words for ids and parameter values.
class Words {
 public:
  explicit Words(std::uint32_t seed) : state_(seed * 2654435761U + 7U) {}
  std::uint32_t next() {
    state_ = state_ * 1664525U + 1013904223U;
    return state_;
  }
  // Uniform in [-1, 1).
  float unit() { return static_cast<float>(next() >> 8) / 8388608.0F - 1.0F; }

 private:
  std::uint32_t state_;
};

// Ids 1..limit-1 in slots 0..count-1; a small limit makes trigrams repeat.
TokenIds random_ids(std::uint32_t seed, std::size_t count, std::uint32_t limit = kTokenIds) {
  Words words(seed);
  TokenIds ids{};
  for (std::size_t slot = 0; slot < count; ++slot)
    ids[slot] = static_cast<std::uint8_t>(1 + words.next() % (limit - 1));
  return ids;
}

// Parameters of every kind of magnitude that the checks must survive: each
// value is `draw()`, the padding row stays zero.
E10Parameters parameters_from(const std::function<float()>& draw) {
  E10Parameters p;
  for (std::size_t i = kEmbeddingWidth; i < p.embedding.size(); ++i) p.embedding[i] = draw();
  for (float& v : p.kernel) v = draw();
  for (float& v : p.convolution_bias) v = draw();
  return p;
}

struct ParameterSet {
  const char* name;
  E10Parameters parameters;
};

std::vector<ParameterSet> crafted_parameter_sets() {
  Words words(99);
  constexpr float kSubnormal = std::numeric_limits<float>::denorm_min();
  std::vector<ParameterSet> sets;
  sets.push_back({"sample", testing::sample_parameters(4)});
  // Products near 1e37: sums of 48 of them come close to the float range.
  sets.push_back({"huge", parameters_from([&] { return words.unit() * 3.0e18F; })});
  // Products near 1e-40: subnormal, many of them rounded.
  sets.push_back({"tiny", parameters_from([&] { return words.unit() * 1.0e-20F; })});
  // Subnormal values themselves: most products underflow to +0 or -0.
  sets.push_back({"subnormal", parameters_from([&] {
                    return kSubnormal * static_cast<float>(words.next() % 200) * (words.next() % 2 == 0 ? 1.0F : -1.0F);
                  })});
  // Signed zeros everywhere, a few ones: sums of -0 and +0 whose sign the
  // order decides.
  sets.push_back({"signed zeros", parameters_from([&] {
                    const std::uint32_t w = words.next() % 8;
                    return w < 3 ? 0.0F : w < 6 ? -0.0F : w == 6 ? 1.0F : -1.0F;
                  })});
  // Exponents spread over the whole range, so that cancellation and
  // absorption differ by order.
  sets.push_back(
      {"spread", parameters_from([&] { return std::ldexp(words.unit(), static_cast<int>(words.next() % 120) - 60); })});
  return sets;
}

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The fast path with every runnable kernel, without a cache and with a cold
// and then a warm one, gives exactly encode_reference's result.
void expect_reference_result(const E10Parameters& parameters, const TokenSequence& sequence) {
  const auto reference = encode_reference(parameters, sequence);
  for (const ConvolutionIsa isa : runnable_isas()) {
    SCOPED_TRACE(convolution_isa_name(isa));
    TrigramCache cache(parameters, 64);  // small: slots are replaced within one sequence
    for (TrigramCache* with : {static_cast<TrigramCache*>(nullptr), &cache, &cache}) {
      const auto fast = encode_distinct_trigrams(parameters, sequence, isa, with);
      ASSERT_EQ(fast.has_value(), reference.has_value()) << (with ? "cache" : "no cache");
      if (!reference) {
        EXPECT_EQ(fast.error(), reference.error());
        continue;
      }
      for (std::size_t f = 0; f < kFilters; ++f) ASSERT_EQ(bits((*fast)[f]), bits((*reference)[f])) << "filter " << f;
    }
  }
}

TEST(ConvolutionKernels, EveryRunnableKernelGivesTheReferenceBits) {
  struct Shape {
    std::size_t filled;
    std::uint64_t tokens;
    std::uint32_t id_limit;
  };
  // Empty, too short, one window, partial, full, truncated (the join
  // windows skipped), and few distinct ids (many repeated trigrams).
  const Shape shapes[] = {{0, 0, 128},       {2, 2, 128},       {3, 3, 128},        {5, 5, 128},   {511, 511, 128},
                          {1024, 1024, 128}, {1024, 1025, 128}, {1024, 90000, 128}, {700, 700, 4}, {1024, 5000, 2}};
  std::uint32_t seed = 1;
  for (const ParameterSet& set : crafted_parameter_sets()) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(::testing::Message() << set.name << ", " << shape.tokens << " tokens, ids below " << shape.id_limit);
      expect_reference_result(set.parameters,
                              TokenSequence(random_ids(seed++, shape.filled, shape.id_limit), Digest{}, shape.tokens));
    }
  }
}

TEST(ConvolutionKernels, FailuresAreTheReferenceFailures) {
  constexpr float kBig = 3.0e38F;
  // Filter 12 alone overflows (channel 5 is 2 for every id); filter 20
  // overflows too, later in filter order, so filter 12 must be named.
  E10Parameters one_filter = testing::sample_parameters(2);
  for (std::size_t t = 1; t < kTokenIds; ++t) one_filter.embedding[t * kEmbeddingWidth + 5] = 2.0F;
  one_filter.kernel[(12 * kEmbeddingWidth + 5) * kTaps + 1] = kBig;
  one_filter.kernel[(20 * kEmbeddingWidth + 5) * kTaps + 2] = -kBig;

  // Only id 9 overflows, through filter 30: the failing window is the first
  // that holds a 9, wherever repeats of earlier trigrams come before it.
  E10Parameters one_id = testing::sample_parameters(3);
  one_id.embedding[9 * kEmbeddingWidth + 0] = 1.0e30F;
  one_id.kernel[(30 * kEmbeddingWidth + 0) * kTaps + 0] = 1.0e10F;

  // Two overflowing products of opposite signs: +inf + -inf is not-a-number.
  E10Parameters opposite = testing::sample_parameters(5);
  opposite.embedding[3 * kEmbeddingWidth + 1] = 1.0e20F;
  opposite.kernel[(4 * kEmbeddingWidth + 1) * kTaps + 0] = 1.0e20F;
  opposite.kernel[(4 * kEmbeddingWidth + 1) * kTaps + 1] = -1.0e20F;

  // Finite products whose sum overflows, and a bias that tips a sum over.
  E10Parameters sum = testing::sample_parameters(6);
  for (std::size_t t = 1; t < kTokenIds; ++t) sum.embedding[t * kEmbeddingWidth + 2] = 1.0F;
  for (std::size_t k = 0; k < kTaps; ++k) sum.kernel[(17 * kEmbeddingWidth + 2) * kTaps + k] = 2.0e38F;
  E10Parameters bias = sum;
  for (std::size_t k = 0; k < kTaps; ++k) bias.kernel[(17 * kEmbeddingWidth + 2) * kTaps + k] = 1.0e38F;
  bias.convolution_bias[17] = 3.0e38F;

  TokenIds nine_late = random_ids(8, 800, 9);  // ids 1..8: no 9 yet
  nine_late[600] = 9;
  TokenIds invalid = random_ids(9, 40);
  invalid[17] = 130;

  struct Row {
    const char* name;
    const E10Parameters& parameters;
    TokenSequence sequence;
  };
  const Row rows[] = {
      {"one filter", one_filter, TokenSequence(random_ids(1, 600), Digest{}, 600)},
      {"one id, late", one_id, TokenSequence(nine_late, Digest{}, 800)},
      {"inf - inf", opposite, TokenSequence(random_ids(2, 1024, 5), Digest{}, 3000)},
      {"sum overflows", sum, TokenSequence(random_ids(3, 50), Digest{}, 50)},
      {"bias overflows", bias, TokenSequence(random_ids(4, 50), Digest{}, 50)},
      {"id outside the embedding", one_filter, TokenSequence(invalid, Digest{}, 40)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(encode_reference(row.parameters, row.sequence).has_value());
    expect_reference_result(row.parameters, row.sequence);
  }
  EXPECT_EQ(encode_reference(one_filter, rows[0].sequence).error().index, 12U);
  EXPECT_EQ(encode_reference(one_id, rows[1].sequence).error().index, 30U);
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The shipped model on sequences of real Python: the standard library's
// own modules, encoded with the shipped vocabulary.
TEST(ConvolutionKernels, ShippedModelOnRealFilesGivesTheReferenceBits) {
  const char* source_dir = std::getenv("TESSIL_SOURCE_DIR");
  const std::filesystem::path library = "/usr/lib/python3.11";
  if (source_dir == nullptr || !std::filesystem::is_directory(library)) GTEST_SKIP() << "no sources or library";
  const std::filesystem::path models = std::filesystem::path(source_dir) / "resources" / "models";
  const std::string artifact = read_text(models / "E10.bin");
  const auto model =
      ModelArtifact::verify(std::span(reinterpret_cast<const std::uint8_t*>(artifact.data()), artifact.size()),
                            sha256(artifact), 1048576, 16384);
  const auto vocabulary = representation::Vocabulary::parse(read_text(models / "vocabulary.json"));
  ASSERT_TRUE(model.has_value() && vocabulary.has_value());

  TrigramCache shared(model->parameters());  // across files, as a folder comparison keeps it
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(library)) {
    if (entry.path().extension() != ".py" || files == 40) continue;
    const std::string text = read_text(entry.path());
    auto sequence = representation::encode_sequence(text, *vocabulary);
    if (!sequence) continue;  // over the source limit
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    const auto reference = encode_reference(model->parameters(), *sequence);
    ASSERT_TRUE(reference.has_value());
    for (const ConvolutionIsa isa : runnable_isas()) {
      SCOPED_TRACE(convolution_isa_name(isa));
      const auto fast = encode_distinct_trigrams(model->parameters(), *sequence, isa, &shared);
      ASSERT_TRUE(fast.has_value());
      for (std::size_t f = 0; f < kFilters; ++f) ASSERT_EQ(bits((*fast)[f]), bits((*reference)[f])) << f;
    }
  }
  EXPECT_EQ(files, 40U);
}

TEST(ConvolutionKernels, TheActiveKernelIsTheWidestThisProcessorRuns) {
  const ConvolutionIsa active = active_convolution_isa();
  EXPECT_TRUE(cpu_supports(active));
  EXPECT_TRUE(cpu_supports(ConvolutionIsa::Sse2));
  for (const ConvolutionIsa isa : kConvolutionIsas) {
    if (cpu_supports(isa)) {
      EXPECT_GE(static_cast<int>(active), static_cast<int>(isa)) << convolution_isa_name(isa);
    }
  }
}

TEST(TrigramCache, HoldsExactOutputsForItsOwnParametersOnly) {
  const E10Parameters parameters = testing::sample_parameters(7);
  const E10Parameters other = testing::sample_parameters(8);
  TrigramCache cache(parameters, 3);
  EXPECT_EQ(cache.capacity(), 4U);
  EXPECT_TRUE(cache.serves(parameters));
  EXPECT_FALSE(cache.serves(other));

  const Trigram trigram = pack_trigram(5, 6, 7);
  EXPECT_EQ(cache.find(trigram), nullptr);
  float outputs[kFilters];
  for (std::size_t f = 0; f < kFilters; ++f) outputs[f] = static_cast<float>(f);
  cache.store(trigram, outputs);
  ASSERT_NE(cache.find(trigram), nullptr);
  EXPECT_EQ(cache.find(trigram)[31], 31.0F);
  EXPECT_EQ(cache.find(pack_trigram(7, 6, 5)), nullptr);  // the full trigram is the tag

  // A cache filled for `parameters` does not leak into an encoding with
  // `other`: SiameseCnn::encode leaves it alone.
  const TokenSequence sequence(random_ids(3, 300), Digest{}, 300);
  TrigramCache filled(parameters);
  ASSERT_TRUE(encode_distinct_trigrams(parameters, sequence, ConvolutionIsa::Sse2, &filled).has_value());
  const auto with_foreign = encode_distinct_trigrams(other, sequence, ConvolutionIsa::Sse2, &filled);
  const auto reference = encode_reference(other, sequence);
  ASSERT_TRUE(with_foreign.has_value() && reference.has_value());
  for (std::size_t f = 0; f < kFilters; ++f) EXPECT_EQ(bits((*with_foreign)[f]), bits((*reference)[f]));
}

}  // namespace
}  // namespace tessil::inference
