#!/usr/bin/python3
"""Benchmark of `tessil compare` on an archive against the same files in a
folder, in one run: wall time and peak memory (maximum resident set of the
process) of each, and the archive's ratio to the folder.

The files (built deterministically under the work folder): the first N .py
files within the source limit of /usr/lib/python3.11 (with its test suite)
and then of Debian's /usr/lib/python3/dist-packages, recursively in name
order, each written as `sNNNNN/<name>` so that every file is its own; the
same tree as a .zip (deflated) and as a .tar.gz. Each figure is the run of
median wall time of --runs runs, the layouts taken in turn so
that the machine's load falls on each alike. Not part of make test: timings
on a shared machine are figures to read, not to assert.

  bench/intake/archive_bench.py [--tessil build/bin/tessil] [--files 10000] [--runs 3]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
LIBRARIES = [Path("/usr/lib/python3.11"), Path("/usr/lib/python3/dist-packages")]
SOURCE_LIMIT = 65536


def sources(count):
    """The first `count` readable UTF-8 .py files of the libraries."""
    found = []
    for library in LIBRARIES:
        for path in sorted(library.rglob("*.py")):
            if len(found) == count:
                return found
            try:
                data = path.read_bytes()
                data.decode("utf-8")
            except (OSError, UnicodeDecodeError):
                continue
            if 0 < len(data) <= SOURCE_LIMIT and data.strip():
                found.append((path.relative_to(library), data))
    sys.exit(f"only {len(found)} usable files under {', '.join(map(str, LIBRARIES))}")


def build(work, count):
    folder = work / "folder"
    files = sources(count)
    members = [(f"s{i:05d}/{rel.name}", data) for i, (rel, data) in enumerate(files)]
    for name, data in members:
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(data)
    with zipfile.ZipFile(work / "class.zip", "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            archive.writestr(name, data)
    with tarfile.open(work / "class.tar.gz", "w:gz") as archive:
        for name, _ in members:
            archive.add(folder / name, arcname=name)
    return {"folder": folder, "zip": work / "class.zip", "tar.gz": work / "class.tar.gz"}


def run_once(tessil, path, jobs):
    """Wall seconds and peak resident kilobytes of one comparison."""
    start = time.monotonic()
    process = subprocess.Popen(
        [tessil, "compare", str(path), "--format", "json", "--quiet", "--jobs", str(jobs)],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
    )
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.monotonic() - start
    if status != 0:
        sys.exit(f"tessil compare {path} failed: {process.stderr.read().decode()}")
    return elapsed, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tessil", default=str(ROOT / "build/bin/tessil"))
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=3, help="tessil compare --jobs (default 3: a shared machine)")
    parser.add_argument("--work", help="keep the built files here (default: a temporary folder)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="tessil-archive-bench-") as scratch:
        work = Path(args.work) if args.work else Path(scratch)
        work.mkdir(parents=True, exist_ok=True)
        layouts = build(work, args.files)
        runs = {name: [] for name in layouts}
        for _ in range(args.runs):
            for name, path in layouts.items():
                runs[name].append(run_once(args.tessil, path, args.jobs))
        median = {name: sorted(times)[len(times) // 2] for name, times in runs.items()}
        print(f"{args.files} files, --jobs {args.jobs}, median of {args.runs} runs each")
        print(f"{'layout':8} {'wall s':>8} {'peak MiB':>9} {'wall vs folder':>15}")
        for name, (wall, rss) in median.items():
            ratio = wall / median["folder"][0]
            print(f"{name:8} {wall:8.2f} {rss / 1024:9.1f} {ratio:14.2f}x")
        spread = {name: statistics.pstdev(w for w, _ in times) for name, times in runs.items()}
        print("spread (s): " + ", ".join(f"{name} {value:.2f}" for name, value in spread.items()))


if __name__ == "__main__":
    main()
