// Reads one resource file into one buffer under a byte limit, in one pass
// through an 8192-byte read buffer.
//
// Each read asks for min(limit - bytes read so far + 1, 8192) bytes, so a file
// over the limit costs at most limit + 1 bytes of reading: the extra byte is
// what proves it too large. Interrupted reads (EINTR) are repeated; a read of
// zero bytes is the end. The file is closed before `read_file_bounded`
// returns, on every path.
//
// The raw read is a function so that tests can play a misbehaving reader:
// it takes the destination and returns the byte count, or -1 with errno set,
// exactly as read(2) does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "engine/io_error.h"

namespace tessil {

inline constexpr std::size_t kReadBufferBytes = 8192;

using RawRead = std::function<std::int64_t(std::span<std::uint8_t> destination)>;

struct BoundedReadError {
  enum class Reason : std::uint8_t {
    Io,              // `io`: open or read failed, or an invalid byte count
    LengthOverflow,  // the running total no longer fits the counter
    TooLarge,        // more than `limit` bytes are there (limit + 1 were read)
    Allocation,      // the buffer could not grow to `size` bytes
  };
  Reason reason = Reason::Io;
  IoError io{};
  std::uint64_t limit = 0;
  std::uint64_t size = 0;

  friend bool operator==(const BoundedReadError&, const BoundedReadError&) = default;
};

// The size of the next read when `bytes_read` of at most `limit` are in.
[[nodiscard]] std::size_t next_read_size(std::uint64_t limit, std::uint64_t bytes_read) noexcept;

// Drains `read` until it reports 0, keeping at most `limit` bytes.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, BoundedReadError> read_bounded(const RawRead& read,
                                                                                      std::uint64_t limit);

// Drains the open descriptor `fd` with `read_bounded` (read(2) on it); the
// caller keeps it and closes it.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, BoundedReadError> read_descriptor_bounded(int fd,
                                                                                                 std::uint64_t limit);

// Opens `path` as a regular file (regular_file.h: never blocking on a FIFO,
// refusing devices and directories as IoError::Step::NotRegular) and drains
// it with `read_bounded`.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, BoundedReadError> read_file_bounded(
    const std::filesystem::path& path, std::uint64_t limit);

}  // namespace tessil
