/*
 * Chooses one of two routes by name: a notebook has its code cells joined, while other files are
 * tested for NUL bytes and JSON before being decoded. Both routes measure the finished text
 * against the engine's source limit, because the limit on bytes read does not bound it.
 */
#include "cli/compare/source_preparation.h"

#include <nlohmann/json.hpp>

#include "cli/intake/member_name.h"
#include "cli/intake/text_decoding.h"
#include "engine/deployment.h"

namespace tessil::cli {
namespace {

// `suffix` must be lower case, since only ASCII capitals in `name` are folded: "A.PY" matches
// ".py", but a suffix ".PY" would match nothing.
bool ends_with_lowered(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (c != suffix[i]) return false;
  }
  return true;
}

bool is_python_name(std::string_view name) { return ends_with_lowered(name, ".py") || ends_with_lowered(name, ".pyw"); }

// An object or a list of JSON, which no Python program is (a Python dict
// literal alone in a file named so is left to the name).
bool is_json(std::string_view bytes) {
  // Looking at the first character spares most scripts a full parse. It also lets through a bare
  // `42`, which is valid JSON and valid Python alike. Blank bytes are not JSON here, so they go on
  // to the caller's blank check.
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || (bytes[first] != '{' && bytes[first] != '[')) return false;
  return nlohmann::json::accept(bytes.begin(), bytes.end());
}

Skip too_large(std::string_view what) {
  return {SkipCode::TooLarge,
          std::string(what) + " more than " + std::to_string(deployment::kMaxSourceBytes) + " bytes"};
}

}  // namespace

bool is_notebook_name(std::string_view name) noexcept { return ends_with_lowered(member_file_name(name), ".ipynb"); }

std::uint64_t byte_limit_for(std::string_view name) noexcept {
  return is_notebook_name(name) ? kMaxNotebookBytes : deployment::kMaxSourceBytes;
}

std::expected<PreparedSource, Skip> prepare_source(std::string_view bytes, std::string_view name,
                                                   std::string_view fallback_encoding) {
  if (is_notebook_name(name)) {
    auto notebook = notebook_source(bytes);
    if (!notebook) return std::unexpected(Skip{SkipCode::BadNotebook, notebook.error().message()});
    if (notebook->text.size() > deployment::kMaxSourceBytes) return std::unexpected(too_large("its code cells hold"));
    return PreparedSource{
        .text = std::move(notebook->text), .decoded_from = std::nullopt, .cells = std::move(notebook->cells)};
  }
  // This comes before decoding, so ASCII text saved as UTF-16, where every second byte is NUL, is
  // refused here as binary.
  if (bytes.find('\0') != std::string_view::npos) {
    return std::unexpected(Skip{SkipCode::NotPython, "a binary file (it holds NUL bytes), not Python"});
  }
  if (!is_python_name(member_file_name(name)) && is_json(bytes)) {
    return std::unexpected(Skip{SkipCode::NotPython, "JSON, not Python"});
  }
  auto decoded = decode_source(bytes, fallback_encoding);
  if (!decoded) {
    const bool undeclared = decoded.error().kind == DecodeError::Kind::NeitherEncoding;
    return std::unexpected(
        Skip{undeclared ? SkipCode::NotUtf8 : SkipCode::Undecodable, decoded.error().message(bytes)});
  }
  // Decoding can lengthen a text: the one byte 0xE9 in windows-1252 becomes two in UTF-8, so a
  // file read within the limit may now exceed it.
  if (decoded->text.size() > deployment::kMaxSourceBytes) {
    return std::unexpected(too_large("decoded from " + decoded->decoded_from.value_or("UTF-8") + ", it holds"));
  }
  return PreparedSource{
      .text = std::move(decoded->text), .decoded_from = std::move(decoded->decoded_from), .cells = {}};
}

}  // namespace tessil::cli
