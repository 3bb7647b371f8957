#!/usr/bin/python3
"""Benchmark of `tessil compare` against a peer tool of the field, in one run
and on the same folders: wall time, peak memory (maximum resident set of the
process) and their ratios.

Folders (built deterministically under the work folder):
  stdlib201  the first 201 .py files of /usr/lib/python3.11 within the source
             limit: the top level sorted by name, then its packages (the top
             level alone has only 153);
  gen2000, gen10000  files from the standard library and its test suite,
             recursively, each taken as it is once and then as variants
             (names changed, a deterministic tenth of the lines left out).

The peer, the npm package @dodona/dolos-lib@3.5.1, is installed by this script
into <work>/peer and used through its Dolos class (peer_compare.mjs). The
10,000-file run is also timed on two cores (taskset -c 0,1). Each figure is
the run of median wall time (tessil: of 5, or 3 at 10,000 files; the peer: of
3 at 201 files, one run beyond, where it takes minutes). Not part of
make test: timings on a shared machine are figures to read, not to assert.

  bench/compare/compare_bench.py [--tessil build/bin/tessil] [--sizes 201,2000,10000]
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
STDLIB = Path("/usr/lib/python3.11")
SOURCE_LIMIT = 65536
PEER_PACKAGE = "@dodona/dolos-lib@3.5.1"
NAME = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]{3,})\b")
KEYWORDS = set(
    """False None True and as assert async await break class continue def del elif else except
