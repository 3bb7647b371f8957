#include "app/startup/process_signals.h"

#include <unistd.h>

#include <csignal>

#include "app/commands/whole_file.h"

namespace tessil::app {
namespace {

// Once the report has its name the run has done its work: a signal then
// ends it as the success it is, so no complete report is ever left behind a
// failed run. Before that, the partial file goes and the signal ends the
// process as it would have (SA_RESETHAND restored the default).
void remove_partial_file_and_end(int signal_number) {
  if (whole_file_published()) ::_exit(0);
  remove_partial_file();
  ::raise(signal_number);
}

}  // namespace

void ignore_file_size_signal() noexcept { std::signal(SIGXFSZ, SIG_IGN); }

void remove_partial_file_on_termination() noexcept {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction removing {};
    removing.sa_handler = remove_partial_file_and_end;
    sigemptyset(&removing.sa_mask);
    removing.sa_flags = static_cast<int>(SA_RESETHAND);  // an unsigned constant in glibc
    ::sigaction(signal_number, &removing, nullptr);
  }
}

}  // namespace tessil::app
