#include "cli/source_file.h"

#include <filesystem>

#include "app/commands/source_file.h"

namespace tessil::cli {

std::expected<std::string, CommandFailure> read_source_operand(std::string_view path) {
  auto source = app::read_source_file(std::filesystem::path(path));
  if (!source) return std::unexpected(CommandFailure{source.error(), std::string(path)});
  return std::move(source->text);
}

}  // namespace tessil::cli
