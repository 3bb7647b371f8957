// The Siamese CNN of experiment E10 ("tessil-inference-2026-11-30").
//
// One shared encoder per sequence: embed each id (16 channels), convolve
// 32 filters of width 3 over the valid windows, add the bias, rectify and
// max-pool; then d = |A - B| and one output unit gives the logit, and the
// single-precision sigmoid gives the score. The arithmetic order is fixed
// and every product and sum is checked finite when formed. Nothing here
// allocates (a TrigramCache takes its memory once, when it is made).
#pragma once

#include <array>
#include <expected>

#include "engine/inference/artifact.h"
#include "engine/inference/convolution.h"
#include "engine/inference/model_error.h"
#include "engine/inference/model_output.h"
#include "engine/inference/trigram_cache.h"
#include "engine/representation/sequence.h"

namespace tessil::inference {

// Pooled features of one sequence: 32 values, each >= +0.
using Encoding = std::array<float, kFilters>;

// The output unit's account of one pair: term i is w_i * |a_i - b_i|; the
// logit is +0 plus the terms in filter order, plus the bias, each sum formed
// in single precision exactly as the network forms it.
struct LogitAccount {
  std::array<float, kFilters> terms{};
  float bias = 0.0F;
  float logit = 0.0F;

  friend bool operator==(const LogitAccount&, const LogitAccount&) = default;
};

class SiameseCnn {
 public:
  // Checks both vocabulary digests (A, then B), encodes A, then B, and
  // evaluates the output unit. Fails with VocabularyMismatch, InvalidTokenId
  // (an id of 128 or more anywhere in a sequence), NonFiniteValue or
  // ScoreOutOfRange; the first failure in that order ends it.
  [[nodiscard]] static std::expected<ModelOutput, ModelError> evaluate(const ModelArtifact& model,
                                                                       const representation::SequencePair& pair);

  // Steps after the encoder for two encodings: difference, output unit.
  // Fails with NonFiniteValue (Difference or OutputUnit, as evaluate does).
  [[nodiscard]] static std::expected<LogitAccount, ModelError> account(const ModelArtifact& model, const Encoding& a,
                                                                       const Encoding& b);

  // The account's logit through the sigmoid: the output evaluate gives for
  // the sequences that encode to `a` and `b`. Fails as account does, or with
  // ScoreOutOfRange.
  [[nodiscard]] static std::expected<ModelOutput, ModelError> score(const ModelArtifact& model, const Encoding& a,
                                                                    const Encoding& b);

  // The encoding of one sequence (no vocabulary check). Fails with
  // InvalidTokenId or NonFiniteValue (convolution, the first failing filter
  // of the first failing window), as encode_reference does.
  [[nodiscard]] static std::expected<Encoding, ModelError> encode(const ModelArtifact& model,
                                                                  const representation::TokenSequence& sequence);
  // The same encoding, bit for bit and failure for failure, taking window
  // outputs from `cache` and keeping new ones there. A cache made for other
  // parameters than the model's is left alone.
  [[nodiscard]] static std::expected<Encoding, ModelError> encode(const ModelArtifact& model,
                                                                  const representation::TokenSequence& sequence,
                                                                  TrigramCache& cache);
};

// The straight scalar loop, in the fixed order: window by window, filter by
// filter, the filter's 48 products added to +0 channel by channel and tap by
// tap, then its bias; every product and sum checked as it is formed. The
// reference the faster path is tested against.
[[nodiscard]] std::expected<Encoding, ModelError> encode_reference(const E10Parameters& parameters,
                                                                   const representation::TokenSequence& sequence);

// The fast path that `SiameseCnn::encode` takes, with the kernel of `isa`
// (which the processor must support): each distinct trigram of the valid
// windows is computed once, in order of first occurrence, or taken from
// `cache` when it serves these parameters (null: no cache); the maximum
// ignores repeats. The bits equal encode_reference's, and so does the
// failure: the first window whose sum is not finite has the first trigram
// that fails, and a sum stays non-finite once any of its terms or partial
// sums is, so checking each finished sum finds the same filter.
[[nodiscard]] std::expected<Encoding, ModelError> encode_distinct_trigrams(
    const E10Parameters& parameters, const representation::TokenSequence& sequence, ConvolutionIsa isa,
    TrigramCache* cache = nullptr);

// The single-precision sigmoid: 1 / (1 + expf(-x)) for x >= 0 (-0 included),
// else e / (1 + e) with e = expf(x).
[[nodiscard]] float sigmoid(float logit) noexcept;

}  // namespace tessil::inference
