#!/usr/bin/python3
"""Lists the corpus files of this machine and assigns each to a split.

Splits are by file (one file = one module): "train", "val", "test" by a hash
of the file's name; "clone" for CPython files that PyPy also ships (they are
one side of the independent CPython-vs-PyPy test, so never trained on);
"pypy" for PyPy's standard library (held out entirely). Copies of one
library in two versions are real version pairs: the libraries that pip,
pkg_resources and setuptools vendor, and Debian's own packages of the same
libraries. They are split by the path inside the library, so all copies of
one module share a split.
"""
import argparse
import hashlib
import json
import os

CPYTHON = "/usr/lib/python3.11"
PYPY = "/usr/lib/pypy3.9"
DIST = "/usr/lib/python3/dist-packages"
PACKAGES = ("django", "sympy", "twisted")
VENDORING = ("pip", "pkg_resources", "setuptools")
# Backports of standard-library modules: the independent test holds their
# originals, so no copy of them is trained on.
BACKPORTS = {"importlib_metadata", "importlib_resources", "zipp", "typing_extensions"}
# Real version pairs are few, and validation needs enough of them to judge
# settings by, so they get a larger validation share than the rest.
VENDORED_VAL_PERCENT = 45
SKIPPED_DIRS = {"__pycache__", "site-packages", "dist-packages", "lib2to3_data", "_vendor"}
# Small fixed corpus for the end-to-end check of the pipeline.
TINY = ("json", "email", "html", "urllib")


def python_files(root):
    """Relative paths of the .py files under `root`, sorted."""
    found = []
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if d not in SKIPPED_DIRS)
        for name in files:
            if name.endswith(".py"):
                found.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(found)


def hash_bucket(key):
    """0 to 99, by the SHA-256 of the key."""
    return int.from_bytes(hashlib.sha256(key.encode()).digest()[:8], "little") % 100


def hashed_split(key, val_percent=10, test_percent=10):
    bucket = hash_bucket(key)
    if bucket < val_percent:
        return "val"
    if bucket < val_percent + test_percent:
        return "test"
    return "train"


def cpython_entries(pypy_files):
    for rel in python_files(CPYTHON):
        split = "clone" if rel in pypy_files else hashed_split("cpython:" + rel)
        yield {"root": "cpython", "rel": rel, "path": os.path.join(CPYTHON, rel), "split": split}


def package_entries():
    for package in PACKAGES:
        root = os.path.join(DIST, package)
        for rel in python_files(root):
            yield {
                "root": package,
                "rel": rel,
                "path": os.path.join(root, rel),
                "split": hashed_split(package + ":" + rel),
            }


def library_name(rel):
    return rel.split("/", 1)[0].removesuffix(".py")


def vendored_entries():
    """Every copy of the vendored libraries, Debian's own packages of them included."""
    vendored = [(vendor, os.path.join(DIST, vendor, "_vendor")) for vendor in VENDORING]
    vendored = [(name, root) for name, root in vendored if os.path.isdir(root)]
    libraries = {library_name(rel) for _, root in vendored for rel in python_files(root)}
    libraries -= BACKPORTS | {"__init__"}
    for name, root in vendored + [("debian", DIST)]:
        for library in sorted(libraries):
            if os.path.isfile(os.path.join(root, library + ".py")):
                found = [library + ".py"]
            else:
                found = [os.path.join(library, rel) for rel in python_files(os.path.join(root, library))]
            for rel in found:
                yield {
                    "root": "vendor:" + name,
                    "rel": rel,
                    "path": os.path.join(root, rel),
                    "split": hashed_split("vendor:" + rel, VENDORED_VAL_PERCENT),
                }


def tiny_entries():
    for package in TINY:
        for rel in python_files(os.path.join(CPYTHON, package)):
            full = os.path.join(package, rel)
            yield {
                "root": "cpython",
                "rel": full,
                "path": os.path.join(CPYTHON, full),
                "split": hashed_split("tiny:" + full, 20, 20),
            }


def build_manifest(tiny=False):
    if tiny:
        return list(tiny_entries())
    pypy_files = set(python_files(PYPY)) if os.path.isdir(PYPY) else set()
    entries = list(cpython_entries(pypy_files)) + list(package_entries()) + list(vendored_entries())
    entries += [
        {"root": "pypy", "rel": rel, "path": os.path.join(PYPY, rel), "split": "pypy"} for rel in sorted(pypy_files)
    ]
    return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="manifest JSON to write")
    parser.add_argument("--tiny", action="store_true", help="a few stdlib packages only")
    args = parser.parse_args()
    entries = build_manifest(args.tiny)
    with open(args.out, "w") as out:
        json.dump(entries, out, indent=0)
    counts = {}
    for entry in entries:
        counts[entry["split"]] = counts.get(entry["split"], 0) + 1
    print("corpus:", ", ".join(f"{k} {v}" for k, v in sorted(counts.items())), "files", flush=True)


if __name__ == "__main__":
    main()
