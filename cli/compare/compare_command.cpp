/*
 * Runs a comparison from the command line to its delivered output. Arguments are parsed before the
 * studio starts, and an output path that cannot be used is refused before the comparison. The
 * result then passes through render, which gives one text for the chosen format, and deliver,
 * which writes it to a new file or to standard output. Standard error takes the progress display,
 * failures, the summary and warnings, with the last two written only after a successful delivery.
 */
#include "cli/compare/compare_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <sstream>

#include "app/commands/analysis_commands.h"
#include "app/commands/text_escapes.h"
#include "app/commands/whole_file.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/compare/compare_document.h"
#include "cli/compare/compare_text.h"
#include "cli/compare/comparison.h"
#include "cli/compare/html_output.h"
#include "cli/compare/parallel_for.h"
#include "cli/studio_documents.h"

namespace tessil::cli {
namespace {

// The message names paths as they are; one holding a line break or a control
// character turns the whole message into one escaped line.
constexpr std::string_view kOutOfMemoryMessage =
    "not enough memory for this comparison; list fewer pairs (--top K), or try fewer --jobs or fewer files at a time";

int fail(std::ostream& err, const std::string& message) {
  err << "tessil compare: " << app::shown_text(message) << '\n' << std::flush;
  return kExitFailure;
}

std::expected<std::string, std::string> render(const Comparison& run, const Provenance& provenance, OutputFormat format,
                                               bool pretty) {
  switch (format) {
    case OutputFormat::Table: return compare_table(run);
    case OutputFormat::Csv: return compare_csv(run);
    case OutputFormat::Json:
      return compare_document(run, provenance, pretty ? app::JsonForm::Indented : app::JsonForm::Compact, false);
    // The page is built from the compact JSON document, so pretty changes the layout of the Json
    // format alone.
    case OutputFormat::Html: return html_page(compare_document(run, provenance, app::JsonForm::Compact, true));
  }
  // Reached only when format matches none of the cases above.
  return std::unexpected(std::string("unknown format"));
}

std::string already_exists(const std::string& path) {
  return "'" + path + "' already exists; compare never replaces a file, name a new one";
}

std::expected<void, std::string> deliver(const std::optional<std::string>& output, const std::string& text,
                                         std::ostream& out) {
  if (output) {
    // Two parts give the file its closing line break without building a second copy of a text that
    // can be large.
    const std::array<std::string_view, 2> parts = {text, "\n"};
    const auto written = app::write_whole_new_file(*output, parts);
    if (written) return {};
    // Copied into a string at once, since a later strerror call may overwrite the buffer it
    // returned.
    const std::string reason = std::strerror(written.error().error_number);
    switch (written.error().step) {
      // output_refused has already looked for the file, so this catches one that appeared while
      // the comparison ran.
      case app::WholeFileError::Step::Exists: return std::unexpected(already_exists(*output));
      case app::WholeFileError::Step::Create: return std::unexpected("cannot write '" + *output + "': " + reason);
      case app::WholeFileError::Step::Write:
      case app::WholeFileError::Step::Name:
        return std::unexpected("cannot write '" + *output + "': " + reason + "; nothing was saved");
    }
    return std::unexpected("cannot write '" + *output + "'");
  }
  // Flushed here, so that the summary only ever follows a delivered output;
  // the failed write(2) behind a failed flush leaves its errno.
  errno = 0;
  out << text << '\n' << std::flush;
  if (!out) {
    // Saved before the message is built, because the allocations made there may change errno.
    const int error_number = errno;
    return std::unexpected("cannot write the output" +
                           (error_number != 0 ? ": " + std::string(std::strerror(error_number)) : std::string()));
  }
  return {};
}

// Why `--output path` cannot be written, found before the comparison runs.
std::optional<std::string> output_refused(const std::string& path) {
  struct stat status {};
  // lstat looks at the link itself, so a symbolic link to a missing target counts as existing.
  // stat would follow it and report nothing there.
  if (::lstat(path.c_str(), &status) == 0) {
    return already_exists(path);
  }
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as ranked.csv has an empty parent path, which stands for the current folder.
  const std::string folder = parent.empty() ? std::string(".") : parent.string();
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return "cannot write '" + path + "': no folder '" + folder + "'";
  }
  // Creating an entry in a folder takes both write and search permission on it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return "cannot write '" + path + "': the folder '" + folder + "' is not writable";
  }
  return std::nullopt;
}

