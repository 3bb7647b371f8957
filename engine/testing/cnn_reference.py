#!/usr/bin/env python3
"""Independent reference for the E10 network: prints the expected encodings
and logit of the fixed case in engine/inference/cnn_test.cpp.

Plain Python, no shared code with the engine: every single-precision
operation is done in double precision and rounded to binary32, which gives
the binary32 result exactly for +, - and * (double holds 2 x 24 + 2 bits).
The parameters and ids come from the same linear congruential generators as
the fixture library (sample_parameters) and the test (pseudo_random_ids).
Usage: python3 engine/testing/cnn_reference.py
"""
import math
import struct

M32 = 0xFFFFFFFF


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def sample_parameters(seed):
    state = (seed * 2654435761 + 1) & M32

    def nxt():
        nonlocal state
        state = (state * 1664525 + 1013904223) & M32
        return f32(f32((state >> 8) / 16777216.0) - 0.5)

    embedding = [0.0] * 16 + [nxt() for _ in range(16, 2048)]
    kernel = [nxt() for _ in range(1536)]
    bias = [f32(nxt() * f32(0.1)) for _ in range(32)]
    weights = [f32(nxt() * 4.0) for _ in range(32)]
    out_bias = nxt()
    return embedding, kernel, bias, weights, out_bias


def pseudo_random_ids(seed, count):
    state = seed & M32
    ids = [0] * 1024
    for slot in range(count):
        state = (state * 1664525 + 1013904223) & M32
        ids[slot] = 1 + (state >> 16) % 127
    return ids


def valid_windows(n):
    if n <= 1024:
        return list(range(0, max(0, n - 2)))
    return [p for p in range(1022) if p not in (510, 511)]


def encode(params, ids, n):
    embedding, kernel, bias, _, _ = params
    pooled = [0.0] * 32
    for p in valid_windows(n):
        rows = [embedding[ids[p + k] * 16 : (ids[p + k] + 1) * 16] for k in range(3)]
        for f in range(32):
            acc = 0.0
            for c in range(16):
                for k in range(3):
                    acc = f32(acc + f32(kernel[48 * f + 3 * c + k] * rows[k][c]))
            acc = f32(acc + bias[f])
            r = acc if acc > 0 else 0.0
            pooled[f] = pooled[f] if pooled[f] > r else r
    return pooled


def main():
    params = sample_parameters(3)
    a = encode(params, pseudo_random_ids(11, 700), 700)
    b = encode(params, pseudo_random_ids(12, 1024), 1500)
    weights, out_bias = params[3], params[4]
    acc = 0.0
    for i in range(32):
        acc = f32(acc + f32(weights[i] * abs(f32(a[i] - b[i]))))
    logit = f32(acc + out_bias)
    score = 1.0 / (1.0 + math.exp(-logit)) if logit >= 0 else math.exp(logit) / (1.0 + math.exp(logit))
    print("encoding A bits:", ", ".join("0x%08x" % bits(v) for v in a))
    print("encoding B bits:", ", ".join("0x%08x" % bits(v) for v in b))
    print("logit bits: 0x%08x (%r)" % (bits(logit), logit))
    print("score (double-precision exp): %r" % score)


if __name__ == "__main__":
    main()
