// The desktop web-view shell: one GTK window labelled "main" holding one
// WebKit view of the embedded interface, the command bridge to the command
// handler, managed application state, a setup hook and the native dialogs.
//
// Example (the program entry):
//   ShellBuilder builder;
//   builder.dialog_plugin().setup(on_setup).commands(handle_command);
//   auto shell = std::move(builder).build(config, argc, argv);
//   if (!shell) { report(); return 1; }
//   shell->run();  // does not return
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "app/commands/dispatch.h"
#include "studio/shell/embedded_asset.h"
#include "studio/shell/shell_config.h"

namespace tessil::studio {

// The application handle: what the setup hook and the command handler see.
class ShellApp {
 public:
  // The read-only directory the program ships its resources in, found from
  // the program's own path; nothing when it cannot be resolved.
  [[nodiscard]] const std::optional<std::filesystem::path>& resource_dir() const { return resource_dir_; }

  // Registers `value` as the managed state of type T, replacing any earlier one.
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    managed_[std::type_index(typeid(T))] = std::move(value);
  }

  // The managed state of type T, or null when none is registered.
  template <typename T>
  [[nodiscard]] std::shared_ptr<T> state() const {
    const auto it = managed_.find(std::type_index(typeid(T)));
    return it == managed_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  friend class ShellBuilder;
  std::optional<std::filesystem::path> resource_dir_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> managed_;
};

// Runs once on the main thread while the page starts to load, before the main
// loop runs, so before any command is served.
using SetupHook = std::function<void(ShellApp& app)>;

// Called on the main thread for every bridge call with its command name and
// argument object (JSON text); see app/commands/dispatch.h.
using CommandHandler =
    std::function<app::Dispatch(std::string_view name, std::string_view arguments_json, ShellApp& app)>;

// Test builds only: lets WebKitWebDriver drive the window (automation.h).
using AutomationHook = std::function<void(WebKitWebContext* context, WebKitWebView* view, GtkWindow* window)>;

// Everything the shell is built from; fixed at build time.
struct ShellConfig {
  AppIdentity identity;
  WindowConfig window;
  EmbeddedAssetSet assets;  // the interface, served at the app origin
  EmbeddedAssetSet icon;    // one 32 x 32 RGBA PNG
};

enum class ShellBuildError {
  NoDisplay,  // GTK could not start (no display, bad arguments)
  BadIcon,    // the embedded window icon cannot be decoded
  BadAssets,  // the embedded page is missing or damaged
};

class Shell;

class ShellBuilder {
 public:
  ShellBuilder() = default;

  // Registers the native file dialogs as the managed app::DialogService.
  ShellBuilder& dialog_plugin();
  ShellBuilder& setup(SetupHook hook);
  ShellBuilder& commands(CommandHandler handler);
  // With a hook, the view is built under automation and the hook wires it
  // to the automation session; without one no inspector may listen.
  ShellBuilder& automation(AutomationHook hook);

  // Initialises GTK with `argc`/`argv` and builds the window, the view, the
  // app scheme and the bridge. Nothing is shown and nothing runs yet.
  [[nodiscard]] std::expected<Shell, ShellBuildError> build(const ShellConfig& config, int& argc, char**& argv) &&;

 private:
  bool dialogs_ = false;
  SetupHook setup_;
  CommandHandler commands_;
  AutomationHook automation_;
};

class Shell {
 public:
  Shell(Shell&&) noexcept;
  Shell& operator=(Shell&&) noexcept;
  ~Shell();

  // Starts loading the page, shows the window, runs the setup hook and then
  // the main loop; ends the process when the window is closed.
  [[noreturn]] void run();

 private:
  friend class ShellBuilder;
  struct Parts;
  explicit Shell(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace tessil::studio
