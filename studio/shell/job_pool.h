// The pool for blocking command jobs: GLib's shared GTask thread pool. A job
// runs on a pool thread; its outcome comes back on the main context, where
// the bridge call it belongs to is settled.
#pragma once

#include <functional>

#include "app/commands/dispatch.h"

namespace tessil::studio {

using JobDone = std::function<void(app::CommandResult)>;

// Runs `job` on the pool and returns at once. `done` is called exactly once,
// on the thread-default main context of the caller, with the job's result,
// or with STUDIO_INTERNAL when the job threw anything (the job's lock guard
// has poisoned the analysis lock on the way out if it held it). `done`, and
// everything it captures, is destroyed on that context too, right after the
// call: it may own objects of the main thread (a bridge reply).
void run_blocking(app::CommandJob job, JobDone done);

// The outcome of running `job` right here, with the same exception rule.
[[nodiscard]] app::CommandResult run_guarded(const app::CommandJob& job) noexcept;

}  // namespace tessil::studio
