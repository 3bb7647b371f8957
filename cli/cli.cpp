#include "cli/cli.h"

#include <algorithm>
#include <array>

#include "app/commands/text_escapes.h"
#include "app/startup/version.h"
#include "cli/commands.h"

namespace tessil::cli {
namespace {

const std::array kCommands = {
    tokens_command(), info_command(), analyze_command(), inspect_command(), compare_command(),
};

void write_usage(std::ostream& stream) {
  stream << "usage: tessil COMMAND [ARGS...]\n"
            "       tessil --help | --version\n"
            "\n"
            "Commands:\n";
  for (const Command& command : kCommands) {
    stream << "  " << command.name << ' ' << command.operands << "\n      " << command.summary << '\n';
  }
  stream << "\nRun 'tessil COMMAND --help' for one command.\n";
}

const Command* find_command(std::string_view name) {
  const auto found = std::ranges::find(kCommands, name, &Command::name);
  return found == kCommands.end() ? nullptr : &*found;
}

}  // namespace

void write_command_usage(std::string_view name, std::string_view operands, std::ostream& stream) {
  stream << "usage: tessil " << name << ' ' << operands << '\n';
}

namespace {

int run_command_line(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    write_usage(err);
    return kExitUsage;
  }
  const std::string_view first = args.front();
  if (first == "--help" || first == "-h") {
    write_usage(out);
    return kExitSuccess;
  }
  if (first == "--version") {
    out << "tessil " << app::kVersion << '\n';
    return kExitSuccess;
  }
  const Command* command = find_command(first);
  if (command == nullptr) {
    err << "tessil: unknown command " << app::display_string(first) << '\n';
    write_usage(err);
    return kExitUsage;
  }
  return command->run(args.subspan(1), out, err);
}

}  // namespace

int run_cli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  return run_command_line(args, out, err);
}

}  // namespace tessil::cli
