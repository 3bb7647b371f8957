#include "engine/bounded_reader.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>
#include <new>
#include <stdexcept>

#include "engine/regular_file.h"

namespace tessil {
namespace {

BoundedReadError io_failure(IoError::Step step, int error_number) {
  return BoundedReadError{.reason = BoundedReadError::Reason::Io, .io = {step, error_number}};
}

}  // namespace

std::size_t next_read_size(std::uint64_t limit, std::uint64_t bytes_read) noexcept {
  // Written as min(remaining, 8191) + 1 so that a limit near 2^64 cannot wrap.
  const std::uint64_t remaining = limit - bytes_read;
  return remaining >= kReadBufferBytes - 1 ? kReadBufferBytes : static_cast<std::size_t>(remaining) + 1;
}

std::expected<std::vector<std::uint8_t>, BoundedReadError> read_bounded(const RawRead& read, std::uint64_t limit) {
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, kReadBufferBytes> buffer{};
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t asked = next_read_size(limit, total);
    std::int64_t got = 0;
    do {
      errno = 0;
      got = read(std::span(buffer.data(), asked));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::unexpected(io_failure(IoError::Step::Read, errno));
    if (got == 0) return data;
    const auto count = static_cast<std::uint64_t>(got);
    if (count > asked) return std::unexpected(io_failure(IoError::Step::InvalidData, EINVAL));
    if (total > std::numeric_limits<std::uint64_t>::max() - count) {
      return std::unexpected(BoundedReadError{.reason = BoundedReadError::Reason::LengthOverflow});
    }
    total += count;
    if (total > limit) {
      return std::unexpected(BoundedReadError{.reason = BoundedReadError::Reason::TooLarge, .limit = limit});
    }
    try {
      data.insert(data.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    } catch (const std::bad_alloc&) {
      return std::unexpected(BoundedReadError{.reason = BoundedReadError::Reason::Allocation, .size = total});
    } catch (const std::length_error&) {
      return std::unexpected(BoundedReadError{.reason = BoundedReadError::Reason::Allocation, .size = total});
    }
  }
}

std::expected<std::vector<std::uint8_t>, BoundedReadError> read_descriptor_bounded(int fd, std::uint64_t limit) {
  return read_bounded(
      [fd](std::span<std::uint8_t> destination) -> std::int64_t {
        return ::read(fd, destination.data(), destination.size());
      },
      limit);
}

std::expected<std::vector<std::uint8_t>, BoundedReadError> read_file_bounded(const std::filesystem::path& path,
                                                                             std::uint64_t limit) {
  const auto file = open_regular_file(path);
  if (!file) {
    const bool not_regular = file.error().reason == OpenRegularError::Reason::NotRegular;
    return std::unexpected(
        io_failure(not_regular ? IoError::Step::NotRegular : IoError::Step::Open, file.error().error_number));
  }
  return read_descriptor_bounded(file->fd.get(), limit);
}

}  // namespace tessil
