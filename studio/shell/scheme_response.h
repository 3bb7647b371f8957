// What the app scheme answers to one request, decided without WebKit: the
// embedded asset with its content type, or a real error status. Every
// answer, errors included, carries the production content security policy.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "studio/shell/asset_catalog.h"

namespace tessil::studio {

struct SchemeResponse {
  int status;                       // 200, 404 or 500
  std::string_view reason;          // "OK", "Not Found", "Internal Server Error"
  std::string_view content_type;    // the asset's type; "text/plain" for errors
  std::span<const std::byte> body;  // the asset, or the reason as text
  std::string_view content_security_policy;
};

// 200 with the asset when `uri` lies at the app origin and its path is an
// embedded asset; 404 for any other address; 500 when the asset's embedded
// stream is damaged.
[[nodiscard]] SchemeResponse respond_to(const AssetCatalog& catalog, std::string_view uri);

}  // namespace tessil::studio
