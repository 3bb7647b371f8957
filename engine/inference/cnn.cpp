#include "engine/inference/cnn.h"

#include <cmath>

namespace tessil::inference {
namespace {

using representation::TokenSequence;

ModelError non_finite(Stage stage, std::size_t index) {
  return ModelError{.reason = ModelError::Reason::NonFiniteValue, .stage = stage, .index = index};
}

// Ids come from a 128-id vocabulary; anything else would index past the
// embedding, so it is refused before any arithmetic.
std::expected<void, ModelError> check_ids(const TokenSequence& sequence) {
  const auto& ids = sequence.ids();
  for (std::size_t slot = 0; slot < ids.size(); ++slot) {
    if (ids[slot] >= kTokenIds) {
      return std::unexpected(
          ModelError{.reason = ModelError::Reason::InvalidTokenId, .value = ids[slot], .index = slot});
    }
  }
  return {};
}

}  // namespace

float sigmoid(float logit) noexcept {
  // -0 >= 0 holds, so a logit of -0 takes the first branch and gives 0.5.
  if (logit >= 0.0F) return 1.0F / (1.0F + ::expf(-logit));
  const float e = ::expf(logit);
  return e / (1.0F + e);
}

std::expected<Encoding, ModelError> encode_reference(const E10Parameters& parameters, const TokenSequence& sequence) {
  if (auto ids_ok = check_ids(sequence); !ids_ok) return std::unexpected(ids_ok.error());
  const auto& x = sequence.ids();
  Encoding pooled{};  // +0 everywhere: the encoding of a sequence without valid windows
  for (std::size_t p = 0; p < representation::kWindowPositions; ++p) {
    if (!sequence.is_valid_window(p)) continue;
    // The three embedding rows under this window, 16 consecutive values each.
    const float* e0 = &parameters.embedding[x[p] * kEmbeddingWidth];
    const float* e1 = &parameters.embedding[x[p + 1] * kEmbeddingWidth];
    const float* e2 = &parameters.embedding[x[p + 2] * kEmbeddingWidth];
    for (std::size_t f = 0; f < kFilters; ++f) {
      // The filter's 48 kernel values in (channel, tap) order.
      const float* k = &parameters.kernel[f * kEmbeddingWidth * kTaps];
      float acc = 0.0F;
      bool finite = true;
      for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
        const float p0 = k[3 * c + 0] * e0[c];
        finite = finite && std::isfinite(p0);
        acc = acc + p0;
        finite = finite && std::isfinite(acc);
        const float p1 = k[3 * c + 1] * e1[c];
        finite = finite && std::isfinite(p1);
        acc = acc + p1;
        finite = finite && std::isfinite(acc);
        const float p2 = k[3 * c + 2] * e2[c];
        finite = finite && std::isfinite(p2);
        acc = acc + p2;
        finite = finite && std::isfinite(acc);
      }
      acc = acc + parameters.convolution_bias[f];
      finite = finite && std::isfinite(acc);
      if (!finite) return std::unexpected(non_finite(Stage::Convolution, f));
      // Rectifier (-0 becomes +0), then max-pooling over the windows.
      const float r = acc > 0.0F ? acc : 0.0F;
      pooled[f] = pooled[f] > r ? pooled[f] : r;
    }
  }
  return pooled;
}

