#include "studio/shell/shell.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "app/commands/dialog_service.h"
#include "app/startup/resource_dir.h"
#include "studio/shell/asset_catalog.h"
#include "studio/shell/command_bridge.h"
#include "studio/shell/gobject_ptr.h"
#include "studio/shell/gtk_dialog_service.h"
#include "studio/shell/lockdown.h"
#include "studio/shell/scheme_handler.h"

namespace tessil::studio {

struct Shell::Parts {
  explicit Parts(const ShellConfig& shell_config) : config(shell_config), catalog(shell_config.assets) {}

  ShellConfig config;
  ShellApp app;
  SetupHook setup;
  CommandHandler commands;
  AssetCatalog catalog;
  std::unique_ptr<CommandBridge> bridge;
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content_manager;
  GtkWidget* window = nullptr;  // a toplevel: GTK owns it
  WebKitWebView* view = nullptr;
  // Last, so that it is joined before the catalog it fills goes.
  std::jthread warm_up;
};

namespace {

// The embedded 32 x 32 RGBA window icon, or null when it is not that.
GObjectPtr<GdkPixbuf> decode_icon(EmbeddedAssetSet icon_set) {
  AssetCatalog catalog(icon_set);
  const auto png = catalog.find("/icon-32.png");
  if (!png) return nullptr;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->body.data()),
                                               png->body.size(), nullptr);
  if (!gdk_pixbuf_loader_close(loader.get(), nullptr) || !written) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (pixbuf == nullptr || gdk_pixbuf_get_width(pixbuf) != 32 || gdk_pixbuf_get_height(pixbuf) != 32 ||
      !gdk_pixbuf_get_has_alpha(pixbuf) || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    return nullptr;
  }
  return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}

// Decompresses the page, its script and style sheet and the editor's files while the web
// process starts, so that the main thread serves them at once when the page asks. Fonts,
// small and many, of which a page uses a few, decompress on first use.
void warm_up(const AssetCatalog& catalog, EmbeddedAssetSet set) {
  for (const EmbeddedAsset& asset : set.assets) {
    if (!asset.path.ends_with(".woff2") && !asset.path.ends_with(".woff")) (void)catalog.find(asset.path);
  }
}

WebKitSettings* locked_settings() {
  return webkit_settings_new_with_settings("enable-developer-extras", FALSE,                    //
                                           "javascript-can-open-windows-automatically", FALSE,  //
                                           "enable-write-console-messages-to-stdout", FALSE,    //
                                           "enable-back-forward-navigation-gestures", FALSE,    //
                                           nullptr);
}

GtkWidget* main_window(const WindowConfig& config, GdkPixbuf* icon) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_widget_set_name(widget, std::string(config.label).c_str());
  gtk_window_set_title(window, std::string(config.title).c_str());
  gtk_window_set_default_size(window, config.default_width, config.default_height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_icon(window, icon);
  gtk_window_set_default_icon(icon);
  g_signal_connect(widget, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  return widget;
}

}  // namespace

ShellBuilder& ShellBuilder::dialog_plugin() {
  dialogs_ = true;
  return *this;
}

ShellBuilder& ShellBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

ShellBuilder& ShellBuilder::commands(CommandHandler handler) {
  commands_ = std::move(handler);
  return *this;
}

ShellBuilder& ShellBuilder::automation(AutomationHook hook) {
  automation_ = std::move(hook);
  return *this;
}

std::expected<Shell, ShellBuildError> ShellBuilder::build(const ShellConfig& config, int& argc, char**& argv) && {
  const bool automated = static_cast<bool>(automation_);
  // WebKit opens a remote inspector when these are set; only a test build
  // driven by WebKitWebDriver may keep them.
  if (!automated) {
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  g_set_prgname(std::string(config.identity.identifier).c_str());
  g_set_application_name(std::string(config.identity.product_name).c_str());
  if (!gtk_init_check(&argc, &argv)) return std::unexpected(ShellBuildError::NoDisplay);

  auto parts = std::make_unique<Shell::Parts>(config);
  if (!parts->catalog.find(config.window.page)) return std::unexpected(ShellBuildError::BadAssets);
  const auto icon = decode_icon(config.icon);
  if (!icon) return std::unexpected(ShellBuildError::BadIcon);
  parts->warm_up = std::jthread([catalog = &parts->catalog, set = config.assets] { warm_up(*catalog, set); });

  parts->setup = std::move(setup_);
  parts->commands = std::move(commands_);
  if (const auto executable = app::current_executable())
    parts->app.resource_dir_ = app::resource_directory_for(*executable);

  // Ephemeral: the program keeps nothing between runs and writes no files.
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
  parts->context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  // The web process sandbox stays off (the 4.1 default): where bubblewrap
  // cannot set up its namespaces (containers, chroots) WebKit aborts the
  // whole program, and the view only ever shows our own embedded page.
  webkit_web_context_set_sandbox_enabled(parts->context.get(), FALSE);
  webkit_web_context_set_automation_allowed(parts->context.get(), automated);
  register_app_scheme(parts->context.get(), parts->catalog);

  Shell::Parts* raw = parts.get();
  parts->bridge =
      std::make_unique<CommandBridge>([raw](std::string_view name, std::string_view arguments) -> app::Dispatch {
        if (!raw->commands) return app::BridgeRefusal::UnknownCommand;
        return raw->commands(name, arguments, raw->app);
      });
  parts->content_manager.reset(webkit_user_content_manager_new());
  parts->bridge->install(parts->content_manager.get());

  GObjectPtr<WebKitSettings> settings(locked_settings());
  parts->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                                  //
                                             "web-context", parts->context.get(),                   //
                                             "user-content-manager", parts->content_manager.get(),  //
                                             "settings", settings.get(),                            //
                                             "is-controlled-by-automation", automated,              //
                                             nullptr));
  lock_down(parts->context.get(), parts->view);

  parts->window = main_window(config.window, icon.get());
  gtk_container_add(GTK_CONTAINER(parts->window), GTK_WIDGET(parts->view));
  if (dialogs_) parts->app.manage<app::DialogService>(std::make_shared<GtkDialogService>(GTK_WINDOW(parts->window)));
  if (automated) automation_(parts->context.get(), parts->view, GTK_WINDOW(parts->window));
  return Shell(std::move(parts));
}

Shell::Shell(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Shell::Shell(Shell&&) noexcept = default;
Shell& Shell::operator=(Shell&&) noexcept = default;
Shell::~Shell() = default;

void Shell::run() {
  Parts& parts = *parts_;
  // The navigation starts the web process, the longest step of start-up, so it goes first;
  // the setup hook loads the model meanwhile. The bridge is served by the main loop, which
  // only runs after the hook has returned: no command is answered before the setup result.
  webkit_web_view_load_uri(parts.view, app_url(parts.config.window.page).c_str());
  gtk_widget_show_all(parts.window);
  gtk_window_present(GTK_WINDOW(parts.window));
  if (parts.setup) parts.setup(parts.app);
  gtk_main();
  // Jobs may still run on the pool; the process ends with them.
  std::exit(EXIT_SUCCESS);
}

}  // namespace tessil::studio
