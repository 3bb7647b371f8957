#include "cli/compare/compare_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "app/commands/text_escapes.h"
#include "cli/command_line.h"

namespace tessil::cli {
namespace {

constexpr std::string_view kHelp =
    "Compares every pair of Python submissions under the PATHs (files, or folders\n"
    "walked for *.py, *.pyw and *.ipynb, hidden folders and __pycache__ left out),\n"
    "ranks the pairs by similarity (the share of the smaller side's code also found\n"
    "in the other, starter and task-forced code left out; for two files nearly the\n"
    "same as a whole, at least the share of all their code in common) and shows\n"
    "the evidence behind each listed one with the deployed model's score. An\n"
    "archive (.zip, .tar, .tar.gz, .tgz, .tar.xz) is read as a folder, in memory,\n"
    "and so is one inside it; ARCHIVE!/FOLDER names a folder in one. A notebook's\n"
    "code cells are compared; a file that is not UTF-8 is read by its coding\n"
    "declaration, else as Windows-1252.\n"
    "\n"
    "Options:\n"
    "  --by-folder        each immediate subfolder (or archive) of a PATH is one\n"
    "                     submission\n"
    "  --include GLOB     file names to take (repeatable; replaces *.py, *.pyw and\n"
    "                     *.ipynb)\n"
    "  --info FILE.csv    who handed in what: columns path, name, submitted and\n"
    "                     optionally labels; names and who was first are shown\n"
    "  --fallback-encoding ENC\n"
    "                     the encoding of files that are not UTF-8 and declare\n"
    "                     none (default: windows-1252)\n"
    "  --base FILE        starter code given to everyone (repeatable): taken out\n"
    "                     of both sides before the similarity is counted\n"
    "  --task-forced S    code found in more than the share S of the submissions\n"
    "                     (0 to 1, default 0.2) and in at least 5 of them is taken\n"
    "                     as forced by the task and left out like starter code;\n"
    "                     1 keeps everything\n"
    "  --min-similarity S list the pairs of similarity at least S\n"
    "  --top K            list at most the K highest pairs\n"
    "                     (default: the pairs at or above the threshold 0.30, at\n"
    "                     least the 50 highest, at most 1000)\n"
    "  --format F         table, json, csv or html (default: from the --output\n"
    "                     name, else table on a terminal and json otherwise)\n"
    "  --output FILE      write there, created new (never replacing a file);\n"
    "                     - for standard output\n"
    "  --pretty           indented JSON\n"
    "  --account          also the model's account of each listed pair in JSON:\n"
    "                     its per-filter terms, and each unit (function, class,\n"
    "                     method) with its best match on the other side (the\n"
    "                     HTML report always has it)\n"
    "  --jobs N           worker threads (default: the machine's cores); the\n"
    "                     output is the same for any N\n"
    "  --quiet            no progress bar and no summary on standard error\n";

constexpr std::string_view kFlags[] = {"--by-folder", "--pretty", "--account", "--quiet", "-q"};
constexpr std::string_view kValued[] = {
    "--include", "--base",   "--min-similarity", "--task-forced", "--top",
    "--format",  "--output", "--jobs",           "--info",        "--fallback-encoding"};
constexpr CommandSyntax kCompare{.name = "compare",
                                 .operands = "[OPTIONS] PATH...",
                                 .operand_count = 1,
                                 .more_operands = true,
                                 .operand_name = "PATH",
                                 .flags = kFlags,
                                 .valued = kValued,
                                 .help = kHelp};

std::optional<OutputFormat> format_named(std::string_view name) {
  if (name == "table") return OutputFormat::Table;
  if (name == "json") return OutputFormat::Json;
  if (name == "csv") return OutputFormat::Csv;
  if (name == "html") return OutputFormat::Html;
  return std::nullopt;
}

std::optional<std::size_t> parse_count(std::string_view text) {
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_score(std::string_view text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string_view output_format_name(OutputFormat format) noexcept {
  switch (format) {
    case OutputFormat::Table: return "table";
    case OutputFormat::Json: return "json";
    case OutputFormat::Csv: return "csv";
    case OutputFormat::Html: return "html";
  }
  return "table";
}

std::expected<CompareOptions, int> parse_compare_options(std::span<const std::string_view> args, std::ostream& out,
                                                         std::ostream& err) {
  const auto line = parse_command_line(kCompare, args, out, err);
  if (!line) return std::unexpected(line.error());
  const auto usage = [&](const std::string& problem) {
    return std::unexpected(usage_error(kCompare, app::shown_text(problem), err));
  };

  CompareOptions options;
  options.paths.assign(line->operands.begin(), line->operands.end());
  options.by_folder = line->has("--by-folder");
  options.pretty = line->has("--pretty");
  options.account = line->has("--account");
  options.quiet = line->has("--quiet") || line->has("-q");
  for (const auto& [name, value] : line->values) {
    const std::string text(value);
    if (name == "--include") {
      if (text.empty()) return usage("--include needs a pattern");
      options.include.push_back(text);
    } else if (name == "--base") {
      if (text.empty()) return usage("--base needs a file");
      options.base.push_back(text);
    } else if (name == "--min-similarity") {
      options.min_similarity = parse_score(value);
      if (!options.min_similarity) return usage("--min-similarity takes a number, not '" + text + "'");
    } else if (name == "--task-forced") {
      options.task_forced_share = parse_score(value);
      if (!options.task_forced_share || *options.task_forced_share < 0.0 || *options.task_forced_share > 1.0) {
        return usage("--task-forced takes a share from 0 to 1, not '" + text + "'");
      }
    } else if (name == "--top") {
      options.top = parse_count(value);
      if (!options.top || *options.top == 0) return usage("--top takes a positive count, not '" + text + "'");
    } else if (name == "--format") {
      options.format = format_named(value);
      if (!options.format) return usage("--format is table, json, csv or html, not '" + text + "'");
    } else if (name == "--output") {
      if (text.empty()) return usage("--output needs a file name");
      if (text != "-") options.output = text;  // "-": standard output
    } else if (name == "--info") {
      if (text.empty()) return usage("--info needs a CSV file");
      options.info = text;
    } else if (name == "--fallback-encoding") {
      if (!encoding_available(text)) return usage("--fallback-encoding: '" + text + "' is not an encoding known here");
      options.fallback_encoding = text;
    } else if (name == "--jobs") {
      options.jobs = parse_count(value);
      if (!options.jobs || *options.jobs == 0 || *options.jobs > 1024) {
        return usage("--jobs takes a count from 1 to 1024, not '" + text + "'");
      }
    }
  }
  if (options.include.empty()) options.include.assign(std::begin(kDefaultIncludes), std::end(kDefaultIncludes));
  return options;
}

ListingRule listing_rule(const CompareOptions& options, double threshold) noexcept {
  if (!options.min_similarity && !options.top) {
    return {.floor = threshold, .limit = kDefaultTop, .at_least = kDefaultAtLeast};
  }
  return {.floor = options.min_similarity, .limit = options.top.value_or(kDefaultTop), .at_least = 0};
}

OutputFormat chosen_format(const CompareOptions& options, bool stdout_is_terminal) {
  if (options.format) return *options.format;
  if (options.output) {
    // In any case: report.HTML is as much a page as report.html.
    std::string extension = std::filesystem::path(*options.output).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (extension == ".json") return OutputFormat::Json;
    if (extension == ".csv") return OutputFormat::Csv;
    if (extension == ".html" || extension == ".htm") return OutputFormat::Html;
    return OutputFormat::Table;
  }
  return stdout_is_terminal ? OutputFormat::Table : OutputFormat::Json;
}

}  // namespace tessil::cli
