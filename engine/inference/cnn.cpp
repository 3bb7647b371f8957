#include "engine/inference/cnn.h"

#include <emmintrin.h>

#include <cmath>
#include <optional>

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
  // Every id below 128 has its high bit clear: one pass without a branch
  // (it vectorises) says so; only then is the first bad slot looked for.
  std::uint8_t high = 0;
  for (const std::uint8_t id : ids) high |= id;
  static_assert(kTokenIds == 0x80);
  if ((high & 0x80) == 0) return {};
  for (std::size_t slot = 0; slot < ids.size(); ++slot) {
    if (ids[slot] >= kTokenIds) {
      return std::unexpected(
          ModelError{.reason = ModelError::Reason::InvalidTokenId, .value = ids[slot], .index = slot});
    }
  }
  return {};
}

// Windows per call of the kernel: enough to keep several in flight, small
// enough for the stack.
constexpr std::size_t kBatch = 64;

// The trigrams of the valid windows in window order, repeats mostly left
// out: a direct-mapped filter remembers the last trigram seen in each of
// its slots, and a trigram found there is dropped, without a branch. A
// trigram whose slot another took since is kept again, which only costs a
// second computation (the maximum ignores repeats); the first window that
// fails is still the first failing entry. Returns how many were kept.
std::size_t collect_distinct_trigrams(const TokenSequence& sequence,
                                      std::array<Trigram, representation::kWindowPositions>& distinct) noexcept {
  constexpr std::size_t kSlotBits = 11;
  std::array<std::uint32_t, std::size_t{1} << kSlotBits> seen{};  // trigram + 1; 0 never matches
  const auto& x = sequence.ids();
  std::size_t count = 0;
  for (std::size_t p = 0; p < representation::kWindowPositions; ++p) {
    if (!sequence.is_valid_window(p)) continue;
    const Trigram trigram = pack_trigram(x[p], x[p + 1], x[p + 2]);
    std::uint32_t& slot = seen[(trigram * 0x9E3779B1U) >> (32 - kSlotBits)];
    const bool repeat = slot == trigram + 1;
    slot = trigram + 1;
    distinct[count] = trigram;
    count += repeat ? 0 : 1;
  }
  return count;
}

// The lowest filter whose sum is not finite (the kernel found one).
std::size_t first_non_finite_filter(const float* sums) noexcept {
  std::size_t f = 0;
  while (f + 1 < kFilters && std::isfinite(sums[f])) ++f;
  return f;
}

