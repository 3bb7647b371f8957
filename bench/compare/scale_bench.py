#!/usr/bin/python3
"""Scale of `tessil compare` beside the build before the similarity ranking
(commit 012b98e, which scored every pair with the model), in one run and on
the same folders, on two cores: wall time, peak memory (maximum resident set)
and their ratios, and whether the output is the same for any --jobs.

Folders: gen10000 and gen100000 of bench/compare/compare_bench.py (files of
the standard library and its test suite, each taken as it is once and then
as variants), built under the work folder. The earlier build is made from
the commit into <work>/baseline (its sources by `git archive`, without the
window) unless --baseline names a tessil program. It runs at 10,000 files
only: at 100,000 it scores five billion pairs with the model, which takes
many minutes. Every run is pinned to two cores (taskset -c 0,1, --jobs 2);
each figure is the run of median wall time of --repeats. Not part of make
test: timings on a shared machine are figures to read, not to assert.

  bench/compare/scale_bench.py [--tessil build/bin/tessil] [--baseline PROGRAM] [--repeats 3]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import compare_bench  # noqa: E402  (the folders and the timed runner)

ROOT = compare_bench.ROOT
BASELINE_COMMIT = "012b98e"
CORES = "0,1"
TARGET_SECONDS = 60.0
TARGET_MB = 1024.0


def build_baseline(work, jobs):
    """The tessil program of BASELINE_COMMIT, built once under `work`."""
    program = work / "baseline" / "out" / "bin" / "tessil"
    if program.exists():
        return program
    source = work / "baseline" / "src"
    shutil.rmtree(source, ignore_errors=True)
    source.mkdir(parents=True)
    archive = subprocess.run(["git", "-C", str(ROOT), "archive", BASELINE_COMMIT], check=True, capture_output=True)
    subprocess.run(["tar", "-x", "-C", str(source)], input=archive.stdout, check=True)
    # The report page is bundled from ui/ at configure time: the checkout's
    # packages, linked rather than copied.
    subprocess.run(["cp", "-al", str(ROOT / "ui" / "node_modules"), str(source / "ui")], check=True)
    out = work / "baseline" / "out"
    subprocess.run(
        ["cmake", "-S", str(source), "-B", str(out), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"]
        + ["-DTESSIL_BUILD_STUDIO=OFF", "-DTESSIL_BUILD_BENCHMARKS=OFF"],
        check=True,
        stdout=sys.stderr,
    )
    subprocess.run(["ninja", "-C", str(out), f"-j{jobs}", "tessil"], check=True, stdout=sys.stderr)
    return program


def compare_command(tessil, folder, jobs=2):
    return ["taskset", "-c", CORES, str(tessil), "compare", str(folder), "--format", "json", "--quiet"] + [
        "--jobs",
        str(jobs),
    ]


def timed(tessil, folder, repeats):
    seconds, peak, out = compare_bench.median_run(compare_command(tessil, folder), repeats)
    return seconds, peak, json.loads(out)["summary"]


def without_run_details(document):
    # The command line records --jobs and the time of the run; nothing else may differ.
    document = dict(document)
    document.pop("command_line", None)
    document.pop("generated_at", None)
    return document


def same_for_any_jobs(tessil, folder):
    documents = []
    for jobs in (1, 2, 3):
        _, _, out = compare_bench.run(compare_command(tessil, folder, jobs)[3:])
        documents.append(without_run_details(json.loads(out)))
    return all(document == documents[0] for document in documents)


def row(files, tool, seconds, peak, note=""):
    print(f"{files:>7} {tool:<26} {seconds:>9.2f} {peak:>9.1f}  {note}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tessil", default=str(ROOT / "build/bin/tessil"))
    parser.add_argument("--baseline", help="a tessil program of the earlier build (default: built from the commit)")
    parser.add_argument("--work", default=str(ROOT / "build/bench-compare"))
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--build-jobs", type=int, default=4)
    args = parser.parse_args()
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    baseline = Path(args.baseline) if args.baseline else build_baseline(work, args.build_jobs)
    tessil = Path(args.tessil)
    if os.cpu_count() < 2:
        sys.exit("two cores are needed")

    print(f"{'files':>7} {'build':<26} {'wall s':>9} {'peak MB':>9}  notes (2 cores: taskset -c {CORES}, --jobs 2)")
    small = compare_bench.folder_for(work, 10000)
    new_s, new_peak, summary = timed(tessil, small, args.repeats)
    old_s, old_peak, _ = timed(baseline, small, args.repeats)
    row(10000, f"before ({BASELINE_COMMIT})", old_s, old_peak)
    row(
        10000,
        "now",
        new_s,
        new_peak,
        f"{old_s / new_s:.2f}x faster, {new_peak / old_peak:.2f}x the memory; "
        f"{summary['pairs_sharing_code']:,} of {summary['pairs']:,} pairs share code",
    )
    print(f"{'':>7} output the same for --jobs 1, 2 and 3: {same_for_any_jobs(tessil, small)}", flush=True)

    large = compare_bench.folder_for(work, 100000)
    big_s, big_peak, summary = timed(tessil, large, 1)
    row(
        100000,
        "now",
        big_s,
        big_peak,
        f"{big_s / TARGET_SECONDS:.2f} of the {TARGET_SECONDS:.0f} s target, {big_peak / TARGET_MB:.2f} of the "
        f"{TARGET_MB:.0f} MB target; {summary['pairs_sharing_code']:,} of {summary['pairs']:,} pairs share code",
    )


if __name__ == "__main__":
    main()
