// tessil-studio: the desktop program. Builds the shell around the seven
// commands and runs it; only a shell that cannot be built ends it early.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "app/commands/dialog_service.h"
#include "app/commands/dispatch.h"
#include "app/startup/process_signals.h"
#include "app/startup/startup.h"
#include "studio/shell/shell.h"
#include "studio/shell/shell_config.h"

#ifdef TESSIL_AUTOMATION_BUILD
#include "studio/shell/automation.h"
#endif

namespace {

using namespace tessil::studio;
namespace app = tessil::app;

// The setup hook: load the model once, keep the engine or the error.
void set_up(ShellApp& shell) { shell.manage(app::start_up(shell.resource_dir())); }

app::Dispatch handle_command(std::string_view name, std::string_view arguments, ShellApp& shell) {
  return app::dispatch(name, arguments, shell.state<app::StudioState>(), shell.state<app::DialogService>());
}

#ifdef TESSIL_AUTOMATION_BUILD
bool asks_for_automation(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") return true;
  }
  return false;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  app::ignore_file_size_signal();
  ShellBuilder builder;
  builder.dialog_plugin();
  builder.setup(set_up);
  builder.commands(handle_command);
#ifdef TESSIL_AUTOMATION_BUILD
  if (asks_for_automation(argc, argv)) builder.automation(webdriver_automation());
#endif

  const ShellConfig config{kAppIdentity, kMainWindow, embedded_ui_assets(), embedded_window_icon()};
  auto shell = std::move(builder).build(config, argc, argv);
  if (!shell) {
    std::fputs("STUDIO_RUNTIME_FAILURE: The desktop runtime could not start.\n", stderr);
    return EXIT_FAILURE;
  }
  shell->run();
}
