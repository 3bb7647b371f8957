#!/usr/bin/python3
"""Rebuilds vocabulary.json and E10.bin from this machine's Python packages.

Stages, each a script of its own: corpus (files and splits) -> pairs
(synthetic, real and same-task pairs) -> vocabulary (C++, the engine's scanner) ->
encode (C++, the engine's encoder) -> train -> export -> parity (the engine
loads the files and must score as PyTorch does) -> clones and evaluate
(the CPython-vs-PyPy test and its replica on validation, EVALUATION.md).
The same seed and thread count give byte-identical files. `--tiny` runs
every stage up to parity on a few stdlib packages in well under two minutes.
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# Settings chosen on validation: BCE alone (neither ranking loss beat it), the
# version history seen three times per epoch, its copies weighted by how much
# they changed, two epochs (longer runs gained nothing there), and the
# same-task rows seen four times and weighted three (more cost the history).
FULL = {
    "pairs": ["150000", "12000", "12000"],
    "epochs": "2",
    "real_repeat": "10",
    "history_repeat": "3",
    "max_steps": "0",
    "rank_weight": "0",
    "average_epochs": "0",
    "change_weight": "2",
    "synthetic_share": "1",
    "same_task_repeat": "4",
    "same_task_weight": "3",
    "parity_pairs": "4000",
}
TINY = {
    "pairs": ["600", "200", "200"],
    "epochs": "1",
    "real_repeat": "1",
    "history_repeat": "1",
    "max_steps": "6",
    "rank_weight": "1",
    "average_epochs": "2",
    "change_weight": "2",
    "synthetic_share": "0.5",
    "same_task_repeat": "1",
    "same_task_weight": "1",
    "parity_pairs": "200",
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tools", required=True, help="directory of the tessil_* training tools")
    parser.add_argument("--work", required=True, help="scratch directory for every intermediate file")
    parser.add_argument("--threads", type=int, default=2, help="PyTorch and worker threads")
    parser.add_argument(
        "--workers",
        type=int,
        help="processes building the pairs (default: --threads); " "the pairs are the same for any count",
    )
    parser.add_argument("--seed", type=int, default=10)
    parser.add_argument("--tiny", action="store_true", help="a small end-to-end run (the CI check)")
    parser.add_argument("--install", action="store_true", help="copy the files to resources/models")
    parser.add_argument("--corpus", help="directory of the version-history and same-task corpus, trained on when given")
    args = parser.parse_args()
    args.tools, args.work = os.path.abspath(args.tools), os.path.abspath(args.work)
    try:
        import torch  # noqa: F401  the trainer's one dependency beyond numpy
    except ImportError:  # a pipeline that cannot run has failed; it must not pass as skipped
        sys.exit(
            f"pipeline: PyTorch is missing for {sys.executable}; install Debian's python3-torch "
            "(make deps installs it)"
        )
    if args.corpus and not os.path.isdir(args.corpus):
        sys.exit(f"pipeline: the corpus {args.corpus} is not a directory")

    # Idle worker threads sleep instead of spinning: on a shared, loaded machine
    # spinning threads starve the ones doing the work. Results do not depend on it.
    os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")
    plan = TINY if args.tiny else FULL
    work, data = args.work, os.path.join(args.work, "data")
    os.makedirs(data, exist_ok=True)
    vocabulary, weights = os.path.join(work, "vocabulary.json"), os.path.join(work, "weights.npz")
    artifact = os.path.join(work, "E10.bin")
    threads = str(args.threads)
    python = sys.executable
    started = time.time()
    timings = {"threads": args.threads, "stages": {}}

    def stage(name, command):
        began = time.time()
        print(f"pipeline: {name} ...", flush=True)
        subprocess.run(command, check=True, cwd=HERE)
        timings["stages"][name] = time.time() - began
        with open(os.path.join(work, "timings.json"), "w") as out:
            json.dump(timings, out)
        print(f"pipeline: {name} done in {timings['stages'][name]:.1f} s", flush=True)

    history = ["--history", os.path.abspath(args.corpus)] if args.corpus else []
    same_task = ["--same-task", os.path.abspath(args.corpus)] if args.corpus else []
    # A run without the corpus gives a different model: say so where it shows.
    print(
        f"pipeline: version-history corpus {os.path.abspath(args.corpus)}"
        if args.corpus
        else "pipeline: no version-history corpus (make model takes CORPUS=DIR, else ../shared/corpus beside the "
        "checkout); training on the library copies and synthetic pairs alone",
        flush=True,
    )
    manifest = os.path.join(work, "manifest.json")
    stage("corpus", [python, "corpus.py", "--out", manifest] + (["--tiny"] if args.tiny else []))
    stage(
        "pairs",
        [
            python,
            "make_pairs.py",
            "--manifest",
            manifest,
            "--out",
            data,
            "--pairs",
            *plan["pairs"],
            "--seed",
            str(args.seed),
            "--workers",
            str(args.workers or args.threads),
        ]
        + history
        + same_task,
    )
    stage(
        "vocabulary",
        [os.path.join(args.tools, "tessil_build_vocabulary"), os.path.join(data, "vocabulary_files.txt"), vocabulary],
    )
    stage(
        "encode",
        [
            os.path.join(args.tools, "tessil_encode_texts"),
            vocabulary,
            os.path.join(data, "texts.bin"),
            os.path.join(data, "texts"),
        ],
    )
    stage(
        "train",
        [
            python,
            "train.py",
            "--data",
            data,
            "--out",
            weights,
            "--epochs",
            plan["epochs"],
            "--real-repeat",
            plan["real_repeat"],
            "--history-repeat",
            plan["history_repeat"],
            "--rank-weight",
            plan["rank_weight"],
            "--average-epochs",
            plan["average_epochs"],
            "--change-weight",
            plan["change_weight"],
            "--synthetic-share",
            plan["synthetic_share"],
            "--same-task-repeat",
            plan["same_task_repeat"],
            "--same-task-weight",
            plan["same_task_weight"],
            "--max-steps",
            plan["max_steps"],
            "--seed",
            str(args.seed),
            "--threads",
            threads,
        ],
    )
    stage("export", [python, "export.py", "--weights", weights, "--vocabulary", vocabulary, "--out", artifact])
    stage(
        "parity",
        [
            python,
            "parity.py",
            "--data",
            data,
            "--weights",
            weights,
            "--artifact",
            artifact,
            "--vocabulary",
            vocabulary,
            "--tools",
            args.tools,
            "--pairs",
            plan["parity_pairs"],
            "--threads",
            threads,
            "--out",
            os.path.join(work, "parity.json"),
        ],
    )
    if not args.tiny:
        clones, val_clones = os.path.join(work, "clones"), os.path.join(work, "val_clones")
        history_clones = os.path.join(work, "history_clones")
        sets = [("test", clones), ("validation", val_clones)] + ([("history", history_clones)] if history else [])
        for source, directory in sets:
            stage(
                f"clones {source}",
                [
                    python,
                    "clones.py",
                    "--manifest",
                    manifest,
                    "--source",
                    source,
                    "--out",
                    directory,
                    "--seed",
                    str(args.seed),
                ]
                + history,
            )
            stage(
                f"encode clones {source}",
                [
                    os.path.join(args.tools, "tessil_encode_texts"),
                    vocabulary,
                    os.path.join(directory, "texts.bin"),
                    os.path.join(directory, "texts"),
                ],
            )
        stage(
            "evaluate",
            [python, "evaluate.py", "--data", data, "--clones", clones, "--val-clones", val_clones, "--work", work]
            + (["--history-clones", history_clones] if history else [])
            + [
                "--artifact",
                artifact,
                "--vocabulary",
                vocabulary,
                "--tools",
                args.tools,
                "--threads",
                threads,
                "--out",
                HERE,
            ],
        )
    for path in (vocabulary, artifact):
        with open(path, "rb") as src:
            content = src.read()
        print(f"pipeline: {os.path.basename(path)} {len(content)} bytes sha256 {hashlib.sha256(content).hexdigest()}")
    if args.install:
        target = os.path.join(ROOT, "resources", "models")
        os.makedirs(target, exist_ok=True)
        for path in (vocabulary, artifact):
            shutil.copyfile(path, os.path.join(target, os.path.basename(path)))
        print(f"pipeline: installed into {target}")
    print(f"pipeline: finished in {time.time() - started:.0f} s with {args.threads} threads", flush=True)


if __name__ == "__main__":
    main()