finally for from global if import in is lambda nonlocal not or pass raise return try while with yield self
match case print""".split()
)


def usable(path):
    try:
        data = path.read_bytes()
        text = data.decode("utf-8")
    except (OSError, UnicodeDecodeError):
        return None
    if len(data) > SOURCE_LIMIT or not text.strip():
        return None
    return text


def stdlib_201(folder):
    # The top level of /usr/lib/python3.11 holds fewer than 201 files within
    # the limit (153 on Debian 12), so its packages follow, by relative path.
    top = sorted(p for p in STDLIB.glob("*.py") if p.is_file())
    nested = sorted(
        (
            p
            for p in STDLIB.rglob("*.py")
            if p.parent != STDLIB and p.is_file() and not {"site-packages", "dist-packages", "test"} & set(p.parts)
        ),
        key=lambda p: str(p.relative_to(STDLIB)),
    )
    chosen = [p for p in top + nested if p.stat().st_size <= SOURCE_LIMIT][:201]
    for path in chosen:
        shutil.copyfile(path, folder / str(path.relative_to(STDLIB)).replace("/", "__"))


def variant(text, v):
    # Names get a suffix (the model's keys do not see names) and every line
    # whose number falls on this variant's tenth is left out.
    renamed = NAME.sub(lambda m: m.group(1) if m.group(1) in KEYWORDS else f"{m.group(1)}_{v}", text)
    lines = renamed.splitlines(keepends=True)
    kept = [line for n, line in enumerate(lines) if (n * 31 + v) % 10 != 0]
    return "".join(kept)


def generated(folder, count):
    pool = []
    for path in sorted(STDLIB.rglob("*.py")):
        if "site-packages" in path.parts or "dist-packages" in path.parts or not path.is_file():
            continue
        text = usable(path)
        if text is not None:
            pool.append((path, text))
    for i in range(count):
        path, text = pool[i % len(pool)]
        v = i // len(pool)
        name = f"{i:05d}_{path.stem}.py"
        (folder / name).write_text(text if v == 0 else variant(text, v), encoding="utf-8")


def folder_for(work, size):
    folder = work / ("stdlib201" if size == 201 else f"gen{size}")
    stamp = folder / ".complete"
    if stamp.exists():
        return folder
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    if size == 201:
        stdlib_201(folder)
    else:
        generated(folder, size)
    stamp.write_text("done\n")
    return folder


def run(command, **kwargs):
    """Runs `command` to its end: (seconds, peak resident MB, stdout bytes)."""
    # Output into unnamed files, so that wait4 can reap the process and give
    # its own rusage without the pipes filling up first.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=out, stderr=err, **kwargs)
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        if process.returncode != 0:
            sys.exit(f"{' '.join(map(str, command))} failed:\n{err.read().decode(errors='replace')[-2000:]}")
        return seconds, usage.ru_maxrss / 1024.0, out.read()


def install_peer(work):
    peer = work / "peer"
    if not (peer / "node_modules" / "@dodona" / "dolos-lib").exists():
        peer.mkdir(parents=True, exist_ok=True)
        (peer / "package.json").write_text('{"private": true, "type": "module"}\n')
        # npm's account goes to standard error: standard output carries the figures.
        subprocess.run(
            ["npm", "install", "--no-audit", "--no-fund", "--prefix", str(peer), PEER_PACKAGE],
            check=True,
            stdout=sys.stderr,
        )
    shutil.copyfile(Path(__file__).with_name("peer_compare.mjs"), peer / "peer_compare.mjs")
    return peer


def median_run(command, repeats, **kwargs):
    """The run of median wall time out of `repeats`: (seconds, peak MB, stdout)."""
    runs = sorted((run(command, **kwargs) for _ in range(repeats)), key=lambda r: r[0])
    return runs[len(runs) // 2]


def tessil_run(tessil, folder, repeats, cores=None):
    # The document goes to standard output, as the peer's result does.
    command = ["taskset", "-c", cores] if cores else []
    command += [str(tessil), "compare", str(folder), "--format", "json", "--quiet"]
    seconds, peak, out = median_run(command, repeats)
    return seconds, peak, json.loads(out)["summary"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tessil", default=str(ROOT / "build/bin/tessil"))
    parser.add_argument("--work", default=str(ROOT / "build/bench-compare"))
    parser.add_argument("--sizes", default="201,2000,10000")
    parser.add_argument("--peer-up-to", type=int, default=2000, help="largest folder the peer runs on")
    args = parser.parse_args()
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    peer = install_peer(work)
    print(f"{'files':>6} {'tool':<22} {'wall s':>9} {'peak MB':>9} {'pairs':>10}  notes")
    for size in [int(s) for s in args.sizes.split(",")]:
        folder = folder_for(work, size)
        repeats = 5 if size <= 2000 else 3
        seconds, peak, summary = tessil_run(args.tessil, folder, repeats)
        pairs = summary.get("pairs", summary.get("pairs_scored"))
        print(
            f"{size:>6} {'tessil compare':<22} {seconds:>9.3f} {peak:>9.1f} {pairs:>10}"
            f"  {summary['usable']} usable, {summary['pairs_at_or_above_threshold']} at or above the threshold,"
            f" {summary['pairs_listed']} listed",
            flush=True,
        )
        if size >= 10000:
            two_s, two_peak, _ = tessil_run(args.tessil, folder, repeats, cores="0,1")
            print(
                f"{size:>6} {'tessil compare 2 cores':<22} {two_s:>9.3f} {two_peak:>9.1f}"
                f"  targets: < 60 s, < 300 MB",
                flush=True,
            )
        if size <= args.peer_up_to:
            peer_repeats = 3 if size <= 201 else 1
            peer_s, peer_peak, out = median_run(
                ["node", "peer_compare.mjs", str(folder.resolve())], peer_repeats, cwd=peer
            )
            result = json.loads(out)
            print(
                f"{size:>6} {'dolos-lib 3.5.1':<22} {peer_s:>9.3f} {peer_peak:>9.1f} {result['pairs']:>10}"
                f"  peer / tessil: {peer_s / seconds:.1f}x the time, {peer_peak / peak:.1f}x the memory"
                f" (targets at 201 files: >= 100x, >= 5x)",
                flush=True,
            )


if __name__ == "__main__":
    main()
