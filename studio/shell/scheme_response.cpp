#include "studio/shell/scheme_response.h"

#include "studio/shell/app_origin.h"
#include "studio/shell/shell_config.h"

namespace tessil::studio {
namespace {

SchemeResponse error_response(int status, std::string_view reason) {
  return {status, reason, "text/plain", std::as_bytes(std::span(reason.data(), reason.size())),
          kProductionContentSecurityPolicy};
}

}  // namespace

SchemeResponse respond_to(const AssetCatalog& catalog, std::string_view uri) {
  const auto path = app_path_of(uri);
  if (!path) return error_response(404, "Not Found");
  const auto asset = catalog.find(*path);
  if (!asset) {
    return asset.error() == AssetError::NotFound ? error_response(404, "Not Found")
                                                 : error_response(500, "Internal Server Error");
  }
  return {200, "OK", asset->content_type, asset->body, kProductionContentSecurityPolicy};
}

}  // namespace tessil::studio
