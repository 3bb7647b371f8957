#!/usr/bin/python3
"""Recomputes `tessil analyze` from the shipped files alone.

Reads E10.bin and vocabulary.json as bytes (header, trailer digest,
vocabulary binding, the 3649 parameters), takes the id sequences and window
masks the engine reports with `tessil inspect`, evaluates the network in
numpy float32 and requires the engine's logit and threshold to agree within
the parity tolerance. Every output weight must be <= 0, so that a source
compared with itself scores highest. Nothing here is shared with the engine
or with the trainer.

  recompute.py --tessil build/bin/tessil --models resources/models A.py B.py [C.py ...]
"""
import argparse
import hashlib
import itertools
import json
import struct
import subprocess
import sys

try:
    import numpy as np
except ImportError:  # a check that cannot run has failed; it must not pass as skipped
    sys.exit(
        f"recompute: numpy is missing for {sys.executable}; install Debian's python3-numpy " "(make deps installs it)"
    )

PARITY_TOLERANCE = 1e-5
HEADER_BYTES = 128
SHAPES = [(128, 16), (32, 16, 3), (32,), (1, 32), (1,)]


def read_artifact(artifact_path, vocabulary_path):
    """(threshold, tensors) of an artifact, after checking its digest and its vocabulary binding."""
    with open(artifact_path, "rb") as src:
        data = src.read()
    with open(vocabulary_path) as src:
        vocabulary_digest = bytes.fromhex(json.load(src)["sha256"])
    if data[56:88] != vocabulary_digest:
        raise SystemExit("recompute: the artifact is bound to another vocabulary")
    return read_artifact_bytes(data, artifact_path)


def read_artifact_bytes(data, name="the artifact"):
    """(threshold, tensors) of an artifact's bytes, after checking its digest."""
    body, trailer = data[:-32], data[-32:]
    if data[:8] != b"TESSILML" or hashlib.sha256(body).digest() != trailer:
        raise SystemExit(f"recompute: {name} is not an intact artifact")
    payload_offset, payload_length = struct.unpack_from("<QQ", data, 32)
    (threshold,) = struct.unpack_from("<d", data, 48)
    values = np.frombuffer(data, "<f4", payload_length // 4, payload_offset).astype(np.float32)
    tensors, at = [], 0
    for shape in SHAPES:
        size = int(np.prod(shape))
        tensors.append(values[at : at + size].reshape(shape))
        at += size
    return threshold, tensors


def positive_output_weights(artifact):
    """Filters whose output weight is not <= 0 (NaN included)."""
    _, tensors = artifact
    return np.flatnonzero(~(tensors[3][0] <= 0)).tolist()


def pooled(tensors, ids, mask):
    """Max over the valid windows (from +0) of the rectified convolution, float32."""
    embedding, kernel, bias = tensors[:3]
    x = embedding[np.asarray(ids)]  # [1024, 16]
    windows = np.stack([x[:-2], x[1:-1], x[2:]], axis=2)  # [1022, 16, 3]
    h = np.einsum("wct,fct->wf", windows, kernel, dtype=np.float32) + bias
    h = np.maximum(h, np.float32(0)) * np.asarray(mask, np.float32)[:, None]
    return h.max(axis=0, initial=np.float32(0))


def logit(tensors, first, second):
    a = pooled(tensors, first["token_ids"], first["valid_window_mask"])
    b = pooled(tensors, second["token_ids"], second["valid_window_mask"])
    weights, out_bias = tensors[3:]
    return float(np.float32(np.abs(a - b) @ weights[0] + out_bias[0]))


def tessil(program, command, a, b):
    result = subprocess.run([program, command, a, b], capture_output=True, check=True)
    return json.loads(result.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tessil", required=True)
    parser.add_argument("--models", required=True, help="directory of E10.bin and vocabulary.json")
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()
    threshold, tensors = read_artifact(f"{args.models}/E10.bin", f"{args.models}/vocabulary.json")
    positive = positive_output_weights((threshold, tensors))
    if positive:
        sys.exit(
            f"recompute: the output weights of filters {positive} are not <= 0 "
            f"({tensors[3][0][positive].tolist()}): a source would not be most similar to itself"
        )
    worst = 0.0
    for a, b in itertools.combinations_with_replacement(args.sources, 2):
        representation = tessil(args.tessil, "inspect", a, b)["representation"]
        prediction = tessil(args.tessil, "analyze", a, b)["prediction"]
        expected = logit(tensors, representation["first"], representation["second"])
        difference = abs(expected - prediction["logit"])
        worst = max(worst, difference)
        if difference > PARITY_TOLERANCE or prediction["threshold"] != threshold:
            print(
                f"recompute: {a} / {b}: engine logit {prediction['logit']}, recomputed {expected}, "
                f"threshold {prediction['threshold']} vs {threshold}",
                file=sys.stderr,
            )
            sys.exit(1)
    print(f"recompute: {len(args.sources)} sources, max |logit difference| {worst:.3g}", flush=True)


if __name__ == "__main__":
    main()
