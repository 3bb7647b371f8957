#!/usr/bin/python3
"""Attacks on `tessil compare --output FILE`, for every format: a full disk
(a small tmpfs, when this process may mount one), a file-size limit (`ulimit
-f`) of several sizes, and SIGINT and SIGTERM sent at moments spread over the
whole run, the write included. After each attack nothing may be left in the
output folder (neither FILE nor a partial file beside it), and the same
command must then succeed.

Prints one line per attack kind and format; exits 1 on the first fault. Not
part of make test (ctest runs the file-size limit on every format, and the
signals on the writer itself).

  bench/hardening/write_attacks.py [--tessil build/bin/tessil] [--signals 20]
"""
import argparse
import contextlib
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
FORMATS = ("table", "json", "csv", "html")


def build_folder(folder):
    """Files of the standard library and near copies of them, so that many
    pairs are listed and the reports are large."""
    folder.mkdir(parents=True)
    stdlib = sorted(p for p in Path("/usr/lib/python3.11").glob("*.py") if 2000 < p.stat().st_size < 60000)[:60]
    for i, path in enumerate(stdlib):
        text = path.read_text(encoding="utf-8", errors="replace")
        (folder / f"s{i}.py").write_text(text, encoding="utf-8")
        (folder / f"s{i}_copy.py").write_text(text.replace("self", "me") + f"\nx_{i} = 1\n", encoding="utf-8")


def command(tessil, folder, fmt, output):
    return [tessil, "compare", str(folder), "--format", fmt, "--top", "1000", "--jobs", "2", "--output", str(output)]


def check_clean(out_dir, what):
    left = sorted(os.listdir(out_dir))
    if left:
        print(f"{what}: left behind {left}", file=sys.stderr)
        sys.exit(1)


def rerun(tessil, folder, fmt, output, what):
    result = subprocess.run(command(tessil, folder, fmt, output), capture_output=True)
    if result.returncode != 0 or not output.exists():
        print(f"{what}: the run after it failed: {result.stderr.decode(errors='replace')}", file=sys.stderr)
        sys.exit(1)
    size = output.stat().st_size
    output.unlink()
    return size


@contextlib.contextmanager
def small_tmpfs(parent, size):
    mount_point = parent / "full"
    mount_point.mkdir()
    mounted = (
        subprocess.run(
            ["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(mount_point)], capture_output=True
        ).returncode
        == 0
    )
    try:
        yield mount_point if mounted else None
    finally:
        if mounted:
            subprocess.run(["umount", str(mount_point)], check=False)


def attack_full_disk(tessil, folder, work, fmt, size):
    with small_tmpfs(work, max(4096, size // 2)) as full:
        if full is None:
            return "skipped: no tmpfs can be mounted here"
        output = full / f"r.{fmt}"
        result = subprocess.run(command(tessil, folder, fmt, output), capture_output=True)
        if result.returncode == 0:
            return "skipped: the report fits"
        check_clean(full, f"full disk, {fmt}")
        message = result.stderr.decode(errors="replace").strip()
        # The same name works once there is room: the folder is emptied of
        # nothing, the space was never taken.
    out_dir = work / "out"
    rerun(tessil, folder, fmt, out_dir / f"r.{fmt}", f"full disk, {fmt}")
    return f"refused ({message.split(': ', 2)[-1]}), nothing left, re-run fine"


def attack_file_size(tessil, folder, out_dir, fmt, size):
    limits = sorted({1, 512, 4096, size // 3, size - 1})
    for limit in limits:
        output = out_dir / f"r.{fmt}"

        def set_limit(limit=limit):
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)

        result = subprocess.run(command(tessil, folder, fmt, output), capture_output=True, preexec_fn=set_limit)
        if result.returncode == 0:
            print(f"ulimit -f {limit} bytes, {fmt}: succeeded though the report is {size} bytes", file=sys.stderr)
            sys.exit(1)
        check_clean(out_dir, f"ulimit -f {limit}, {fmt}")
        rerun(tessil, folder, fmt, output, f"ulimit -f {limit}, {fmt}")
    return f"{len(limits)} limits from 1 to {size - 1} bytes: each refused, nothing left, re-run fine"


def attack_signals(tessil, folder, out_dir, fmt, duration, count):
    ended = {"signal": 0, "finished first": 0}
    for i in range(count):
        sig = signal.SIGINT if i % 2 == 0 else signal.SIGTERM
        delay = duration * (i + 0.5) / count
        output = out_dir / f"r.{fmt}"
        process = subprocess.Popen(
            command(tessil, folder, fmt, output), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        time.sleep(delay)
        process.send_signal(sig)
        code = process.wait()
        if code == 0:
            ended["finished first"] += 1
            output.unlink()
        elif code != -sig:
            print(f"{sig.name} at {delay:.3f} s, {fmt}: ended with {code}", file=sys.stderr)
            sys.exit(1)
        else:
            ended["signal"] += 1
        check_clean(out_dir, f"{sig.name} at {delay:.3f} s, {fmt}")
        rerun(tessil, folder, fmt, output, f"{sig.name} at {delay:.3f} s, {fmt}")
    return (
        f"{count} signals over {duration:.2f} s: {ended['signal']} ended the run, "
        f"{ended['finished first']} came after it; nothing left, re-run fine"
    )


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tessil", default=str(ROOT / "build/bin/tessil"))
    parser.add_argument("--signals", type=int, default=20, help="signals per format")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="tessil-write-") as scratch:
        work = Path(scratch)
        folder = work / "class"
        build_folder(folder)
        out_dir = work / "out"
        out_dir.mkdir()
        for fmt in FORMATS:
            output = out_dir / f"r.{fmt}"
            start = time.monotonic()
            size = rerun(args.tessil, folder, fmt, output, f"baseline, {fmt}")
            duration = time.monotonic() - start
            print(f"{fmt}: a report of {size} bytes in {duration:.2f} s")
            print(f"  full disk:  {attack_full_disk(args.tessil, folder, work, fmt, size)}")
            print(f"  ulimit -f:  {attack_file_size(args.tessil, folder, out_dir, fmt, size)}")
            print(f"  signals:    {attack_signals(args.tessil, folder, out_dir, fmt, duration, args.signals)}")
            shutil.rmtree(work / "full", ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
