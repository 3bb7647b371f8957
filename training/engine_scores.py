"""Scores pairs with the engine itself: tessil_score_pairs over a text pack."""
import hashlib
import json
import os
import subprocess

import numpy as np


def score_pairs(tools, artifact, vocabulary, texts, a, b, prefix, threads):
    """(logits float32, scores float64, load info) from `Engine::analyse` on each pair.
    The expected artifact digest is the file's own SHA-256, as a deployment fixes it."""
    with open(artifact, "rb") as src:
        digest = hashlib.sha256(src.read()).hexdigest()
    pairs = np.stack([np.asarray(a, np.uint32), np.asarray(b, np.uint32)], axis=1)
    pairs.astype("<u4").tofile(prefix + ".pairs")
    result = subprocess.run(
        [
            os.path.join(tools, "tessil_score_pairs"),
            artifact,
            vocabulary,
            digest,
            texts,
            prefix + ".pairs",
            prefix,
            str(threads),
        ],
        check=True,
        capture_output=True,
        text=True,
    )
    info = json.loads(result.stdout)
    logits = np.fromfile(prefix + ".logits", dtype="<f4")
    scores = np.fromfile(prefix + ".scores", dtype="<f8")
    return logits, scores, info
