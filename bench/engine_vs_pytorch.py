#!/usr/bin/python3
"""Engine speed beside PyTorch and CPython, measured in one run; prints ratios.

Runs build/bench/tessil_bench (the engine on the shipped model and real
files), then in this process PyTorch's forward of the same network (the
training code's model with the shipped E10.bin loaded, 1 thread, batch 1 and
batch 64, on the very ids the engine's full-pair benchmark uses) and CPython's
tokenize over the same library files the scanner reads. With --baseline, the
tessil_bench of another build (older code) runs in the same session and each
figure it shares is compared. Every measurement runs once per round, all of
them in turn, for --repetitions rounds. Times are CPU time of the measuring
thread, the minimum over the rounds (the median beside it), so a busy machine
distorts them less; only ratios from one run are worth quoting. On a machine
whose other hardware threads are busy the engine loses more than the older
code does (its kernels keep the shared vector units full).

  /usr/bin/python3 bench/engine_vs_pytorch.py --build build [--baseline /path/to/old/build]

Both builds must be configured as the shipped program is (RelWithDebInfo,
no sanitizers, no extra flags); the script refuses any other.

Not part of make test: nothing here asserts a time.
"""
import argparse
import io
import json
import os
import statistics
import subprocess
import sys
import time
import tokenize

import numpy as np
import torch

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "training"))
import model as e10  # noqa: E402  (the training code's network)

LIBRARY = "/usr/lib/python3.11"
MAX_SOURCE_BYTES = 65536
HEADER_BYTES = 128
SHAPES = [
    ("embedding", (128, 16)),
    ("kernel", (32, 16, 3)),
    ("convolution_bias", (32,)),
    ("output_weights", (1, 32)),
    ("output_bias", (1,)),
]
WINDOWS_PER_PAIR = 2 * 1022
# Per window and filter: 48 products, 48 sums and the bias.
FLOP_PER_PAIR = WINDOWS_PER_PAIR * 32 * (2 * 48 + 1)
AVX2_FLOP_PER_CYCLE = 8 * 2  # 8 lanes, 2 ports, multiply and add issued apart


# What `make build` and `make package` configure: the shipped program's flags.
SHIPPED_BUILD_TYPE = "RelWithDebInfo"


def check_shipped_flags(build):
    """Exits unless `build` was configured as the shipped program is."""
    settings = {}
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            name, _, value = line.rstrip("\n").partition("=")
            settings[name.split(":")[0]] = value
    build_type, sanitize = settings.get("CMAKE_BUILD_TYPE", ""), settings.get("TESSIL_SANITIZE", "")
    if build_type != SHIPPED_BUILD_TYPE or sanitize or settings.get("CMAKE_CXX_FLAGS", ""):
        sys.exit(
            f"engine_vs_pytorch.py: {build} is configured with CMAKE_BUILD_TYPE={build_type!r}, "
            f"TESSIL_SANITIZE={sanitize!r}, CMAKE_CXX_FLAGS={settings.get('CMAKE_CXX_FLAGS', '')!r}; "
            f"the figures must come from the shipped program's flags "
            f"(-DCMAKE_BUILD_TYPE={SHIPPED_BUILD_TYPE}, no sanitizers, no extra flags)"
        )


