#include "studio/commands/studio_error.h"

#include <cassert>

#include "studio/commands/json_writer.h"

namespace tessil::studio {

StudioError StudioError::of(StudioFailure failure) {
  assert(!kStudioFailureTable[static_cast<std::size_t>(failure)].has_upstream);
  return StudioError(failure, std::nullopt);
}

StudioError StudioError::with_upstream(StudioFailure failure, std::string_view upstream_code) {
  assert(kStudioFailureTable[static_cast<std::size_t>(failure)].has_upstream);
  return StudioError(failure, upstream_code);
}

StudioError internal_error() { return StudioError::of(StudioFailure::Internal); }

std::string studio_error_json(const StudioError& error) {
  JsonWriter writer(JsonForm::Compact);
  writer.begin_object();
  writer.key("code");
  writer.string(error.code());
  writer.key("message");
  writer.string(error.message());
  if (const auto upstream = error.upstream_code()) {
    writer.key("upstream_code");
    writer.string(*upstream);
  }
  writer.end_object();
  return std::move(writer).take();
}

}  // namespace tessil::studio
