#include "engine/inference/model_error.h"

namespace tessil::inference {

const char* model_error_reason_name(ModelError::Reason reason) noexcept {
  using R = ModelError::Reason;
  switch (reason) {
    case R::Io: return "I/O error";
    case R::TooLarge: return "too large";
    case R::LengthOverflow: return "length overflow";
    case R::AllocationFailure: return "allocation failure";
    case R::DigestMismatch: return "digest mismatch";
    case R::Truncated: return "truncated";
    case R::BadMagic: return "bad magic";
    case R::UnsupportedFormatVersion: return "unsupported format version";
    case R::HeaderFieldInvalid: return "header field";
    case R::InvalidPrecision: return "invalid precision";
    case R::InvalidThreshold: return "invalid threshold";
    case R::TrailingBytes: return "trailing bytes";
    case R::DisabledRoute: return "disabled route";
    case R::NonFiniteParameter: return "non-finite parameter";
    case R::NonZeroPaddingRow: return "non-zero padding row";
    case R::VocabularyMismatch: return "vocabulary mismatch";
    case R::NonFiniteValue: return "non-finite value";
    case R::ScoreOutOfRange: return "score out of range";
    case R::InvalidTokenId: return "invalid token id";
  }
  return "unknown";
}

}  // namespace tessil::inference
