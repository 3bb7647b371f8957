/*
 * Derives the resource directory from an executable's path and finds the running program's own
 * path; failures of either come back as nothing.
 */
#include "app/startup/resource_dir.h"

#include <system_error>

namespace tessil::app {

std::optional<std::filesystem::path> resource_directory_for(const std::filesystem::path& executable) {
  const std::filesystem::path bin = executable.parent_path();
  // For /opt/bin/x the parent is /opt/bin, giving /opt/share/tessil-studio; a bare "x" has an
  // empty parent.
  if (bin.filename() != "bin") return std::nullopt;
  std::filesystem::path resources = bin.parent_path() / "share" / "tessil-studio";
  std::error_code error;
  if (!std::filesystem::is_directory(resources, error)) return std::nullopt;
  return resources;
}

std::optional<std::filesystem::path> current_executable() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return self;
}

}  // namespace tessil::app
