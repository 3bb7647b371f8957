#!/usr/bin/python3
"""Recomputes evaluation scores with the `tessil analyze` command line, which
loads the installed resources/models files through the application's start-up.

  check_cli.py --tessil build/bin/tessil --clones build/model/clones [--pairs 50]

Each score must equal, bit for bit, the one evaluate.py recorded from
tessil_score_pairs for the same pair.
"""
import argparse
import json
import os
import subprocess
import tempfile

import numpy as np

import textpack


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tessil", required=True)
    parser.add_argument("--clones", required=True, help="the clones directory of a pipeline run")
    parser.add_argument("--pairs", type=int, default=50)
    args = parser.parse_args()
    texts = textpack.read_pack(os.path.join(args.clones, "texts.bin"))
    pairs = np.fromfile(os.path.join(args.clones, "evaluate.pairs"), dtype="<u4").reshape(-1, 2)
    expected = np.fromfile(os.path.join(args.clones, "evaluate.scores"), dtype="<f8")
    chosen = np.linspace(0, len(pairs) - 1, args.pairs).astype(int)
    worst = 0.0
    with tempfile.TemporaryDirectory() as scratch:
        for i in chosen:
            paths = []
            for side, index in zip("ab", pairs[i]):
                paths.append(os.path.join(scratch, f"{side}.py"))
                with open(paths[-1], "wb") as out:
                    out.write(texts[index])
            result = subprocess.run([args.tessil, "analyze", *paths], check=True, capture_output=True, text=True)
            score = json.loads(result.stdout)["prediction"]["score"]
            worst = max(worst, abs(score - expected[i]))
    print(f"check_cli: {len(chosen)} pairs, max |tessil analyze - evaluation score| {worst:.3g}")
    if worst != 0.0:
        raise SystemExit("check_cli: the command line scores differ from the evaluation")


if __name__ == "__main__":
    main()
