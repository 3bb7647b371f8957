#include "studio/lib/process_signals.h"

#include <csignal>

namespace tessil::studio {

void ignore_file_size_signal() noexcept { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace tessil::studio
