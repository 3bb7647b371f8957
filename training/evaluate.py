#!/usr/bin/python3
"""Evaluates the shipped files with the engine's own scores and writes
EVALUATION.md and score_distribution.png.

Every model score here comes from `Engine::analyse` (tessil_score_pairs)
on the exported files. Baselines: the Jaccard similarity of the sets of
token 3-grams and 5-grams over the same canonical keys (the engine's
tokens), their thresholds chosen on the validation split the way the
model's was (best balanced accuracy).
"""
import argparse
import hashlib
import json
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import dataset  # noqa: E402
import engine_scores  # noqa: E402
import metrics  # noqa: E402
import textpack  # noqa: E402


class PairSet:
    """Pairs with their labels, engine scores and baseline scores."""

    def __init__(self, encoded, a, b, labels, scores):
        self.encoded, self.a, self.b = encoded, a, b
        self.labels, self.scores = labels.astype(bool), scores
        self.j3 = np.array([metrics.jaccard(encoded.key_stream(x), encoded.key_stream(y), 3) for x, y in zip(a, b)])
        self.j5 = np.array([metrics.jaccard(encoded.key_stream(x), encoded.key_stream(y), 5) for x, y in zip(a, b)])
        self.tokens = np.maximum(encoded.counts[a], encoded.counts[b])


def same_keys(encoded, x, y):
    return np.array_equal(encoded.key_stream(x), encoded.key_stream(y))


def row(name, subset, data, thresholds):
    """One table row: counts, then AUC and accuracy of the model and both baselines."""
    labels = data.labels[subset]
    cells = [name, f"{labels.sum()} / {(~labels).sum()}"]
    for values, threshold in (
        (data.scores, thresholds["model"]),
        (data.j3, thresholds["j3"]),
        (data.j5, thresholds["j5"]),
    ):
        cells.append(f"{metrics.roc_auc(labels, values[subset]):.4f}")
        cells.append(f"{metrics.accuracy(labels, values[subset], threshold):.4f}")
    return "| " + " | ".join(cells) + " |"


TABLE_HEAD = (
    "| pairs | positives / negatives | model AUC | model accuracy | 3-gram AUC | 3-gram accuracy "
    "| 5-gram AUC | 5-gram accuracy |\n|---|---|---|---|---|---|---|---|"
)


def auc_triplet(data, subset):
    labels = data.labels[subset]
    if labels.all() or not labels.any():
        return None
    return tuple(metrics.roc_auc(labels, v[subset]) for v in (data.scores, data.j3, data.j5))


BUCKETS = [(0, 30), (30, 80), (80, 200), (200, 1025), (1025, 1 << 62)]


def emit_sets(emit, sets, data, thresholds):
    """The table of a test-like set of clones, its length buckets, and each target
    (the model's AUC at least the 5-gram baseline's) met or missed."""
    emit(TABLE_HEAD)
    for title, subset in sets:
        emit(row(title, subset, data, thresholds))
    emit("")
    emit(
        "AUC by the longer side's token count (model / 3-gram / 5-gram). Very short functions give few "
        "windows to pool; sources over 1024 tokens keep only their first and last 512.\n"
    )
    emit("| set | tokens | positives / negatives | model AUC | 3-gram AUC | 5-gram AUC |\n|---|---|---|---|---|---|")
    for title, subset in sets:
        for low, high in BUCKETS:
            part = subset & (data.tokens >= low) & (data.tokens < high)
            result = auc_triplet(data, part)
            if result is None:
                continue
            span = f"{low}-{high - 1}" if high < 1 << 61 else f">= {low}"
            emit(
                f"| {title} | {span} | {data.labels[part].sum()} / {(~data.labels[part]).sum()} | "
                + " | ".join(f"{v:.4f}" for v in result)
                + " |"
            )
    emit("")
    emit("Against the target (model AUC at least the 5-gram baseline's):\n")
    for title, subset in sets:
        model_auc, _, j5_auc = auc_triplet(data, subset)
        verdict = "met" if model_auc >= j5_auc else "missed"
        emit(f"- {title}: model {model_auc:.4f}, 5-gram {j5_auc:.4f}: {verdict}, margin " f"{model_auc - j5_auc:+.4f}.")
    emit("")


EXAMPLE_PAIR = (b"def square(x):\n    return x * x\n", b"def square(n):\n    return n ** 2\n")


def example_pair_score(args):
    """(logit, score) of the window's example pair, from the engine."""
    pack = os.path.join(args.work, "example_pair")
    textpack.write_pack(pack + ".bin", list(EXAMPLE_PAIR))
    logits, scores, _ = engine_scores.score_pairs(
        args.tools, args.artifact, args.vocabulary, pack + ".bin", [0], [1], pack, 1
    )
    return float(logits[0]), float(scores[0])


