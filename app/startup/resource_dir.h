// Where the shipped resources of a program lie: "share/tessil-studio" beside
// the "bin" directory that holds the executable. The same layout serves an
// installed program (<prefix>/bin/x -> <prefix>/share/tessil-studio) and the
// build tree (build/bin/x -> build/share/tessil-studio).
#pragma once

#include <filesystem>
#include <optional>

namespace tessil::app {

// The resource directory of `executable`, or nothing when the executable
// does not sit in a directory named "bin" or the directory does not exist.
[[nodiscard]] std::optional<std::filesystem::path> resource_directory_for(const std::filesystem::path& executable);

// The running program's own path (/proc/self/exe), or nothing.
[[nodiscard]] std::optional<std::filesystem::path> current_executable();

}  // namespace tessil::app
