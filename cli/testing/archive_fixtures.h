// Archives written in memory for the tests, with the same library that reads
// them. Library `tessil_cli_testing`; no program links it.
//
//   const std::string zip = make_archive(ArchiveFormat::Zip, {{"alice/a.py", "x = 1\n"}});
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tessil::cli::testing {

enum class ArchiveFormat : std::uint8_t { Zip, Tar, TarGz, TarXz };

struct FixtureMember {
  std::string name;
  std::string bytes;
  unsigned type = AE_IFREG;  // AE_IFLNK, AE_IFCHR... for hostile members
  std::string link = {};     // the target of a symbolic link
};

// The archive's bytes. Throws when the library refuses, which fails the test.
inline std::string make_archive(ArchiveFormat format, const std::vector<FixtureMember>& members) {
  archive* writer = archive_write_new();
  switch (format) {
    case ArchiveFormat::Zip: archive_write_set_format_zip(writer); break;
    case ArchiveFormat::Tar: archive_write_set_format_pax_restricted(writer); break;
    case ArchiveFormat::TarGz:
      archive_write_set_format_pax_restricted(writer);
      archive_write_add_filter_gzip(writer);
      break;
    case ArchiveFormat::TarXz:
      archive_write_set_format_pax_restricted(writer);
      archive_write_add_filter_xz(writer);
      break;
  }
  std::size_t room = 1 << 16;
  for (const FixtureMember& member : members) room += member.bytes.size() + member.name.size() + 1024;
  std::string out(room, '\0');
  std::size_t used = 0;
  if (archive_write_open_memory(writer, out.data(), out.size(), &used) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(writer));
  }
  for (const FixtureMember& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, member.type);
    archive_entry_set_perm(entry, 0644);
    if (member.type == AE_IFLNK) archive_entry_set_symlink(entry, member.link.c_str());
    archive_entry_set_size(entry, member.type == AE_IFREG ? static_cast<la_int64_t>(member.bytes.size()) : 0);
    if (archive_write_header(writer, entry) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(writer));
    if (member.type == AE_IFREG && !member.bytes.empty()) {
      archive_write_data(writer, member.bytes.data(), member.bytes.size());
    }
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  out.resize(used);
  return out;
}

}  // namespace tessil::cli::testing
