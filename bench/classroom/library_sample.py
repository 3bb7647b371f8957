"""Unrelated library files of this machine: a deterministic sample of the
Python files installed under the library folders, each text once, and each
package from the first folder that holds it (no two versions of one)."""

import hashlib
import json
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "compare"))
import compare_bench  # noqa: E402  (what a usable source is)

SYSTEM_ROOTS = (Path("/usr/lib/python3/dist-packages"), Path("/usr/lib/python3.11"))


def default_roots():
    """The system's library folders, then the site-packages of the python3 on PATH."""
    roots = list(SYSTEM_ROOTS)
    try:
        done = subprocess.run(
            ["python3", "-c", "import site, json; print(json.dumps(site.getsitepackages()))"],
            capture_output=True,
            text=True,
            timeout=30,
        )
        roots += [Path(p) for p in json.loads(done.stdout)] if done.returncode == 0 else []
    except (OSError, ValueError, subprocess.TimeoutExpired):
        pass
    return roots


MIN_LINES = 5


def usable_text(path):
    text = compare_bench.usable(path)
    if text is None or sum(1 for line in text.splitlines() if line.strip()) < MIN_LINES:
        return None
    return text


def sample(count, roots):
    """Up to `count` (path, text) pairs, distinct texts, in the order of a hash of the path."""
    candidates, packages = [], set()
    for root in roots:
        if not root.is_dir() or root.resolve() in {r.resolve() for r in roots[: roots.index(root)]}:
            continue
        files = [p for p in root.rglob("*.py") if p.is_file() and not p.is_symlink()]
        tops = {p.relative_to(root).parts[0].removesuffix(".py") for p in files}
        candidates += [p for p in files if p.relative_to(root).parts[0].removesuffix(".py") not in packages]
        packages |= tops
    candidates.sort(key=lambda p: hashlib.sha256(f"library:{p}".encode()).digest())
    chosen, seen = [], set()
    for path in candidates:
        text = usable_text(path)
        if text is None:
            continue
        digest = hashlib.sha256(text.encode()).digest()
        if digest in seen:
            continue
        seen.add(digest)
        chosen.append((path, text))
        if len(chosen) == count:
            break
    return chosen


def write(folder, files):
    folder.mkdir(parents=True, exist_ok=True)
    for i, (path, text) in enumerate(files):
        (folder / f"{i:05d}_{path.stem}.py").write_text(text, encoding="utf-8")
