#include "engine/inference/artifact.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "engine/hex.h"
#include "engine/testing/artifact_writer.h"
#include "engine/testing/model_files.h"

namespace tessil::inference {
namespace {

using Reason = ModelError::Reason;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kLimit = 1048576;
constexpr std::uint64_t kParameterLimit = 16384;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

const Digest kVocabularyDigest = sha256(std::string_view("the vocabulary"));

Bytes e10(const std::function<void(ArtifactHeader&, E10Parameters&)>& edit = {}) {
  ArtifactHeader header;
  header.vocabulary_digest = kVocabularyDigest;
  E10Parameters parameters = testing::sample_parameters();
  if (edit) edit(header, parameters);
  return testing::artifact_bytes(header, parameters);
}

// A header for experiment `number` with the layout the format fixes for it,
// and a zero payload of its length; `edit` may change anything.
Bytes other_experiment(std::uint8_t number, const std::function<void(ArtifactHeader&)>& edit = {}) {
  struct Layout {
    std::uint8_t family, representation, precision;
    std::uint32_t features, parameters;
    std::uint64_t payload;
  };
  const Layout layouts[] = {{0, 0, 2, 11, 12, 96},  {1, 0, 2, 11, 3, 48}, {2, 0, 1, 11, 337, 1348},
                            {0, 1, 2, 11, 12, 96},  {1, 1, 2, 11, 3, 48}, {2, 1, 1, 11, 337, 1348},
                            {0, 2, 2, 22, 23, 184}, {1, 2, 2, 22, 3, 48}, {2, 2, 1, 22, 513, 2052}};
  const Layout& l = layouts[number - 1];
  ArtifactHeader header;
  header.experiment = number;
  header.model_family = l.family;
  header.representation = l.representation;
  header.precision = l.precision;
  header.feature_count = l.features;
  header.parameter_count = l.parameters;
  header.payload_length = l.payload;
  if (edit) edit(header);
  const Bytes payload(static_cast<std::size_t>(std::min<std::uint64_t>(header.payload_length, 4096)), 0);
  return write_artifact(header, payload);
}

Bytes without_last_byte(Bytes file) {
  file.pop_back();
  return file;
}

struct Expectation {
  Reason reason;
  std::optional<HeaderField> field = std::nullopt;
  std::optional<std::uint64_t> value = std::nullopt;
};

struct HostileFile {
  const char* name;
  Bytes file;
  Expectation expected;
};

void expect_refused(const std::expected<ModelArtifact, ModelError>& result, const Expectation& expected) {
  ASSERT_FALSE(result.has_value());
  const ModelError& e = result.error();
  EXPECT_EQ(e.reason, expected.reason) << model_error_reason_name(e.reason);
  if (expected.field) {
    EXPECT_EQ(e.field, *expected.field);
  }
  if (expected.value) {
    EXPECT_EQ(e.value, *expected.value);
  }
}

// Every file is checked against its own digest, so each reaches the checks
// after the whole-file digest. Rows run in the order the checks are made;
// the rows with two faults show that the earlier check wins.
TEST(Artifact, RefusesEachHostileFileWithItsReasonInCheckOrder) {
  Bytes trailer_broken = e10();
  trailer_broken[kHeaderBytes + 100] ^= 1;  // payload changed, trailer not
  Bytes trailing = e10();
  trailing.push_back(0);
  testing::reseal_artifact(trailing);  // the extra byte is covered; still one too many
  const Bytes short_header(127, 0);

  const HostileFile rows[] = {
      {"127 bytes", short_header, {Reason::Truncated, std::nullopt, 128}},
      {"bad magic", e10([](auto& h, auto&) { h.magic[7] = 'X'; }), {Reason::BadMagic}},
      {"bad magic and version",
       e10([](auto& h, auto&) {
         h.magic[0] = 'X';
         h.format_version = 2;
       }),
       {Reason::BadMagic}},
      {"format version 2",
       e10([](auto& h, auto&) { h.format_version = 2; }),
       {Reason::UnsupportedFormatVersion, std::nullopt, 2}},
      {"layout revision 2",
       e10([](auto& h, auto&) { h.layout_revision = 2; }),
       {Reason::HeaderFieldInvalid, HeaderField::Layout}},
      {"schema revision 0",
       e10([](auto& h, auto&) { h.schema_revision = 0; }),
       {Reason::HeaderFieldInvalid, HeaderField::Schema}},
      {"experiment 0",
       e10([](auto& h, auto&) { h.experiment = 0; }),
       {Reason::HeaderFieldInvalid, HeaderField::Experiment}},
      {"experiment 11",
       e10([](auto& h, auto&) { h.experiment = 11; }),
       {Reason::HeaderFieldInvalid, HeaderField::Experiment}},
      {"E10 family 2",
       e10([](auto& h, auto&) { h.model_family = 2; }),
       {Reason::HeaderFieldInvalid, HeaderField::ModelFamily}},
      {"E10 representation 0",
       e10([](auto& h, auto&) { h.representation = 0; }),
       {Reason::HeaderFieldInvalid, HeaderField::Representation}},
      {"precision 3", e10([](auto& h, auto&) { h.precision = 3; }), {Reason::InvalidPrecision, std::nullopt, 3}},
      {"precision 3 and features 1",
       e10([](auto& h, auto&) {
         h.precision = 3;
         h.feature_count = 1;
       }),
       {Reason::InvalidPrecision}},
      {"E10 precision 2",
       e10([](auto& h, auto&) { h.precision = 2; }),
       {Reason::HeaderFieldInvalid, HeaderField::Precision}},
      {"feature count 1",
       e10([](auto& h, auto&) { h.feature_count = 1; }),
       {Reason::HeaderFieldInvalid, HeaderField::FeatureCount}},
      {"parameters over the limit",
       e10([](auto& h, auto&) {
         h.parameter_count = 16385;
         h.header_length = 0;
       }),
       {Reason::TooLarge, std::nullopt, 16385}},
      {"parameter count 3648",
       e10([](auto& h, auto&) { h.parameter_count = 3648; }),
       {Reason::HeaderFieldInvalid, HeaderField::ParameterCount}},
      {"tree ensemble of 2 parameters",
       other_experiment(2, [](auto& h) { h.parameter_count = 2; }),
       {Reason::HeaderFieldInvalid, HeaderField::ParameterCount}},
      {"header length 129",
       e10([](auto& h, auto&) { h.header_length = 129; }),
       {Reason::HeaderFieldInvalid, HeaderField::HeaderLength}},
      {"threshold NaN",
       e10([](auto& h, auto&) {
         h.threshold = std::nan("");
         h.schema[0] ^= 1;
       }),
       {Reason::InvalidThreshold}},
      {"threshold infinite", e10([](auto& h, auto&) { h.threshold = HUGE_VAL; }), {Reason::InvalidThreshold}},
      {"threshold -0.001", e10([](auto& h, auto&) { h.threshold = -0.001; }), {Reason::InvalidThreshold}},
      {"threshold 1.000001", e10([](auto& h, auto&) { h.threshold = 1.000001; }), {Reason::InvalidThreshold}},
      {"E03 with a vocabulary digest",
       other_experiment(3, [](auto& h) { h.vocabulary_digest[31] = 1; }),
       {Reason::HeaderFieldInvalid, HeaderField::VocabularyDigest}},
      {"other schema digest",
       e10([](auto& h, auto&) { h.schema[5] ^= 0x10; }),
       {Reason::HeaderFieldInvalid, HeaderField::Schema}},
      {"reserved 1",
       e10([](auto& h, auto&) {
         h.reserved = 1;
         h.payload_length = 1;
       }),
       {Reason::HeaderFieldInvalid, HeaderField::Layout}},
      {"payload length 14600",
       e10([](auto& h, auto&) { h.payload_length = 14600; }),
       {Reason::HeaderFieldInvalid, HeaderField::PayloadLength}},
      {"tree payload of 40",
       other_experiment(5, [](auto& h) { h.payload_length = 40; }),
       {Reason::HeaderFieldInvalid, HeaderField::PayloadLength}},
      {"160 + L overflows",
       other_experiment(8, [](auto& h) { h.payload_length = UINT64_MAX - 100; }),
       {Reason::LengthOverflow}},
      {"160 + L over the limit",
       other_experiment(2, [](auto& h) { h.payload_length = 2000000; }),
       {Reason::TooLarge, std::nullopt, 2000160}},
      {"one byte short", without_last_byte(e10()), {Reason::Truncated, std::nullopt, 1}},
      {"one byte long", trailing, {Reason::TrailingBytes, std::nullopt, 1}},
      {"trailer does not match", trailer_broken, {Reason::DigestMismatch, std::nullopt, 1}},
      {"E03", other_experiment(3), {Reason::DisabledRoute, std::nullopt, 2}},
      {"E01", other_experiment(1), {Reason::DisabledRoute, std::nullopt, 0}},
      {"E08 tree ensemble", other_experiment(8), {Reason::DisabledRoute, std::nullopt, 1}},
      {"E09", other_experiment(9), {Reason::DisabledRoute, std::nullopt, 2}},
      {"NaN in padding row", e10([](auto&, auto& p) { p.embedding[4] = kNaN; }), {Reason::NonFiniteParameter}},
      {"padding row 1e-30 and kernel NaN",
       e10([](auto&, auto& p) {
         p.embedding[9] = 1e-30F;
         p.kernel[0] = kNaN;
       }),
       {Reason::NonZeroPaddingRow}},
      {"kernel infinite", e10([](auto&, auto& p) { p.kernel[1535] = -kInfinity; }), {Reason::NonFiniteParameter}},
      {"convolution bias NaN", e10([](auto&, auto& p) { p.convolution_bias[7] = kNaN; }), {Reason::NonFiniteParameter}},
      {"output weight infinite",
       e10([](auto&, auto& p) { p.output_weights[31] = kInfinity; }),
       {Reason::NonFiniteParameter}},
      {"output bias NaN", e10([](auto&, auto& p) { p.output_bias = kNaN; }), {Reason::NonFiniteParameter}},
  };
  for (const HostileFile& row : rows) {
    SCOPED_TRACE(row.name);
    expect_refused(ModelArtifact::verify(row.file, sha256(row.file), kLimit, kParameterLimit), row.expected);
  }
}

TEST(Artifact, ParameterFailuresNameTheTensorAndTheFirstIndex) {
  struct Row {
    const char* name;
    std::function<void(E10Parameters&)> edit;
    Reason reason;
    Tensor tensor;
    std::size_t index;
  };
  const Row rows[] = {
      {"embedding",
       [](auto& p) {
         p.embedding[40] = kNaN;
         p.embedding[41] = kNaN;
       },
       Reason::NonFiniteParameter, Tensor::Embedding, 40},
      {"kernel", [](auto& p) { p.kernel[1000] = kInfinity; }, Reason::NonFiniteParameter, Tensor::ConvolutionKernel,
       1000},
      {"bias", [](auto& p) { p.convolution_bias[3] = kNaN; }, Reason::NonFiniteParameter, Tensor::ConvolutionBias, 3},
      {"weights", [](auto& p) { p.output_weights[0] = kNaN; }, Reason::NonFiniteParameter, Tensor::OutputWeights, 0},
      {"output bias", [](auto& p) { p.output_bias = -kInfinity; }, Reason::NonFiniteParameter, Tensor::OutputBias, 0},
      {"padding row", [](auto& p) { p.embedding[15] = 1e-30F; }, Reason::NonZeroPaddingRow, Tensor::Embedding, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes file = e10([&](auto&, auto& p) { row.edit(p); });
    auto result = ModelArtifact::verify(file, sha256(file), kLimit, kParameterLimit);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().reason, row.reason);
    EXPECT_EQ(result.error().index, row.index);
    if (row.reason == Reason::NonFiniteParameter) {
      EXPECT_EQ(result.error().tensor, row.tensor);
    }
  }
}

TEST(Artifact, WholeFileDigestComesFirst) {
  const Bytes good = e10();
  Digest other = sha256(good);
  other[0] ^= 1;
  expect_refused(ModelArtifact::verify(good, other, kLimit, kParameterLimit),
                 {Reason::DigestMismatch, std::nullopt, 0});
  // Garbage under a wrong digest is never interpreted.
  const Bytes garbage(50, 0xFF);
  expect_refused(ModelArtifact::verify(garbage, other, kLimit, kParameterLimit), {Reason::DigestMismatch});
}

TEST(Artifact, AcceptsAValidFileAndKeepsItsValues) {
  const E10Parameters parameters = testing::sample_parameters(7);
  const Bytes file = write_e10_artifact(0.25, kVocabularyDigest, parameters);
  ASSERT_EQ(file.size(), kE10ArtifactBytes);
  ASSERT_EQ(file.size(), 14756U);
  auto model = ModelArtifact::verify(file, sha256(file), kLimit, kParameterLimit);
  ASSERT_TRUE(model.has_value()) << model_error_reason_name(model.error().reason);
  EXPECT_EQ(model->experiment(), 10);
  EXPECT_EQ(model->threshold(), 0.25);
  EXPECT_EQ(model->vocabulary_digest(), kVocabularyDigest);
  EXPECT_EQ(model->parameters(), parameters);
}

TEST(Artifact, EdgeValuesThatAreAccepted) {
  const std::pair<const char*, Bytes> rows[] = {
      {"threshold 0", e10([](auto& h, auto&) { h.threshold = 0.0; })},
      {"threshold 1", e10([](auto& h, auto&) { h.threshold = 1.0; })},
      {"threshold -0", e10([](auto& h, auto&) { h.threshold = -0.0; })},
      {"padding row of negative zeros", e10([](auto&, auto& p) {
         for (std::size_t c = 0; c < kEmbeddingWidth; ++c) p.embedding[c] = -0.0F;
       })},
      {"largest finite values", e10([](auto&, auto& p) { p.kernel[0] = std::numeric_limits<float>::max(); })},
  };
  for (const auto& [name, file] : rows) {
    SCOPED_TRACE(name);
    auto model = ModelArtifact::verify(file, sha256(file), kLimit, kParameterLimit);
    EXPECT_TRUE(model.has_value()) << model_error_reason_name(model.error().reason);
  }
}

TEST(Artifact, SchemaDigestMatchesAnIndependentComputation) {
  // SHA-256 of the 92-byte schema message, computed outside this code base.
  EXPECT_EQ(to_hex(schema_digest()), "444b756c7d88ef3f6eebb16b8d7688b744bb01230f43c28d2d17fbbd7d69bfce");
  EXPECT_EQ(&schema_digest(), &schema_digest());
}

TEST(Artifact, ReadsFromDiskOnceUnderTheLimit) {
  testing::ScratchDirectory dir;
  const Bytes good = e10();
  testing::write_file(dir.path() / "E10.bin", good);
  auto model = ModelArtifact::read(dir.path() / "E10.bin", sha256(good), kLimit, kParameterLimit);
  ASSERT_TRUE(model.has_value());

  // Too large before the digest is computed: the expected digest is wrong too.
  const Bytes oversized(kLimit + 1, 0);
  testing::write_file(dir.path() / "big.bin", oversized);
  auto big = ModelArtifact::read(dir.path() / "big.bin", sha256(good), kLimit, kParameterLimit);
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().reason, Reason::TooLarge);
  EXPECT_EQ(big.error().limit, kLimit);

  // A limit below the file's length stops the read the same way.
  auto small_limit = ModelArtifact::read(dir.path() / "E10.bin", sha256(good), good.size() - 1, kParameterLimit);
  EXPECT_EQ(small_limit.error().reason, Reason::TooLarge);

  auto missing = ModelArtifact::read(dir.path() / "absent.bin", sha256(good), kLimit, kParameterLimit);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().reason, Reason::Io);
  EXPECT_EQ(missing.error().io, (IoError{IoError::Step::Open, ENOENT}));

  auto directory = ModelArtifact::read(dir.path(), sha256(good), kLimit, kParameterLimit);
  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ(directory.error().reason, Reason::Io);
  EXPECT_EQ(directory.error().io, (IoError{IoError::Step::NotRegular, 0}));
}

}  // namespace
}  // namespace tessil::inference