// Runs the comparison and writes its output; throws std::bad_alloc when
// memory runs out.
int compare_and_deliver(const Engine& engine, const app::StudioState& state, const CompareOptions& options,
                        OutputFormat format, std::span<const std::string_view> args, std::ostream& out,
                        std::ostream& err) {
  // exact tells a number given with --jobs from the core count used in its absence.
  const ThreadBudget budget{.jobs = options.jobs.value_or(available_cores()), .exact = options.jobs.has_value()};
  Progress progress(err, !options.quiet && is_terminal_stderr(err));
  // Html asks for both the account and the sources whatever the options say, Json for the account
  // only with --account, and Table and Csv for neither.
  const ComparisonNeeds needs{
      .account = format == OutputFormat::Html || (format == OutputFormat::Json && options.account),
      .sources = format == OutputFormat::Html};
  const auto run = compare_sources(engine, options, needs, budget, progress);
  // Ended before the result is looked at, so that a failure message does not land in the progress
  // display.
  progress.end();
  if (!run) return fail(err, run.error());

  Provenance provenance{.generated_at = generation_time(),
                        .command_line = {"tessil", "compare"},
                        .deployment = app::describe_deployment(engine, state.resources())};
  // The arguments are recorded as given, after the two fixed words, so the first of them is
  // element 2.
  provenance.command_line.insert(provenance.command_line.end(), args.begin(), args.end());
  const auto text = render(*run, provenance, format, options.pretty);
  if (!text) return fail(err, text.error());
  if (const auto delivered = deliver(options.output, *text, out); !delivered) return fail(err, delivered.error());
  // A table on standard output already opens with the summary line. A table sent to a file leaves
  // the terminal without one, so the summary then goes to err.
  const bool summary_shown = format == OutputFormat::Table && !options.output;
  if (!options.quiet && !summary_shown) err << "tessil compare: " << summary_line(*run) << '\n' << std::flush;
  if (!options.quiet) {
    for (const std::string& warning : run->warnings)
      err << "tessil compare: warning: " << app::shown_text(warning) << '\n';
    err << std::flush;
  }
  return kExitSuccess;
}

}  // namespace

int run_compare_command(const app::StudioState& state, std::span<const std::string_view> args, std::ostream& out,
                        std::ostream& err) {
  const auto options = parse_compare_options(args, out, err);
  // The error value is the exit status itself: 0 after --help, 2 for a usage error.
  if (!options) return options.error();
  if (!state.engine()) return report_failure(state.engine().error(), err);
  const Engine& engine = *state.engine();

  const OutputFormat format = chosen_format(*options, ::isatty(STDOUT_FILENO) == 1);
  // Refused before any work, which can take minutes; the file is created new
  // when the output is written.
  if (options->output) {
    if (const auto refused = output_refused(*options->output)) return fail(err, *refused);
  }

  try {
    return compare_and_deliver(engine, state, *options, format, args, out, err);
  } catch (const std::bad_alloc&) {
    // The listed pairs' evidence and sources (the report holds them all), the
    // files' fingerprints and a cache per worker thread are held at once.
    return fail(err, std::string(kOutOfMemoryMessage));
  }
}

namespace {

int run_compare(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  // Usage errors and --help need no model.
  if (const auto options = parse_compare_options(args, out, err); !options) return options.error();
  // Started only once the arguments have parsed. run_compare_command then parses the same
  // arguments again, since it also takes calls that bring their own studio.
  const auto state = start_studio();
  return run_compare_command(*state, args, out, err);
}

}  // namespace

Command compare_command() noexcept {
  return {"compare", "[OPTIONS] PATH...", "score every pair of Python submissions under the PATHs and rank them",
          run_compare};
}

}  // namespace tessil::cli
