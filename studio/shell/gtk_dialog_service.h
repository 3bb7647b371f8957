// The native file dialogs: GtkFileChooserNative shown on the main thread on
// behalf of a blocking job, which waits for the user's answer.
#pragma once

#include <gtk/gtk.h>

#include "app/commands/dialog_service.h"

namespace tessil::studio {

class GtkDialogService final : public app::DialogService {
 public:
  // Dialogs are modal to `parent`, which must outlive every dialog shown.
  explicit GtkDialogService(GtkWindow* parent) : parent_(parent) {}

  // Both are called from a pool thread, never from the main thread (the
  // main thread must stay free to show the dialog; checked in every build).
  // An accepted choice that is not a local file gives an empty path.
  [[nodiscard]] std::optional<std::filesystem::path> choose_open(const app::FileDialogRequest& request) override;
  [[nodiscard]] std::optional<std::filesystem::path> choose_save(const app::FileDialogRequest& request) override;

 private:
  std::optional<std::filesystem::path> choose(GtkFileChooserAction action, const app::FileDialogRequest& request);

  GtkWindow* parent_;
};

// The case-insensitive glob that GTK 3 needs for one extension (its patterns
// are case-sensitive): "py" -> "*.[pP][yY]".
[[nodiscard]] std::string extension_pattern(std::string_view extension);

}  // namespace tessil::studio