// Max-pooling of `windows` windows' rectified outputs into `pooled`:
// pooled > r ? pooled : r is what MAXPS computes (no not-a-number reaches
// here), four filters at a time in SSE2, the x86-64 baseline.
void pool(const float* outputs, std::size_t windows, Encoding& pooled) noexcept {
  constexpr std::size_t kLanes = 4;
  constexpr std::size_t kVectors = kFilters / kLanes;
  __m128 max[kVectors];
#pragma GCC unroll 8
  for (std::size_t v = 0; v < kVectors; ++v) max[v] = _mm_loadu_ps(&pooled[kLanes * v]);
  for (std::size_t w = 0; w < windows; ++w, outputs += kFilters) {
#pragma GCC unroll 8
    for (std::size_t v = 0; v < kVectors; ++v) max[v] = _mm_max_ps(max[v], _mm_loadu_ps(outputs + kLanes * v));
  }
#pragma GCC unroll 8
  for (std::size_t v = 0; v < kVectors; ++v) _mm_storeu_ps(&pooled[kLanes * v], max[v]);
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

namespace {

// encode_distinct_trigrams with `lanes` of `parameters` already laid out
// (null: lay them out here, when a window needs the kernel).
std::expected<Encoding, ModelError> encode_distinct(const E10Parameters& parameters, const FilterLanes* lanes,
                                                    const TokenSequence& sequence, ConvolutionIsa isa,
                                                    TrigramCache* cache) {
  if (auto ids_ok = check_ids(sequence); !ids_ok) return std::unexpected(ids_ok.error());
  if (cache != nullptr && !cache->serves(parameters)) cache = nullptr;
  if (lanes == nullptr && cache != nullptr) lanes = &cache->lanes();
  std::array<Trigram, representation::kWindowPositions> distinct;
  const std::size_t count = collect_distinct_trigrams(sequence, distinct);

  // Windows that the cache does not hold wait here in order and go through
  // the kernel a batch at a time.
  const ConvolveWindows convolve = convolution_kernel(isa);
  std::optional<FilterLanes> own_lanes;
  std::array<Trigram, kBatch> pending;
  std::array<float, kBatch * kFilters> outputs;
  std::size_t waiting = 0;
  Encoding pooled{};  // +0 everywhere: the encoding of a sequence without valid windows
  auto run_pending = [&]() -> std::expected<void, ModelError> {
    if (waiting == 0) return {};
    if (lanes == nullptr) lanes = &own_lanes.emplace(FilterLanes::of(parameters));
    const std::size_t finite = convolve(*lanes, pending.data(), waiting, outputs.data());
    if (finite < waiting) {
      return std::unexpected(non_finite(Stage::Convolution, first_non_finite_filter(&outputs[kFilters * finite])));
    }
    if (cache != nullptr) {
      for (std::size_t i = 0; i < waiting; ++i) cache->store(pending[i], &outputs[kFilters * i]);
    }
    pool(outputs.data(), waiting, pooled);
    waiting = 0;
    return {};
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (cache != nullptr) {
      if (const float* held = cache->find(distinct[i])) {
        pool(held, 1, pooled);
        continue;
      }
    }
    pending[waiting++] = distinct[i];
    if (waiting == kBatch) {
      if (auto ran = run_pending(); !ran) return std::unexpected(ran.error());
    }
  }
  if (auto ran = run_pending(); !ran) return std::unexpected(ran.error());
  return pooled;
}

}  // namespace

std::expected<Encoding, ModelError> encode_distinct_trigrams(const E10Parameters& parameters,
                                                             const TokenSequence& sequence, ConvolutionIsa isa,
                                                             TrigramCache* cache) {
  return encode_distinct(parameters, nullptr, sequence, isa, cache);
}

std::expected<Encoding, ModelError> SiameseCnn::encode(const ModelArtifact& model, const TokenSequence& sequence) {
  return encode_distinct(model.parameters(), &model.lanes(), sequence, active_convolution_isa(), nullptr);
}

std::expected<Encoding, ModelError> SiameseCnn::encode(const ModelArtifact& model, const TokenSequence& sequence,
                                                       TrigramCache& cache) {
  return encode_distinct(model.parameters(), &model.lanes(), sequence, active_convolution_isa(), &cache);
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
  return score(model, *a, *b);
}

std::expected<LogitAccount, ModelError> SiameseCnn::account(const ModelArtifact& model, const Encoding& a,
                                                            const Encoding& b) {
  // 3. Element-wise absolute difference.
  std::array<float, kFilters> d{};
  for (std::size_t i = 0; i < kFilters; ++i) {
    d[i] = std::fabs(a[i] - b[i]);
    if (!std::isfinite(d[i])) return std::unexpected(non_finite(Stage::Difference, i));
  }
  // 4. The output unit, summed in order from +0.
  const E10Parameters& p = model.parameters();
  LogitAccount account{.bias = p.output_bias};
  float acc = 0.0F;
  for (std::size_t i = 0; i < kFilters; ++i) {
    account.terms[i] = p.output_weights[i] * d[i];
    acc = acc + account.terms[i];
    if (!std::isfinite(account.terms[i]) || !std::isfinite(acc))
      return std::unexpected(non_finite(Stage::OutputUnit, i));
  }
  account.logit = acc + p.output_bias;
  if (!std::isfinite(account.logit)) return std::unexpected(non_finite(Stage::OutputUnit, kFilters));
  return account;
}

std::expected<ModelOutput, ModelError> SiameseCnn::score(const ModelArtifact& model, const Encoding& a,
                                                         const Encoding& b) {
  const auto account = SiameseCnn::account(model, a, b);
  if (!account) return std::unexpected(account.error());
  // 5. Sigmoid.
  const float score = sigmoid(account->logit);
  if (!std::isfinite(score) || score > 1.0F)
    return std::unexpected(ModelError{.reason = ModelError::Reason::ScoreOutOfRange});
  // 6. The output, the score widened exactly.
  return ModelOutput{.logit = account->logit,
                     .score = static_cast<double>(score),
                     .threshold = model.threshold(),
                     .experiment = model.experiment()};
}

}  // namespace tessil::inference