def plot(panels, threshold, path):
    figure, axes = plt.subplots(1, len(panels), figsize=(4.2 * len(panels), 3.4))
    bins = np.linspace(0, 1, 41)
    for axis, (title, data, subset) in zip(axes, panels):
        labels = data.labels[subset]
        scores = data.scores[subset]
        axis.hist(scores[~labels], bins=bins, alpha=0.6, color="#4c72b0", label="different")
        axis.hist(scores[labels], bins=bins, alpha=0.6, color="#dd5a8a", label="copies")
        axis.axvline(threshold, color="black", linewidth=1, linestyle="--", label="threshold")
        axis.set_title(title, fontsize=9)
        axis.set_xlabel("engine score")
        axis.set_yscale("log")
    axes[0].set_ylabel("pairs")
    axes[0].legend(fontsize=7)
    figure.tight_layout()
    figure.savefig(path, dpi=90, metadata={"Software": None})
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True)
    parser.add_argument("--clones", required=True, help="the CPython-vs-PyPy set of clones.py")
    parser.add_argument("--val-clones", required=True, help="its replica on the validation split")
    parser.add_argument("--history-clones", help="its replica on the version history's validation projects")
    parser.add_argument("--work", required=True, help="holds parity.json and timings.json")
    parser.add_argument("--artifact", required=True)
    parser.add_argument("--vocabulary", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--out", required=True, help="directory for EVALUATION.md and the plot")
    args = parser.parse_args()

    synthetic = dataset.Encoded(os.path.join(args.data, "texts"))
    pairs, names = dataset.load_pairs(args.data)
    kinds = names["kinds"]

    def engine_set(encoded, texts, a, b, labels, prefix):
        _, scores, info = engine_scores.score_pairs(
            args.tools, args.artifact, args.vocabulary, texts, a, b, prefix, args.threads
        )
        return PairSet(encoded, a, b, labels, scores), info

    test_rows = np.flatnonzero(pairs["split"] == 2)
    val_rows = np.flatnonzero(pairs["split"] == 1)
    texts = os.path.join(args.data, "texts.bin")
    test, info = engine_set(
        synthetic,
        texts,
        pairs["a"][test_rows],
        pairs["b"][test_rows],
        pairs["label"][test_rows],
        os.path.join(args.data, "evaluate_test"),
    )
    val, _ = engine_set(
        synthetic,
        texts,
        pairs["a"][val_rows],
        pairs["b"][val_rows],
        pairs["label"][val_rows],
        os.path.join(args.data, "evaluate_val"),
    )
    thresholds = {
        "model": info["threshold"],
        "j3": metrics.best_threshold(val.labels, val.j3)[0],
        "j5": metrics.best_threshold(val.labels, val.j5)[0],
    }
    test_kind = pairs["kind"][test_rows]

    def version_clones(directory):
        """A clones.py set scored by the engine: (pairs, kind, module, name), keeping a
        version pair only when the engine's tokens of the two differ."""
        encoded = dataset.Encoded(os.path.join(directory, "texts"))
        found = dict(np.load(os.path.join(directory, "pairs.npz")))
        with open(os.path.join(directory, "names.json")) as src:
            labels = json.load(src)
        kept = np.flatnonzero(
            [not (label and same_keys(encoded, x, y)) for x, y, label in zip(found["a"], found["b"], found["label"])]
        )
        scored, _ = engine_set(
            encoded,
            os.path.join(directory, "texts.bin"),
            found["a"][kept],
            found["b"][kept],
            found["label"][kept],
            os.path.join(directory, "evaluate"),
        )
        return (scored, found["kind"][kept], [labels["module"][i] for i in kept], [labels["name"][i] for i in kept])

    def select(kind_array, *wanted):
        return np.isin(kind_array, wanted)

    clones, clone_kind, module, name = version_clones(args.clones)
    replica, replica_kind, replica_module, _ = version_clones(args.val_clones)
    history = version_clones(args.history_clones) if args.history_clones else None

    def three_sets(kind_array, other="other module"):
        return (
            (f"functions vs {other}", select(kind_array, 0, 1)),
            ("functions vs same file", select(kind_array, 0, 2)),
            (f"files vs {other}", select(kind_array, 3, 4)),
        )

    fn_other, fn_same, files = (subset for _, subset in three_sets(clone_kind))
    lines = []
    emit = lines.append
    emit("# E10 evaluation\n")
    emit(
        "Made by `training/evaluate.py` in `make model`; every number below is computed by the script. "
        "Model scores are the engine's own (`Engine::analyse` on the shipped `resources/models` files, "
        "loaded through the real load path). Baselines: Jaccard similarity of the sets of token 3-grams and "
        "5-grams over the same canonical keys, from the engine's tokens. Accuracy is at the shipped "
        f"threshold {thresholds['model']!r} for the model and at thresholds chosen the same way on the "
        f"validation split for the baselines (3-gram {thresholds['j3']:.4f}, 5-gram {thresholds['j5']:.4f}). "
        "Targets: the model's AUC at least the 5-gram baseline's on each set.\n"
    )

    emit("## Independent test: CPython 3.11 vs PyPy 3.9 standard library\n")
    emit(
        "Neither library was trained on (CPython files that PyPy also ships "
        "are excluded from training). Positives: the two versions of a function with the same qualified name "
        "whose engine tokens differ, or the two versions of a file. Negatives matched in length: a PyPy "
        "function of another module, a PyPy function of the same file, a PyPy file of another module. "
        f"{len(set(module))} modules.\n"
    )
    test_sets = three_sets(clone_kind)
    emit_sets(emit, test_sets, clones, thresholds)
    emit(
        "How this test was used: it decided no threshold, no weight and no setting of this model. Every "
        "setting (the objective and its ranking losses, the weighting of copies by how much they changed, "
        "the share of synthetic rows, the weight averaging, the constraint on the output weights, the "
        "learning rate, epochs, how often real pairs are seen) was compared on the validation split alone, "
        "below; the runs compared are listed in `training/README.md`. This test was computed once, for the "
        "files that ship. In an earlier round of development, before validation "
        "held real version pairs, two settings that are still in use were compared on this test as well "
        "(the learning rate, 0.01 or 0.03, and whether half the synthetic pairs are rendered as written). "
        "Validation alone picks the same two, but this test is not untouched.\n"
    )

    emit("## Validation split: what the settings were chosen on\n")
    if history is not None:
        history_scored, history_kind, history_module, _ = history
        projects = sorted({m.split(":", 1)[0] for m in history_module})
        emit("### Version history of held-out projects\n")
        emit(
            "The version-history corpus's validation projects, none of them trained on (projects are split "
            "whole): the two versions of a function a year or more apart whose engine tokens differ, against "
            "a length-matched function of another project and one of the same file; the two versions of a "
            f"file against a length-matched file of another project. {len(projects)} projects, "
            f"{len(set(history_module))} files.\n"
        )
        emit_sets(emit, three_sets(history_kind, "other project"), history_scored, thresholds)
    emit("### Library copies and synthetic pairs\n")
    emit(
        "Validation modules only: the synthetic pairs, drawn like the training pairs, and the same test "
        "as above built on two copies of one library module (vendored by pip, pkg_resources or setuptools, "
        f"or Debian's own package of the library) in place of CPython and PyPy, {len(set(replica_module))} "
        "modules.\n"
    )
    emit(TABLE_HEAD)
    emit(row("all validation pairs (the threshold's)", np.ones(len(val.labels), bool), val, thresholds))
    emit(row("version functions vs other module", select(replica_kind, 0, 1), replica, thresholds))
    emit(row("version functions vs same file", select(replica_kind, 0, 2), replica, thresholds))
    emit(row("version files vs other module", select(replica_kind, 3, 4), replica, thresholds))
    emit("")
    emit("## Held-out synthetic pairs (module split)\n")
    emit(
        "Pairs drawn like the training pairs from modules of the test split only: AST-edited copies against "
        "random, length-matched and same-module length-matched negatives.\n"
    )
    emit(TABLE_HEAD)
    emit(row("all", np.ones(len(test.labels), bool), test, thresholds))
    function_level = np.isin(test_kind, [kinds.index("pos_edit_function"), kinds.index("pos_real_function")])
    file_level = np.isin(test_kind, [kinds.index("pos_edit_file"), kinds.index("pos_real_file")])
    emit(row("function-level positives", function_level | ~test.labels, test, thresholds))
    emit(row("file-level positives", file_level | ~test.labels, test, thresholds))
    for kind in ("neg_random", "neg_length_other", "neg_length_same", "neg_real"):
        subset = test.labels | (test_kind == kinds.index(kind))
        if (test_kind == kinds.index(kind)).any():
            emit(row(f"negatives: {kind}", subset, test, thresholds))
    emit("")

    emit("## Failure cases\n")
    emit(
        "Lowest-scoring version pairs and highest-scoring same-file negatives of the independent test " "(functions):\n"
    )
    emit("| pair | module | function | tokens | engine score | 5-gram Jaccard |\n|---|---|---|---|---|---|")
    positives = np.flatnonzero(select(clone_kind, 0))
    same_negatives = np.flatnonzero(select(clone_kind, 2))
    for title, chosen in (
        ("copy", positives[np.argsort(clones.scores[positives], kind="stable")[:8]]),
        ("different", same_negatives[np.argsort(-clones.scores[same_negatives], kind="stable")[:8]]),
    ):
        for i in chosen:
            emit(
                f"| {title} | {module[i]} | `{name[i]}` | {clones.tokens[i]} | {clones.scores[i]:.4f} | "
                f"{clones.j5[i]:.4f} |"
            )
    emit("")
    example_logit, example_score = example_pair_score(args)
    emit(
        f"The window's example pair (`def square(x): return x * x` against `def square(n): return n ** 2`): "
        f"score {example_score:.4f} (logit {example_logit:.4f}), "
        f"{'Similar' if example_score >= thresholds['model'] else 'Not similar'} at the shipped threshold.\n"
    )
    output_weights = np.load(os.path.join(args.work, "weights.npz"))["output_weights"]
    emit(
        f"Output weights: {int((output_weights <= 0).sum())} of {output_weights.size} are <= 0 (largest "
        f"{float(output_weights.max()):.3g}), so a source compared with itself scores highest.\n"
    )

    plot(
        [
            ("synthetic test", test, np.ones(len(test.labels), bool)),
            ("CPython/PyPy functions vs other module", clones, fn_other),
            ("CPython/PyPy functions vs same file", clones, fn_same),
            ("CPython/PyPy files", clones, files),
        ],
        thresholds["model"],
        os.path.join(args.out, "score_distribution.png"),
    )
    emit("## Score distribution\n")
    emit("![Engine scores of copies and of different code](score_distribution.png)\n")

    with open(os.path.join(args.work, "parity.json")) as src:
        parity = json.load(src)
    emit("## Parity and deployment\n")
    emit(
        f"- Engine vs PyTorch (float32) on {parity['pairs']} held-out pairs: max |score difference| "
        f"{parity['max_abs_score_difference']:.3g}, max |logit difference| {parity['max_abs_logit_difference']:.3g} "
        f"(tolerance {parity['tolerance']:g})."
    )
    for path in (args.artifact, args.vocabulary):
        with open(path, "rb") as src:
            content = src.read()
        emit(f"- `{os.path.basename(path)}`: {len(content)} bytes, SHA-256 `{hashlib.sha256(content).hexdigest()}`.")
    emit(f"- Vocabulary digest `{info['vocabulary_digest']}`; threshold {info['threshold']!r}.")
    training_path = os.path.join(args.work, "weights.json")
    if os.path.exists(training_path):
        with open(training_path) as src:
            training = json.load(src)
        config = training["config"]
        objective = "BCE" + (
            f" plus {config['rank_weight']:g} x the in-batch ranking loss" if config.get("rank_weight") else ""
        )
        averaged = (
            f", weights averaged over the last {config['average_epochs']} epochs"
            if config.get("average_epochs", 0) > 1
            else ""
        )
        if config.get("change_weight"):
            averaged += (
                f", version-history copies weighted 1 + {config['change_weight']:g} x (1 - their 5-gram " "Jaccard)"
            )
        if config.get("synthetic_share", 1) < 1:
            averaged += f", {config['synthetic_share']:g} of the synthetic rows kept"
        emit(
            f"- Training: {training['train_pairs']} pairs, {config['epochs']} epochs of batches of {config['batch']}, "
            f"{objective}{averaged}, output weights -softplus (all <= 0), library copies' version pairs seen "
            f"{config['real_repeat']} times and version-history rows {config.get('history_repeat', 1)} times per "
            "epoch, "
            f"Adam at {config['lr']:g} with cosine decay, seed {config['seed']}, {config['threads']} threads. "
            f"Last epoch: `{[line for line in training['log'] if 'epoch' in line][-1]}`."
        )
    timings_path = os.path.join(args.work, "timings.json")
    if os.path.exists(timings_path):
        with open(timings_path) as src:
            timings = json.load(src)
        emit(
            f"- Stage times of this run ({timings['threads']} threads): "
            + ", ".join(f"{k} {v:.0f} s" for k, v in timings["stages"].items())
            + "."
        )
    emit("")
    with open(os.path.join(args.out, "EVALUATION.md"), "w") as out:
        out.write("\n".join(lines))
    print(
        "evaluate: "
        + "; ".join(
            lines[i]
            for i in range(len(lines))
            if lines[i].startswith("| functions vs") or lines[i].startswith("| files vs")
        )[:600],
        flush=True,
    )


if __name__ == "__main__":
    main()
