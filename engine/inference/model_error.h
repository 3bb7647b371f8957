// Why the model could not be read or evaluated. Reading the artifact and
// evaluating the network draw on this one set of reasons, so "vocabulary
// mismatch" means the same in both. Diagnostic only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/io_error.h"

namespace tessil::inference {

// The header field a HeaderField failure names.
enum class HeaderField : std::uint8_t {
  Layout,
  Schema,
  Experiment,
  ModelFamily,
  Representation,
  Precision,
  FeatureCount,
  ParameterCount,
  HeaderLength,
  VocabularyDigest,
  PayloadLength,
  Threshold,
};

// The five E10 tensors, in payload order.
enum class Tensor : std::uint8_t {
  Embedding,
  ConvolutionKernel,
  ConvolutionBias,
  OutputWeights,
  OutputBias,
};

// Where evaluation met a value that is not finite.
enum class Stage : std::uint8_t {
  Convolution,  // index: the filter
  Difference,   // index: the element
  OutputUnit,   // index: the output weight being summed, 32 for the bias
};

struct ModelError {
  enum class Reason : std::uint8_t {
    Io,                        // io
    TooLarge,                  // limit, value (the file's length or 160 + L, or the parameter count)
    LengthOverflow,            // -
    AllocationFailure,         // value: the size that could not be obtained
    DigestMismatch,            // value: 0 for the whole file, 1 for the trailer
    Truncated,                 // value: bytes needed, or missing; limit: bytes available (header)
    BadMagic,                  // -
    UnsupportedFormatVersion,  // value: the version
    HeaderFieldInvalid,        // field
    InvalidPrecision,          // value: the precision byte
    InvalidThreshold,          // -
    TrailingBytes,             // value: the extra byte count
    DisabledRoute,             // value: the model family code
    NonFiniteParameter,        // tensor, index
    NonZeroPaddingRow,         // index: 0..15
    VocabularyMismatch,        // sequence (evaluation); nothing more when reading
    NonFiniteValue,            // stage, index; sequence for a convolution
    ScoreOutOfRange,           // -
    InvalidTokenId,            // value: the id, index: the slot, sequence
  };
  Reason reason = Reason::Io;
  IoError io{};
  std::uint64_t value = 0;
  std::uint64_t limit = 0;
  HeaderField field = HeaderField::Layout;
  Tensor tensor = Tensor::Embedding;
  Stage stage = Stage::Convolution;
  std::size_t index = 0;
  std::uint8_t sequence = 0;  // 0 for sequence A, 1 for B

  friend bool operator==(const ModelError&, const ModelError&) = default;
};

// Short name of a reason, e.g. "digest mismatch", for test messages.
[[nodiscard]] const char* model_error_reason_name(ModelError::Reason reason) noexcept;

}  // namespace tessil::inference