std::expected<Encoding, ModelError> encode_filter_lanes(const E10Parameters& parameters,
                                                        const TokenSequence& sequence) {
  if (auto ids_ok = check_ids(sequence); !ids_ok) return std::unexpected(ids_ok.error());
  // The kernel as [channel][tap][filter], so that one (channel, tap) step
  // updates all 32 filter sums from consecutive values. On the stack: no
  // allocation, and cheap beside the windows.
  std::array<std::array<std::array<float, kFilters>, kTaps>, kEmbeddingWidth> lanes{};
  for (std::size_t f = 0; f < kFilters; ++f) {
    for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
      for (std::size_t k = 0; k < kTaps; ++k) lanes[c][k][f] = parameters.kernel_at(f, c, k);
    }
  }
  const auto& x = sequence.ids();
  Encoding pooled{};
  for (std::size_t p = 0; p < representation::kWindowPositions; ++p) {
    if (!sequence.is_valid_window(p)) continue;
    const float* rows[kTaps] = {&parameters.embedding[x[p] * kEmbeddingWidth],
                                &parameters.embedding[x[p + 1] * kEmbeddingWidth],
                                &parameters.embedding[x[p + 2] * kEmbeddingWidth]};
    std::array<float, kFilters> acc{};
    for (std::size_t c = 0; c < kEmbeddingWidth; ++c) {
      for (std::size_t k = 0; k < kTaps; ++k) {
        const float e = rows[k][c];
        const auto& kernel = lanes[c][k];
        for (std::size_t f = 0; f < kFilters; ++f) acc[f] = acc[f] + kernel[f] * e;
      }
    }
    bool finite = true;
    for (std::size_t f = 0; f < kFilters; ++f) {
      acc[f] = acc[f] + parameters.convolution_bias[f];
      // v - v is 0 exactly for finite v and not-a-number otherwise.
      finite = finite & (acc[f] - acc[f] == 0.0F);
    }
    if (!finite) {
      for (std::size_t f = 0; f < kFilters; ++f) {
        if (!std::isfinite(acc[f])) return std::unexpected(non_finite(Stage::Convolution, f));
      }
    }
    for (std::size_t f = 0; f < kFilters; ++f) {
      const float r = acc[f] > 0.0F ? acc[f] : 0.0F;
      pooled[f] = pooled[f] > r ? pooled[f] : r;
    }
  }
  return pooled;
}

std::expected<Encoding, ModelError> SiameseCnn::encode(const ModelArtifact& model, const TokenSequence& sequence) {
  // The one dispatch point; cnn_test checks it against encode_reference.
  return encode_filter_lanes(model.parameters(), sequence);
}

std::expected<ModelOutput, ModelError> SiameseCnn::evaluate(const ModelArtifact& model,
                                                            const representation::SequencePair& pair) {
  // 1. Both sequences were encoded with the model's vocabulary.
  if (pair.first.vocabulary_digest() != model.vocabulary_digest()) {
    return std::unexpected(ModelError{.reason = ModelError::Reason::VocabularyMismatch, .sequence = 0});
  }
  if (pair.second.vocabulary_digest() != model.vocabulary_digest()) {
    return std::unexpected(ModelError{.reason = ModelError::Reason::VocabularyMismatch, .sequence = 1});
  }
  // 2. The shared encoder, A first.
  auto a = encode(model, pair.first);
  if (!a) return std::unexpected(a.error());
  auto b = encode(model, pair.second);
  if (!b) {
    ModelError failed = b.error();
    failed.sequence = 1;
    return std::unexpected(failed);
  }
  // 3. Element-wise absolute difference.
  std::array<float, kFilters> d{};
  for (std::size_t i = 0; i < kFilters; ++i) {
    d[i] = std::fabs((*a)[i] - (*b)[i]);
    if (!std::isfinite(d[i])) return std::unexpected(non_finite(Stage::Difference, i));
  }
  // 4. The output unit, summed in order from +0.
  const E10Parameters& p = model.parameters();
  float acc = 0.0F;
  for (std::size_t i = 0; i < kFilters; ++i) {
    const float product = p.output_weights[i] * d[i];
    acc = acc + product;
    if (!std::isfinite(product) || !std::isfinite(acc)) return std::unexpected(non_finite(Stage::OutputUnit, i));
  }
  const float logit = acc + p.output_bias;
  if (!std::isfinite(logit)) return std::unexpected(non_finite(Stage::OutputUnit, kFilters));
  // 5. Sigmoid.
  const float score = sigmoid(logit);
  if (!std::isfinite(score) || score > 1.0F)
    return std::unexpected(ModelError{.reason = ModelError::Reason::ScoreOutOfRange});
  // 6. The output, the score widened exactly.
  return ModelOutput{.logit = logit,
                     .score = static_cast<double>(score),
                     .threshold = model.threshold(),
                     .experiment = model.experiment()};
}

}  // namespace tessil::inference
