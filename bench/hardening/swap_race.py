#!/usr/bin/python3
"""The link-swap race against the real program: a swapper process replaces
the files and a subfolder of a submissions folder with symbolic links to a
file (and a folder) outside it and back, as fast as it can, while `tessil
compare` runs on the folder again and again in every format. Passes when no
output of any run (standard output, standard error, --output file) holds a
byte sequence of the outside file (its marker or its SHA-256).

Prints how the runs ended (exit 0, or an error such as a file that changed
while it was compared); exits 1 on the first leak. Not part of make test
(ctest runs a shorter race in-process).

  bench/hardening/swap_race.py [--tessil build/bin/tessil] [--runs 1000]
"""
import argparse
import collections
import hashlib
import multiprocessing
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
OUTSIDE_TEXT = "outside_marker_7f3a = 'root:x:0:0'\nprint(outside_marker_7f3a)\n"
FORMATS = ("json", "html", "csv", "table")


def sources():
    """A few unrelated Python texts, each made distinct by a last line."""
    stdlib = Path("/usr/lib/python3.11")
    texts = []
    for name in ("textwrap.py", "string.py", "colorsys.py", "bisect.py", "keyword.py", "this.py"):
        path = stdlib / name
        if path.exists() and path.stat().st_size < 60000:
            texts.append(path.read_text(encoding="utf-8"))
    return texts or ["def f(x):\n    return x + 1\n"]


def build_folder(work):
    tree = work / "t"
    (tree / "sub").mkdir(parents=True)
    (work / "outside").mkdir()
    texts = sources()
    names = []
    for i in range(48):
        name = f"sub/f{i}.py" if i % 8 == 7 else f"f{i}.py"
        (tree / name).write_text(texts[i % len(texts)] + f"\nrun_{i} = 1\n", encoding="utf-8")
        if name.startswith("sub/"):
            (work / "outside" / name[4:]).write_text(OUTSIDE_TEXT, encoding="utf-8")
        names.append(name)
    (work / "outside.py").write_text(OUTSIDE_TEXT, encoding="utf-8")
    return tree, names


def swap_forever(work, tree, names):
    """Each swap is a rename, so the path names something at every moment."""
    link = work / "swap.link"
    kept = work / "swap.kept"
    round_ = 0
    while True:
        round_ += 1
        try:
            if round_ % 8 == 7:
                victim = tree / "sub"
                os.symlink(work / "outside", link)
                os.rename(victim, kept)
                os.rename(link, victim)
                time.sleep((round_ * 397 % 500) / 1e6)
                os.unlink(victim)
                os.rename(kept, victim)
            else:
                victim = tree / names[round_ * 5 % len(names)]
                os.symlink(work / "outside.py", link)
                os.link(victim, kept)
                os.rename(link, victim)
                time.sleep((round_ * 397 % 500) / 1e6)
                os.rename(kept, victim)
        except OSError:
            for leftover in (link, kept):
                if leftover.is_symlink() or leftover.exists():
                    leftover.unlink()
        time.sleep(((round_ + 1) * 397 % 500) / 1e6)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tessil", default=str(ROOT / "build/bin/tessil"))
    parser.add_argument("--runs", type=int, default=1000)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="tessil-swap-") as scratch:
        work = Path(scratch)
        tree, names = build_folder(work)
        leaks = [OUTSIDE_TEXT.split()[0].encode(), hashlib.sha256(OUTSIDE_TEXT.encode()).hexdigest().encode()]
        swapper = multiprocessing.Process(target=swap_forever, args=(work, tree, names), daemon=True)
        swapper.start()
        outcomes = collections.Counter()
        try:
            for run in range(args.runs):
                fmt = FORMATS[run % len(FORMATS)]
                output = work / f"out{run}.{fmt}"
                result = subprocess.run(
                    [args.tessil, "compare", str(tree), "--format", fmt, "--jobs", "2", "--output", str(output)],
                    capture_output=True,
                )
                written = output.read_bytes() if output.exists() else b""
                for blob in (result.stdout, result.stderr, written):
                    if any(leak in blob for leak in leaks):
                        print(f"run {run} ({fmt}): the outside file reached the output", file=sys.stderr)
                        return 1
                if output.exists():
                    output.unlink()
                message = result.stderr.decode("utf-8", "replace").strip().splitlines()
                reason = (
                    "exit 0"
                    if result.returncode == 0
                    else f"exit {result.returncode}: "
                    + ("changed while compared" if message and "changed while" in message[-1] else message[-1][:80])
                )
                outcomes[reason] += 1
        finally:
            swapper.terminate()
            swapper.join()
    print(f"{args.runs} runs, no byte of the outside file in any output")
    for reason, count in outcomes.most_common():
        print(f"  {count:5d}  {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
