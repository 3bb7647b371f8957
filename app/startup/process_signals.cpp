#include "app/startup/process_signals.h"

#include <csignal>

namespace tessil::app {

void ignore_file_size_signal() noexcept { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace tessil::app
