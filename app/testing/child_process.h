// run_in_child: runs a piece of a test in a forked child process, so that a
// hang, a kill by a signal or a resource limit stays in the child. A child
// that outlives its timeout is killed and reported as TimedOut: a regression
// that blocks fails its test instead of hanging the suite.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessil::app {

struct ChildOptions {
  std::optional<std::filesystem::path> stdout_path;  // created or truncated; "/dev/full" works
  std::optional<std::filesystem::path> stderr_path;
  std::optional<rlim_t> file_size_limit;      // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it
  std::optional<rlim_t> address_space_limit;  // RLIMIT_AS in bytes, as `ulimit -v` sets it
  std::chrono::milliseconds timeout{20000};
};

struct ChildOutcome {
  enum class End { Exited, Signalled, TimedOut };
  End end = End::TimedOut;
  int code = 0;  // the exit status, or the signal that ended the child

  [[nodiscard]] bool exited_with(int status) const { return end == End::Exited && code == status; }
};

namespace child_process_detail {

inline void redirect(const std::optional<std::filesystem::path>& path, int target) {
  if (!path) return;
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::dup2(fd, target) < 0) ::_exit(126);
}

}  // namespace child_process_detail

// `body`'s return value becomes the child's exit status.
inline ChildOutcome run_in_child(const std::function<int()>& body, const ChildOptions& options = {}) {
  const pid_t pid = ::fork();
  if (pid < 0) return {ChildOutcome::End::Exited, -1};
  if (pid == 0) {
    child_process_detail::redirect(options.stdout_path, STDOUT_FILENO);
    child_process_detail::redirect(options.stderr_path, STDERR_FILENO);
    if (options.file_size_limit) {
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (options.address_space_limit) {
      const rlimit limit{*options.address_space_limit, *options.address_space_limit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    ::_exit(body());
  }
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return {ChildOutcome::End::TimedOut, 0};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFSIGNALED(status)) return {ChildOutcome::End::Signalled, WTERMSIG(status)};
  return {ChildOutcome::End::Exited, WEXITSTATUS(status)};
}

// Runs `program` with `args` (argv[0] is the program itself) in a child.
inline ChildOutcome run_program(const std::filesystem::path& program, std::vector<std::string> args,
                                const ChildOptions& options = {}) {
  return run_in_child(
      [&] {
        std::vector<char*> argv;
        std::string self = program.string();
        argv.push_back(self.data());
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(self.c_str(), argv.data());
        return 127;
      },
      options);
}

}  // namespace tessil::app
