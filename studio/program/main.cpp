// tessil-studio: the desktop program. Builds the shell around the seven
// commands and runs it; only a shell that cannot be built ends it early.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "studio/commands/dialog_service.h"
#include "studio/commands/dispatch.h"
#include "studio/lib/process_signals.h"
#include "studio/lib/startup.h"
#include "studio/shell/shell.h"
#include "studio/shell/shell_config.h"

#ifdef TESSIL_AUTOMATION_BUILD
#include "studio/shell/automation.h"
#endif

namespace {

using namespace tessil::studio;

// The setup hook: load the model once, keep the engine or the error.
void set_up(ShellApp& app) { app.manage(start_up(app.resource_dir())); }

Dispatch handle_command(std::string_view name, std::string_view arguments, ShellApp& app) {
  return dispatch(name, arguments, app.state<StudioState>(), app.state<DialogService>());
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
  ignore_file_size_signal();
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
