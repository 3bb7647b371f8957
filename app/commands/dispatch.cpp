/*
 * Turns a command name and its argument text into a finished result, a job or a refusal. The name
 * is looked up in a fixed table, the text is parsed once, and the table's handler receives the
 * parsed object. Handlers check and take their arguments on the calling thread, so a bad call is
 * refused before any job exists. Slow work and dialogs go into a closure that owns all it needs,
 * because the parsed object dies when the call returns.
 */
#include "app/commands/dispatch.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

#include "app/commands/analysis_commands.h"
#include "app/commands/documents.h"
#include "app/commands/file_commands.h"

namespace tessil::app {
namespace {

using Json = nlohmann::json;

// The argument object, or nothing when the text is not one JSON object.
std::optional<Json> parse_arguments(std::string_view text) {
  // With exceptions off, a syntax error gives a discarded value instead of a throw. Text after the
  // first value, as in "{} {}", is a syntax error too.
  Json arguments = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (arguments.is_discarded() || !arguments.is_object()) return std::nullopt;
  return arguments;
}

// Moves the string out of the parsed arguments: a source is never copied.
std::optional<std::string> string_argument(Json& arguments, const char* name) {
  // The lookup is case-sensitive. Taking the value leaves a moved-from string in the object, so
  // each name should be read once.
  const auto found = arguments.find(name);
  if (found == arguments.end() || !found->is_string()) return std::nullopt;
  return std::move(found->get_ref<std::string&>());
}

// Nothing is coerced: 1 and "true" both count as missing.
std::optional<bool> boolean_argument(const Json& arguments, const char* name) {
  const auto found = arguments.find(name);
  if (found == arguments.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

// Works for each document type that has a write_json overload, which compact_json picks.
template <typename Document>
CommandResult as_result(const std::expected<Document, StudioError>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  return compact_json(*outcome);
}

using StatePtr = std::shared_ptr<StudioState>;
using DialogsPtr = std::shared_ptr<DialogService>;

Dispatch engine_info_command(Json&, StatePtr state, DialogsPtr) { return as_result(engine_info(*state)); }

// Success has no document to return, so it is reported as the JSON text null.
Dispatch clear_analysis_command(Json& arguments, StatePtr state, DialogsPtr) {
  const auto analysis_id = string_argument(arguments, "analysisId");
  if (!analysis_id) return BridgeRefusal::BadArguments;
  const auto cleared = clear_analysis(*state, *analysis_id);
  if (!cleared) return CommandResult(std::unexpected(cleared.error()));
  return CommandResult("null");
}

Dispatch analyze_sources_command(Json& arguments, StatePtr state, DialogsPtr) {
  auto source_a = string_argument(arguments, "sourceA");
  auto source_b = string_argument(arguments, "sourceB");
  if (!source_a || !source_b) return BridgeRefusal::BadArguments;
  // The closure is mutable so that it can pass its sources on by move. A second run would
  // therefore see moved-from strings: run the job once.
  return CommandJob([state = std::move(state), a = std::move(*source_a), b = std::move(*source_b)]() mutable {
    return as_result(analyze_sources(*state, std::move(a), std::move(b)));
  });
}

Dispatch inspect_representation_command(Json& arguments, StatePtr state, DialogsPtr) {
  auto analysis_id = string_argument(arguments, "analysisId");
  if (!analysis_id) return BridgeRefusal::BadArguments;
  return CommandJob([state = std::move(state), id = std::move(*analysis_id)] {
    return as_result(inspect_representation(*state, id));
  });
}

Dispatch count_tokens_command(Json& arguments, StatePtr state, DialogsPtr) {
  auto analysis_id = string_argument(arguments, "analysisId");
  if (!analysis_id) return BridgeRefusal::BadArguments;
  return CommandJob(
      [state = std::move(state), id = std::move(*analysis_id)] { return as_result(count_tokens(*state, id)); });
}

Dispatch import_source_command(Json&, StatePtr, DialogsPtr dialogs) {
  // The declared return type lets the three returns, an error, a literal and a string, all convert
  // to CommandResult.
  return CommandJob([dialogs = std::move(dialogs)]() -> CommandResult {
    const auto imported = import_source(*dialogs);
    if (!imported) return std::unexpected(imported.error());
    // The outcome has two layers: the outer one holds an error, the inner one is empty when no
    // file was chosen.
    if (!*imported) return "null";
    return compact_json(**imported);
  });
}

Dispatch export_report_command(Json& arguments, StatePtr state, DialogsPtr dialogs) {
  auto analysis_id = string_argument(arguments, "analysisId");
  const auto include_representation = boolean_argument(arguments, "includeRepresentation");
  // This tests whether the flag was given, not its value: an explicit false passes and is captured
  // below.
  if (!analysis_id || !include_representation) return BridgeRefusal::BadArguments;
  return CommandJob([state = std::move(state), dialogs = std::move(dialogs), id = std::move(*analysis_id),
                     include = *include_representation]() -> CommandResult {
    const auto written = export_report(*state, *dialogs, id, include);
    if (!written) return std::unexpected(written.error());
    return *written ? "true" : "false";
  });
}

struct CommandEntry {
  std::string_view name;
  Dispatch (*handle)(Json& arguments, StatePtr state, DialogsPtr dialogs);
};

constexpr CommandEntry kCommands[] = {
    {"engine_info", engine_info_command},
    {"analyze_sources", analyze_sources_command},
    {"inspect_representation", inspect_representation_command},
    {"count_tokens", count_tokens_command},
    {"clear_analysis", clear_analysis_command},
    {"import_source", import_source_command},
    {"export_report", export_report_command},
};

}  // namespace

Dispatch dispatch(std::string_view name, std::string_view arguments_json, std::shared_ptr<StudioState> state,
                  std::shared_ptr<DialogService> dialogs) {
  // Whole byte strings: a name that differs in case or length matches none.
  const auto command = std::ranges::find(kCommands, name, &CommandEntry::name);
  // The name is judged before the arguments, so an unknown command with broken JSON is reported as
  // UnknownCommand.
  if (command == std::end(kCommands)) return BridgeRefusal::UnknownCommand;
  auto arguments = parse_arguments(arguments_json);
  if (!arguments) return BridgeRefusal::BadArguments;
  return command->handle(*arguments, std::move(state), std::move(dialogs));
}

}  // namespace tessil::app
