#include "studio/shell/job_pool.h"

#include <gio/gio.h>

#include <optional>
#include <utility>

namespace tessil::studio {
namespace {

struct JobState {
  app::CommandJob job;
  JobDone done;
  std::optional<app::CommandResult> result;
};

void delete_job(gpointer data) { delete static_cast<JobState*>(data); }

void run_job(GTask* task, gpointer /*source*/, gpointer data, GCancellable* /*cancellable*/) {
  auto* state = static_cast<JobState*>(data);
  state->result = run_guarded(state->job);
  // Returning is what schedules finish_job on the caller's main context.
  g_task_return_boolean(task, TRUE);
}

void finish_job(GObject* /*source*/, GAsyncResult* result, gpointer /*user_data*/) {
  auto* state = static_cast<JobState*>(g_task_get_task_data(G_TASK(result)));
  // The task data may be freed on the pool thread (whichever side drops the
  // task last), so the completion and what it holds (a bridge reply and its
  // page context) are taken out and released here, on the caller's context.
  const JobDone done = std::exchange(state->done, nullptr);
  // A job that never ran to its end (no result recorded) did not complete.
  app::CommandResult outcome =
      state->result ? std::move(*state->result) : app::CommandResult(std::unexpected(app::internal_error()));
  state->result.reset();
  done(std::move(outcome));
}

}  // namespace

app::CommandResult run_guarded(const app::CommandJob& job) noexcept {
  try {
    return job();
  } catch (...) {
    return std::unexpected(app::internal_error());
  }
}

void run_blocking(app::CommandJob job, JobDone done) {
  auto* state = new JobState{std::move(job), std::move(done), std::nullopt};
  GTask* task = g_task_new(nullptr, nullptr, finish_job, nullptr);
  g_task_set_task_data(task, state, delete_job);
  // The GTask keeps itself alive until finish_job has run; we drop our ref.
  g_task_run_in_thread(task, run_job);
  g_object_unref(task);
}

}  // namespace tessil::studio
