#include "engine/io_error.h"

#include <cstring>

namespace tessil {

std::string_view IoError::describe() const noexcept {
  if (step == Step::InvalidData) return "reader returned an invalid byte count";
  // strerror's text for our own errno values; diagnostic only.
  return std::strerror(error_number);
}

}  // namespace tessil
