#include "engine/invariant.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tessil {

void invariant_broken(std::string_view invariant, std::source_location where) noexcept {
  // The file name without its directories: the build's paths say nothing.
  std::string_view file = where.file_name();
  if (const auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::fprintf(stderr, "tessil: invariant broken: %.*s (%.*s:%u)\n", static_cast<int>(invariant.size()),
               invariant.data(), static_cast<int>(file.size()), file.data(), static_cast<unsigned>(where.line()));
  std::abort();
}

}  // namespace tessil
