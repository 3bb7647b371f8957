// Native file dialogs as the commands see them. The shell implements this
// with GTK dialogs shown on the main thread; tests use a scripted fake.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessil::app {

struct FileDialogRequest {
  std::string filter_name;              // e.g. "Python source"
  std::vector<std::string> extensions;  // without the dot, e.g. {"py", "pyw"}
  std::string default_name;             // save dialog only, e.g. "tessil-analysis.json"
};

// Called from a blocking job, never from the main thread; blocks until the
// user answers. Nothing means the user cancelled. A choice that has no local
// file-system path (a remote location) is answered with an empty path; the
// commands refuse it, and any relative path, as not local.
class DialogService {
 public:
  virtual ~DialogService() = default;
  [[nodiscard]] virtual std::optional<std::filesystem::path> choose_open(const FileDialogRequest& request) = 0;
  [[nodiscard]] virtual std::optional<std::filesystem::path> choose_save(const FileDialogRequest& request) = 0;
};

}  // namespace tessil::app
