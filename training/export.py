#!/usr/bin/python3
"""Writes the trained weights as the E10 artifact, byte for byte.

128-byte header | 3649 float32 little-endian parameters in tensor order
(embedding [128, 16], kernel [32, 16, 3], convolution bias [32], output
weights [1, 32], output bias [1]) | SHA-256 of header and payload. The
header binds the vocabulary (its digest) and the specification ids (the
schema digest under the deployment's schema domain tag, read from
engine/deployment.h so there is one source of it).
"""
import argparse
import hashlib
import json
import math
import os
import re
import struct

import numpy as np

INFERENCE_SPEC = b"tessil-inference-2026-11-30"
REPRESENTATION_SPEC = b"tessil-representation-2026-11-29"
SHAPES = [
    ("embedding", (128, 16)),
    ("kernel", (32, 16, 3)),
    ("convolution_bias", (32,)),
    ("output_weights", (1, 32)),
    ("output_bias", (1,)),
]
PARAMETERS = 3649
DEPLOYMENT_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "deployment.h")


def schema_domain_tag(header_path=DEPLOYMENT_HEADER):
    with open(header_path) as src:
        match = re.search(r'kSchemaDomainTag\s*=\s*"([^"]*)"', src.read())
    tag = match.group(1).encode("ascii")
    assert len(tag) == 16, "the schema domain tag is 16 ASCII bytes"
    return tag


def schema_digest(tag):
    message = (
        tag
        + b"\0"
        + struct.pack("<Q", len(INFERENCE_SPEC))
        + INFERENCE_SPEC
        + struct.pack("<Q", len(REPRESENTATION_SPEC))
        + REPRESENTATION_SPEC
    )
    assert len(message) == 92
    return hashlib.sha256(message).digest()


def payload(weights):
    parts = []
    for name, shape in SHAPES:
        tensor = np.asarray(weights[name], dtype=np.float32)
        if tensor.shape != shape:
            raise ValueError(f"{name}: shape {tensor.shape}, expected {shape}")
        if not np.all(np.isfinite(tensor)):
            raise ValueError(f"{name}: a parameter is not finite")
        parts.append(tensor.astype("<f4").tobytes())
    if np.any(np.asarray(weights["embedding"])[0] != 0):
        raise ValueError("embedding row 0 (padding) must be zero")
    if np.any(np.asarray(weights["output_weights"]) > 0):
        raise ValueError("an output weight is positive: a source would not be most similar to itself")
    data = b"".join(parts)
    assert len(data) == PARAMETERS * 4
    return data


def header(threshold, vocabulary_digest, schema, payload_length):
    if not (math.isfinite(threshold) and 0.0 <= threshold <= 1.0):
        raise ValueError(f"threshold {threshold} is outside [0, 1]")
    data = (
        b"TESSILML"
        + struct.pack("<III", 1, 1, 1)
        + struct.pack("<BBBB", 10, 3, 3, 1)
        + struct.pack("<II", 0, PARAMETERS)
        + struct.pack("<QQ", 128, payload_length)
        + struct.pack("<d", threshold)
        + vocabulary_digest
        + schema
        + struct.pack("<Q", 0)
    )
    assert len(data) == 128
    return data


def artifact_bytes(weights, threshold, vocabulary_digest, tag):
    body = payload(weights)
    head = header(threshold, vocabulary_digest, schema_digest(tag), len(body))
    return head + body + hashlib.sha256(head + body).digest()


def vocabulary_digest(path):
    with open(path) as src:
        digest = bytes.fromhex(json.load(src)["sha256"])
    assert len(digest) == 32
    return digest


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--weights", required=True)
    parser.add_argument("--vocabulary", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    weights = np.load(args.weights)
    data = artifact_bytes(weights, float(weights["threshold"]), vocabulary_digest(args.vocabulary), schema_domain_tag())
    with open(args.out, "wb") as out:
        out.write(data)
    print(f"export: {args.out} {len(data)} bytes, sha256 {hashlib.sha256(data).hexdigest()}", flush=True)


if __name__ == "__main__":
    main()
