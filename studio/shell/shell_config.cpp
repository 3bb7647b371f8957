#include "studio/shell/shell_config.h"

#include <string>

namespace tessil::studio {

std::string app_url(std::string_view path) {
  std::string url;
  url.reserve(kAppScheme.size() + 3 + kAppHost.size() + path.size());
  url.append(kAppScheme).append("://").append(kAppHost).append(path);
  return url;
}

}  // namespace tessil::studio
