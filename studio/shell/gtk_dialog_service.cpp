#include "studio/shell/gtk_dialog_service.h"

#include <future>
#include <string>

#include "engine/invariant.h"
#include "studio/shell/gobject_ptr.h"

namespace tessil::studio {
namespace {

using Choice = std::optional<std::filesystem::path>;

struct DialogRequest {
  GtkWindow* parent;
  GtkFileChooserAction action;
  app::FileDialogRequest settings;
  std::promise<Choice> answer;
};

Choice chosen_path(GtkFileChooser* chooser) {
  GObjectPtr<GFile> file(gtk_file_chooser_get_file(chooser));
  if (!file) return std::filesystem::path();
  GCharPtr path(g_file_get_path(file.get()));
  return path ? std::filesystem::path(path.get()) : std::filesystem::path();
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<DialogRequest*>(data);
  // Fulfilled on every path: the job waiting for it holds a pool thread.
  request->answer.set_value(response == GTK_RESPONSE_ACCEPT ? chosen_path(GTK_FILE_CHOOSER(dialog)) : Choice());
  g_object_unref(dialog);
  delete request;
}

gboolean show_dialog(gpointer data) {
  auto* request = static_cast<DialogRequest*>(data);
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, request->parent, request->action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, request->settings.filter_name.c_str());
  for (const auto& extension : request->settings.extensions) {
    gtk_file_filter_add_pattern(filter, extension_pattern(extension).c_str());
  }
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating ref

  if (request->action == GTK_FILE_CHOOSER_ACTION_SAVE && !request->settings.default_name.empty()) {
    gtk_file_chooser_set_current_name(chooser, request->settings.default_name.c_str());
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), request);
  // show, never run: a nested main loop would serve the bridge re-entrantly.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string extension_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const char lower = g_ascii_tolower(c);
    const char upper = g_ascii_toupper(c);
    if (lower == upper) {
      pattern += c;
    } else {
      pattern.append({'[', lower, upper, ']'});
    }
  }
  return pattern;
}

std::optional<std::filesystem::path> GtkDialogService::choose_open(const app::FileDialogRequest& request) {
  return choose(GTK_FILE_CHOOSER_ACTION_OPEN, request);
}

std::optional<std::filesystem::path> GtkDialogService::choose_save(const app::FileDialogRequest& request) {
  return choose(GTK_FILE_CHOOSER_ACTION_SAVE, request);
}

std::optional<std::filesystem::path> GtkDialogService::choose(GtkFileChooserAction action,
                                                              const app::FileDialogRequest& request) {
  // Waiting here on the main thread would hang the window for good: the
  // dialog needs that thread.
  check_invariant(!g_main_context_is_owner(g_main_context_default()), "file dialogs are asked for off the main thread");
  auto* pending = new DialogRequest{parent_, action, request, {}};
  auto answer = pending->answer.get_future();
  g_main_context_invoke(g_main_context_default(), show_dialog, pending);
  return answer.get();
}

}  // namespace tessil::studio
