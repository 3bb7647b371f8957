/*
 * Builds StudioError values and writes them as JSON. The two factories split the failures by the
 * has_upstream flag of their table row, so an error holds an upstream code exactly when its row
 * calls for one, and the JSON writer can rely on the optional alone.
 */
#include "app/commands/studio_error.h"

#include "app/commands/json_writer.h"
#include "engine/invariant.h"

namespace tessil::app {

StudioError StudioError::of(StudioFailure failure) {
  // A row with an upstream code would go out without it: the contract breaks.
  check_invariant(!studio_failure_text(failure).has_upstream,
                  "StudioError::of takes a failure without an upstream code");
  return StudioError(failure, std::nullopt);
}

// Only a view of `upstream_code` is kept, so its characters must outlive the error and its copies.
StudioError StudioError::with_upstream(StudioFailure failure, std::string_view upstream_code) {
  check_invariant(studio_failure_text(failure).has_upstream,
                  "StudioError::with_upstream takes a failure with an upstream code");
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
  // An absent code omits the key altogether instead of writing null.
  if (const auto upstream = error.upstream_code()) {
    writer.key("upstream_code");
    writer.string(*upstream);
  }
  writer.end_object();
  return std::move(writer).take();
}

}  // namespace tessil::app
