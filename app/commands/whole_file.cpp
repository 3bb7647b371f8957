#include "app/commands/whole_file.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "app/commands/write_all.h"
#include "engine/hex.h"

namespace tessil::app {
namespace {

// The temporary file being written, for the signal handler: the path is
// complete before `partial_named` says so, and no longer read once it says
// not. One write at a time (`one_writer`), so one path is enough.
std::mutex one_writer;
std::array<char, PATH_MAX> partial_path{};
std::atomic<bool> partial_named{false};
std::atomic<bool> file_published{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::unexpected<WholeFileError> failed(WholeFileError::Step step, int error_number) {
  return std::unexpected(WholeFileError{step, error_number});
}

// 16 hex digits from the kernel's random source, or from the process id and
// the clock when it has none to give.
std::string random_suffix() {
  std::array<std::uint8_t, 8> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) != static_cast<ssize_t>(bytes.size())) {
    const auto seed = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
                      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed >> (8 * i));
  }
  return to_hex(bytes);
}

// A hidden name beside `path` that no one else uses. The target's name is
// cut short in it, so that it never grows past what a folder takes.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  const std::string name = path.filename().string().substr(0, 128);
  return path.parent_path() / ("." + name + "." + random_suffix() + ".partial");
}

// Creates the temporary file, remembered for the signal handler.
std::expected<int, WholeFileError> create_partial(const std::filesystem::path& path) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string temporary = temporary_beside(path).string();
    if (temporary.size() >= partial_path.size()) return failed(WholeFileError::Step::Create, ENAMETOOLONG);
    std::memcpy(partial_path.data(), temporary.c_str(), temporary.size() + 1);
    const int fd = ::open(partial_path.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      partial_named.store(true, std::memory_order_release);
      return fd;
    }
    if (errno != EEXIST) return failed(WholeFileError::Step::Create, errno);
  }
  return failed(WholeFileError::Step::Create, EEXIST);
}

void discard_partial() {
  partial_named.store(false, std::memory_order_release);
  ::unlink(partial_path.data());
}

// Gives the complete temporary file the name `path`, unless something took
// the name meanwhile. File systems without RENAME_NOREPLACE get a hard link
// and an unlink instead, which refuse an existing name just the same.
std::expected<void, WholeFileError> name_partial(const std::filesystem::path& path) {
  if (::renameat2(AT_FDCWD, partial_path.data(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    partial_named.store(false, std::memory_order_release);
    return {};
  }
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    if (::link(partial_path.data(), path.c_str()) == 0) {
      discard_partial();
      return {};
    }
  }
  const int error_number = errno;
  discard_partial();
  if (error_number == EEXIST) return failed(WholeFileError::Step::Exists, 0);
  return failed(WholeFileError::Step::Name, error_number);
}

// Names the file with the termination signals held back, so that none can
// fall between the name and the mark that the file is whole.
std::expected<void, WholeFileError> give_name(const std::filesystem::path& path) {
  sigset_t termination;
  sigemptyset(&termination);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&termination, signal_number);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &termination, &previous);
  auto named = name_partial(path);
  if (named) file_published.store(true, std::memory_order_release);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return named;
}

// The new name is kept across a crash once its folder is flushed too.
void flush_folder(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  const int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);  // the file itself is already on the device
  ::close(fd);
}

}  // namespace

std::expected<void, WholeFileError> write_whole_new_file(const std::filesystem::path& path,
                                                         std::span<const std::string_view> parts) {
  const std::lock_guard lock(one_writer);
  if (path.filename().empty()) return failed(WholeFileError::Step::Create, EISDIR);
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) return failed(WholeFileError::Step::Exists, 0);

  file_published.store(false, std::memory_order_release);  // until this one has its name
  const auto fd = create_partial(path);
  if (!fd) return std::unexpected(fd.error());
  int error_number = 0;
  for (const std::string_view part : parts) {
    if (error_number == 0) error_number = write_all(*fd, part);
  }
  if (error_number == 0 && ::fsync(*fd) != 0) error_number = errno;
  // A failed close can be the first report of lost data (network file
  // systems).
  if (::close(*fd) != 0 && error_number == 0) error_number = errno;
  if (error_number != 0) {
    discard_partial();
    return failed(WholeFileError::Step::Write, error_number);
  }
  if (auto named = give_name(path); !named) return named;
  flush_folder(path);
  return {};
}

bool whole_file_published() noexcept { return file_published.load(std::memory_order_acquire); }

void remove_partial_file() noexcept {
  if (partial_named.load(std::memory_order_acquire)) ::unlink(partial_path.data());
}

}  // namespace tessil::app