def run_bench(binary):
    """{name: ([cpu seconds], counters)} of one run of a tessil_bench."""
    out = subprocess.run([binary, "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        runs[b["run_name"]] = ([b["cpu_time"] * scale], b)
    return runs


def merge(into, runs):
    for name, (times, counters) in runs.items():
        into.setdefault(name, ([], counters))[0].extend(times)


def summary(runs):
    """{name: (min, median, counters)}."""
    return {name: (min(times), statistics.median(times), counters) for name, (times, counters) in runs.items()}


def shipped_network(artifact_path):
    """The training code's E10 with the shipped artifact's parameters."""
    with open(artifact_path, "rb") as f:
        data = f.read()
    values = np.frombuffer(data, dtype="<f4", count=3649, offset=HEADER_BYTES)
    network = e10.E10()
    at = 0
    with torch.no_grad():
        for (name, shape), tensor in zip(
            SHAPES,
            (network.embedding.weight, network.conv.weight, network.conv.bias, network.out.weight, network.out.bias),
        ):
            n = int(np.prod(shape))
            tensor.copy_(torch.from_numpy(values[at : at + n].reshape(shape).copy()))
            at += n
    return network.eval()


def bench_ids(seed):
    """The engine benchmark's full sequence: state * 1664525 + 1013904223, id 2 + (state >> 16) % 126."""
    ids, state = [], seed
    for _ in range(1024):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        ids.append(2 + (state >> 16) % 126)
    return ids


def cpu_times(call, rounds):
    times = []
    for _ in range(rounds):
        start = time.thread_time_ns()
        call()
        times.append((time.thread_time_ns() - start) * 1e-9)
    return times


def torch_forward(network, pairs, rounds):
    """Seconds of each of `rounds` forwards over `pairs` pairs in one call."""
    ids_a = torch.tensor([bench_ids(2 * k + 1) for k in range(pairs)], dtype=torch.int64)
    ids_b = torch.tensor([bench_ids(2 * k + 2) for k in range(pairs)], dtype=torch.int64)
    mask = torch.from_numpy(e10.window_mask([1024] * pairs))
    with torch.no_grad():
        for _ in range(10):
            network(ids_a, mask, ids_b, mask)
        return cpu_times(lambda: network(ids_a, mask, ids_b, mask), rounds)


def library_files():
    """What the scanner benchmark reads: the top-level modules, UTF-8, within the limit."""
    texts = []
    for name in sorted(os.listdir(LIBRARY)):
        path = os.path.join(LIBRARY, name)
        if not name.endswith(".py") or not os.path.isfile(path):
            continue
        data = open(path, "rb").read()
        if len(data) > MAX_SOURCE_BYTES:
            continue
        try:
            texts.append((data.decode("utf-8"), len(data)))
        except UnicodeDecodeError:
            continue
    return texts


def tokenize_all(texts):
    for text, _ in texts:
        for _ in tokenize.generate_tokens(io.StringIO(text).readline):
            pass


def cpu_ghz():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("cpu MHz"):
                return float(line.split(":")[1]) / 1000
    return 3.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build directory of this tree")
    parser.add_argument("--baseline", help="build directory of older code, for its tessil_bench")
    parser.add_argument("--repetitions", type=int, default=5, help="rounds of every measurement")
    parser.add_argument("--ghz", type=float, help="clock for the AVX2 bound (default: /proc/cpuinfo)")
    args = parser.parse_args()
    torch.set_num_threads(1)
    for build in [args.build] + ([args.baseline] if args.baseline else []):
        check_shipped_flags(build)

    network = shipped_network(os.path.join(ROOT, "resources", "models", "E10.bin"))
    texts = library_files()
    library_bytes = sum(n for _, n in texts)
    # Rounds of everything in turn, so that a change in the machine's load
    # falls on all of them alike; each figure is its minimum over the rounds.
    ours, old, torch_1, torch_64, tokenize_times = {}, {}, [], [], []
    for _ in range(args.repetitions):
        merge(ours, run_bench(os.path.join(args.build, "bench", "tessil_bench")))
        if args.baseline:
            merge(old, run_bench(os.path.join(args.baseline, "bench", "tessil_bench")))
        torch_1 += torch_forward(network, 1, 60)
        torch_64 += torch_forward(network, 64, 4)
        tokenize_times += cpu_times(lambda: tokenize_all(texts), 1)
    ours, old = summary(ours), summary(old)
    torch_1 = min(torch_1), statistics.median(torch_1)
    torch_64 = min(torch_64), statistics.median(torch_64)
    tokenize_time = min(tokenize_times), statistics.median(tokenize_times)

    def t(name):
        return ours[name][0]

    rows = []

    def row(what, value, reference, target=None):
        ratio = value / reference
        rows.append((what, value, reference, ratio, target))

    ghz = args.ghz or cpu_ghz()
    avx2_bound = FLOP_PER_PAIR / (AVX2_FLOP_PER_CYCLE * ghz * 1e9)
    pair = t("BM_EvaluateFullPair")
    print(
        f"engine: full pair {pair * 1e6:.1f} us (median {ours['BM_EvaluateFullPair'][1] * 1e6:.1f}); "
        f"PyTorch batch 1 {torch_1[0] * 1e6:.1f} us (median {torch_1[1] * 1e6:.1f}), "
        f"batch 64 {torch_64[0] / 64 * 1e6:.1f} us a pair; AVX2 2-port bound at {ghz:.2f} GHz "
        f"{avx2_bound * 1e6:.1f} us"
    )
    row("network, full pair / PyTorch batch 1", pair, torch_1[0], "<= 0.5")
    row("network, full pair / PyTorch batch 64, a pair", pair, torch_64[0] / 64)
    row("network, full pair / AVX2 2-port bound", pair, avx2_bound, "<= 1.5")
    analyse = t("BM_AnalyseShipped64KiBSources")
    row("analyse two 64 KiB sources / PyTorch batch 1 (pair alone)", analyse, torch_1[0], "<= 4")
    scan = t("BM_ScanPythonLibrary")
    scan_rate = library_bytes / scan / 1e6
    print(
        f"scanner: {len(texts)} files, {library_bytes} bytes, {scan_rate:.0f} MB/s; "
        f"tokenize {library_bytes / tokenize_time[0] / 1e6:.1f} MB/s; "
        f"memchr {library_bytes / t('BM_MemchrPythonLibrary') / 1e9:.1f} GB/s"
    )
    row("scanner time / CPython tokenize time", scan, tokenize_time[0], "<= 0.01")
    row("scanner time / memchr pass", scan, t("BM_MemchrPythonLibrary"))
    windows = ours["BM_EncodeTwoHundredFiles"][2]["windows"]
    print(
        f"encoding 200 files ({windows:.0f} valid windows): {t('BM_EncodeTwoHundredFiles') * 1e6:.0f} us, "
        f"cache warm {t('BM_EncodeTwoHundredFilesWarmCache') * 1e6:.0f} us; "
        f"load {t('BM_LoadShippedEngine') * 1e6:.1f} us (target <= 80)"
    )

    if old:

        def o(name):
            return old[name][0]

        row("scanner, old time / new time", o("BM_ScanPythonLibrary"), scan, ">= 3")
        row("network full pair, old / new", o("BM_EvaluateFullPair"), pair)
        # The old fast path computes every window at one cost, whatever its ids.
        per_window = o("BM_EncodeFullSequence<inference::encode_filter_lanes>") / 1022
        old_two_hundred = per_window * windows
        row("encoding 200 files, old / new", old_two_hundred, t("BM_EncodeTwoHundredFiles"), ">= 25")
        row(
            "encoding 200 files, old / new with the cache warm",
            old_two_hundred,
            t("BM_EncodeTwoHundredFilesWarmCache"),
            ">= 40",
        )
        row("analyse on the fixture model, old / new", o("BM_Analyse64KiBSources"), t("BM_Analyse64KiBSources"))
        row("load of the fixture model, old / new", o("BM_LoadEngine"), t("BM_LoadEngine"))
        print(
            f"old: full pair {o('BM_EvaluateFullPair') * 1e6:.0f} us, scanner "
            f"{library_bytes / o('BM_ScanPythonLibrary') / 1e6:.0f} MB/s, 200 files (from the per-window cost) "
            f"{old_two_hundred * 1e6:.0f} us, analyse {o('BM_Analyse64KiBSources') * 1e6:.0f} us, "
            f"load {o('BM_LoadEngine') * 1e6:.0f} us"
        )

    print()
    width = max(len(r[0]) for r in rows)
    print(f"{'ratio':<{width}}  {'value':>12}  {'reference':>12}  {'ratio':>8}  target")
    for what, value, reference, ratio, target in rows:
        print(f"{what:<{width}}  {value * 1e6:>10.1f}us  {reference * 1e6:>10.1f}us  {ratio:>8.3f}  {target or ''}")


if __name__ == "__main__":
    main()
