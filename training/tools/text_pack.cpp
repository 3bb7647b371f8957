#include "training/tools/text_pack.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace tessil::training {
namespace {

constexpr std::string_view kMagic = "TSLTXT01";

template <typename T>
bool take_le(std::string_view& rest, T& value) {
  static_assert(std::is_unsigned_v<T> && sizeof(T) <= 8);
  if (rest.size() < sizeof(T)) {
    return false;
  }
  value =
      static_cast<T>(load_le(std::span(reinterpret_cast<const std::uint8_t*>(rest.data()), sizeof(T)), 0, sizeof(T)));
  rest.remove_prefix(sizeof(T));
  return true;
}

}  // namespace

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::unexpected("cannot open " + path.string());
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    return std::unexpected("cannot read " + path.string());
  }
  return bytes;
}

std::expected<std::vector<std::string_view>, std::string> parse_text_pack(std::string_view pack) {
  if (!pack.starts_with(kMagic)) {
    return std::unexpected("not a text pack");
  }
  std::string_view rest = pack.substr(kMagic.size());
  std::uint64_t count = 0;
  if (!take_le(rest, count) || count > rest.size() / 4) {
    return std::unexpected("text pack header is cut short");
  }
  std::vector<std::string_view> texts;
  texts.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint32_t length = 0;
    if (!take_le(rest, length) || length > rest.size()) {
      return std::unexpected("text " + std::to_string(i) + " is cut short");
    }
    texts.push_back(rest.substr(0, length));
    rest.remove_prefix(length);
  }
  if (!rest.empty()) {
    return std::unexpected("text pack has trailing bytes");
  }
  return texts;
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    return std::unexpected("cannot write " + path.string());
  }
  return {};
}

}  // namespace tessil::training
