// Fuzz target: the readers of what submissions arrive as. The first byte
// picks the reader, the rest is its input. An archive never yields a member
// over its byte limit or with a name outside the archive; a notebook's cells
// tile its joined source line by line; a decoded source is well-formed UTF-8.
#include <algorithm>
#include <string_view>

#include "cli/intake/archive_reader.h"
#include "cli/intake/member_name.h"
#include "cli/intake/notebook.h"
#include "cli/intake/text_decoding.h"
#include "engine/fuzz/fuzz_check.h"
#include "engine/utf8.h"

namespace tessil::fuzz {
namespace {

void require(bool condition, const char* what) { fuzz::require(condition, "intake", what); }

constexpr std::uint64_t kMemberLimit = 4096;

bool name_inside(std::string_view path) {
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find("!/", start), path.size());
    if (!cli::member_path(path.substr(start, end - start))) return false;
    start = end + 2;
  }
  return true;
}

void archive(std::string_view input) {
  const cli::ArchiveBounds bounds{.unpacked_bytes = 64 << 20,
                                  .held_bytes = 4 << 20,
                                  .ratio = 100,
                                  .ratio_floor = 1 << 20,
                                  .members = 1000,
                                  .depth = 2};
  const auto members = cli::read_archive(
      input, [](std::string_view) { return std::optional<std::uint64_t>(kMemberLimit); }, bounds);
  if (!members) return;
  for (const cli::ArchiveMember& member : members->members) {
    require(member.bytes.size() <= kMemberLimit, "a member over its limit");
    require(member.skip.has_value() || name_inside(member.path), "a member taken under a name outside the archive");
  }
}

void notebook(std::string_view input) {
  const auto source = cli::notebook_source(input);
  if (!source) return;
  const auto lines = static_cast<std::uint64_t>(std::count(source->text.begin(), source->text.end(), '\n'));
  std::uint64_t next = 1;
  for (const cli::NotebookCell& cell : source->cells) {
    require(cell.first_line == next && cell.lines > 0, "cells that do not tile the source");
    next += cell.lines;
  }
  require(next == lines + 1, "cells that do not cover the source");
  require(source->text.empty() || source->text.back() == '\n', "a source without its last line feed");
}

void decoding(std::string_view input) {
  const auto decoded = cli::decode_source(input, cli::kDefaultFallbackEncoding);
  if (decoded) require(!check_utf8(decoded->text).has_value(), "a decoded source that is not UTF-8");
}

}  // namespace
}  // namespace tessil::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: tessil::fuzz::archive(input); break;
    case 1: tessil::fuzz::notebook(input); break;
    default: tessil::fuzz::decoding(input); break;
  }
  return 0;
}
