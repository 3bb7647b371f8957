#include "engine/io_error.h"

#include <string.h>

namespace tessil {

std::string_view IoError::describe() const noexcept {
  if (step == Step::InvalidData) return "reader returned an invalid byte count";
  if (step == Step::NotRegular) return "not a regular file";
  // The C library's fixed text: unlike strerror it is safe from any thread.
  const char* text = ::strerrordesc_np(error_number);
  return text != nullptr ? text : "unknown error";
}

}  // namespace tessil
