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
from evaluation_tables import TABLE_HEAD, clone_set_tables, everything, row  # noqa: E402
from pair_kinds import (  # noqa: E402
    FILE_OTHER,
    FILE_POSITIVE,
    FUNCTION_OTHER,
    FUNCTION_POSITIVE,
    FUNCTION_SAME,
    NOT_SAME_TASK,
    TEST,
    VALIDATION,
)
from same_task_tables import SameTaskSet, same_task_tables  # noqa: E402
from scored_sets import CloneSet, Scorer  # noqa: E402
import threshold_rule  # noqa: E402


EXAMPLE_PAIR = (b"def square(x):\n    return x * x\n", b"def square(n):\n    return n ** 2\n")


def select(kind_array, *wanted):
    return np.isin(kind_array, wanted)


def three_sets(kind_array, other="other module"):
    """The test's three sets of a clone set: (title, subset) each."""
    return (
        (f"functions vs {other}", select(kind_array, FUNCTION_POSITIVE, FUNCTION_OTHER)),
        ("functions vs same file", select(kind_array, FUNCTION_POSITIVE, FUNCTION_SAME)),
        (f"files vs {other}", select(kind_array, FILE_POSITIVE, FILE_OTHER)),
    )


class SyntheticSets:
    """The pairs of the validation split (all of them, as the threshold's) and the
    synthetic pairs of the test split, scored by the engine; and the same-task pairs
    of both splits."""

    def __init__(self, scorer, directory):
        encoded = dataset.Encoded(os.path.join(directory, "texts"))
        pairs, names = dataset.load_pairs(directory)
        self.pairs, self.names, self.kinds = pairs, names, names["kinds"]
        texts = os.path.join(directory, "texts.bin")
        same_task = pairs["task_kind"] != NOT_SAME_TASK if "task_kind" in pairs else np.zeros(len(pairs["a"]), bool)
        test_rows = np.flatnonzero((pairs["split"] == TEST) & ~same_task)
        val_rows = np.flatnonzero(pairs["split"] == VALIDATION)
        self.val_rows = val_rows
        self.test, self.info = scorer.pair_set(
            encoded,
            texts,
            pairs["a"][test_rows],
            pairs["b"][test_rows],
            pairs["label"][test_rows],
            os.path.join(directory, "evaluate_test"),
        )
        self.val, _ = scorer.pair_set(
            encoded,
            texts,
            pairs["a"][val_rows],
            pairs["b"][val_rows],
            pairs["label"][val_rows],
            os.path.join(directory, "evaluate_val"),
        )
        self.test_kind = pairs["kind"][test_rows]
        self.same_task_val = self.same_task_set(self.val, val_rows, same_task[val_rows])
        same_test_rows = np.flatnonzero((pairs["split"] == TEST) & same_task)
        self.same_task_test = None
        if len(same_test_rows):
            scored, _ = scorer.pair_set(
                encoded,
                texts,
                pairs["a"][same_test_rows],
                pairs["b"][same_test_rows],
                pairs["label"][same_test_rows],
                os.path.join(directory, "evaluate_same_task_test"),
            )
            self.same_task_test = self.same_task_set(scored, same_test_rows, np.ones(len(same_test_rows), bool))

    def same_task_set(self, scored, rows, chosen):
        """The SameTaskSet of the scored `rows` at the positions `chosen`, or None without any."""
        if not chosen.any():
            return None
        return SameTaskSet(
            scored.subset(chosen),
            self.pairs["task_kind"][rows][chosen],
            self.pairs["disguise"][rows][chosen],
            self.names["task_kinds"],
            self.names["disguise_levels"],
        )

    def is_kind(self, kind):
        return self.test_kind == self.kinds.index(kind)


def thresholds_of(synthetic):
    """The model's shipped threshold, and the baselines' chosen on validation by the model's rule."""
    val = synthetic.val
    return {
        "model": synthetic.info["threshold"],
        "j3": threshold_rule.choose(synthetic.pairs, synthetic.val_rows, val.j3)[0],
        "j5": threshold_rule.choose(synthetic.pairs, synthetic.val_rows, val.j5)[0],
    }


def by_column(thresholds):
    """The thresholds keyed by PairSet's score columns."""
    return {"scores": thresholds["model"], "j3": thresholds["j3"], "j5": thresholds["j5"]}


def same_task_validation_section(data, thresholds):
    return [
        "### Same-task pairs of held-out tasks\n",
        "Validation tasks of the same-task corpus (tasks split whole, no author on two sides): every pair of two "
        "authors' independent solutions of one task, against disguised copies of each solution, one per level of "
        "the disguise generator. False alarms: the share of independent pairs at or above the threshold; "
        "recall: the share of disguised copies at or above it. The threshold is chosen on these pairs.\n",
    ] + same_task_tables(data, by_column(thresholds), with_targets=True)


def same_task_test_section(data, thresholds):
    return [
        "## Independent test: same-task solutions of held-out tasks\n",
        "Test tasks of the same-task corpus, built like the validation set below, their tasks and authors in no "
        "other split. They decided no threshold, weight or setting.\n",
    ] + same_task_tables(data, by_column(thresholds), with_targets=True)


def introduction(thresholds, rule):
    return [
        "# E10 evaluation\n",
        "Made by `training/evaluate.py` in `make model`; every number below is computed by the script. "
        "Model scores are the engine's own (`Engine::analyse` on the shipped `resources/models` files, "
        "loaded through the real load path). Baselines: Jaccard similarity of the sets of token 3-grams and "
        "5-grams over the same canonical keys, from the engine's tokens. Accuracy is at the shipped "
        f"threshold {thresholds['model']!r} for the model and at thresholds chosen the same way on the "
        f"validation split for the baselines (3-gram {thresholds['j3']:.4f}, 5-gram {thresholds['j5']:.4f}). "
        "Targets: the model's AUC at least the 5-gram baseline's on each set."
        + (f" The threshold is {rule}; the baselines' are chosen by the same rule." if rule else "")
        + "\n",
    ]


def independent_test_section(clones, thresholds):
    return (
        [
            "## Independent test: CPython 3.11 vs PyPy 3.9 standard library\n",
            "Neither library was trained on (CPython files that PyPy also ships "
            "are excluded from training). Positives: the two versions of a function with the same qualified name "
            "whose engine tokens differ, or the two versions of a file. Negatives matched in length: a PyPy "
            "function of another module, a PyPy function of the same file, a PyPy file of another module. "
            f"{len(set(clones.module))} modules.\n",
        ]
        + clone_set_tables(three_sets(clones.kind), clones.pairs, thresholds)
        + [
            "How this test was used: it decided no threshold, no weight and no setting of this model. Every "
            "setting (the objective and its ranking losses, the weighting of copies by how much they changed, "
            "the share of synthetic rows, the weight averaging, the constraint on the output weights, the "
            "learning rate, epochs, how often real pairs are seen, how often and how heavily the same-task rows "
            "count) was compared on the validation split alone, "
            "below; the runs compared are listed in `training/README.md`. This test was computed once, for the "
            "files that ship. In an earlier round of development, before validation "
            "held real version pairs, two settings that are still in use were compared on this test as well "
            "(the learning rate, 0.01 or 0.03, and whether half the synthetic pairs are rendered as written). "
            "Validation alone picks the same two, but this test is not untouched.\n"
        ]
    )


def history_section(history, thresholds):
    projects = sorted({m.split(":", 1)[0] for m in history.module})
    return [
        "### Version history of held-out projects\n",
        "The version-history corpus's validation projects, none of them trained on (projects are split "
        "whole): the two versions of a function a year or more apart whose engine tokens differ, against "
        "a length-matched function of another project and one of the same file; the two versions of a "
        f"file against a length-matched file of another project. {len(projects)} projects, "
        f"{len(set(history.module))} files.\n",
    ] + clone_set_tables(three_sets(history.kind, "other project"), history.pairs, thresholds)


def library_copies_section(replica, val, thresholds, same_task):
    return (
        [
            "### Library copies and synthetic pairs\n",
            "Validation modules only: the synthetic pairs, drawn like the training pairs, and the same test "
            "as above built on two copies of one library module (vendored by pip, pkg_resources or setuptools, "
            f"or Debian's own package of the library) in place of CPython and PyPy, {len(set(replica.module))} "
            "modules.\n",
            TABLE_HEAD,
            row("all validation pairs" + ("" if same_task else " (the threshold's)"), everything(val), val, thresholds),
        ]
        + [row(f"version {title}", subset, replica.pairs, thresholds) for title, subset in three_sets(replica.kind)]
        + [""]
    )


def synthetic_test_section(synthetic, thresholds):
    test, kinds = synthetic.test, synthetic.kinds
    function_level = np.isin(synthetic.test_kind, [kinds.index("pos_edit_function"), kinds.index("pos_real_function")])
    file_level = np.isin(synthetic.test_kind, [kinds.index("pos_edit_file"), kinds.index("pos_real_file")])
    lines = [
        "## Held-out synthetic pairs (module split)\n",
        "Pairs drawn like the training pairs from modules of the test split only: AST-edited copies against "
        "random, length-matched and same-module length-matched negatives.\n",
        TABLE_HEAD,
        row("all", everything(test), test, thresholds),
        row("function-level positives", function_level | ~test.labels, test, thresholds),
        row("file-level positives", file_level | ~test.labels, test, thresholds),
    ]
    for kind in ("neg_random", "neg_length_other", "neg_length_same", "neg_real"):
        if synthetic.is_kind(kind).any():
            lines.append(row(f"negatives: {kind}", test.labels | synthetic.is_kind(kind), test, thresholds))
    return lines + [""]


def failure_section(clones):
    lines = [
        "## Failure cases\n",
        "Lowest-scoring version pairs and highest-scoring same-file negatives of the independent test "
        "(functions):\n",
        "| pair | module | function | tokens | engine score | 5-gram Jaccard |\n|---|---|---|---|---|---|",
    ]
    scored = clones.pairs
    positives = np.flatnonzero(select(clones.kind, FUNCTION_POSITIVE))
    same_negatives = np.flatnonzero(select(clones.kind, FUNCTION_SAME))
    for title, chosen in (
        ("copy", positives[np.argsort(scored.scores[positives], kind="stable")[:8]]),
        ("different", same_negatives[np.argsort(-scored.scores[same_negatives], kind="stable")[:8]]),
    ):
        for i in chosen:
            lines.append(
                f"| {title} | {clones.module[i]} | `{clones.name[i]}` | {scored.tokens[i]} | {scored.scores[i]:.4f} | "
                f"{scored.j5[i]:.4f} |"
            )
    return lines + [""]


def example_pair_line(scorer, work, thresholds):
    logit, score = scorer.logit_and_score(*EXAMPLE_PAIR, os.path.join(work, "example_pair"))
    return (
        f"The window's example pair (`def square(x): return x * x` against `def square(n): return n ** 2`): "
        f"score {score:.4f} (logit {logit:.4f}), "
        f"{'Similar' if score >= thresholds['model'] else 'Not similar'} at the shipped threshold.\n"
    )


def output_weights_line(work):
    output_weights = np.load(os.path.join(work, "weights.npz"))["output_weights"]
    return (
        f"Output weights: {int((output_weights <= 0).sum())} of {output_weights.size} are <= 0 (largest "
        f"{float(output_weights.max()):.3g}), so a source compared with itself scores highest.\n"
    )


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


def distribution_section(synthetic, clones, thresholds, out):
    fn_other, fn_same, files = (subset for _, subset in three_sets(clones.kind))
    plot(
        [
            ("synthetic test", synthetic.test, everything(synthetic.test)),
            ("CPython/PyPy functions vs other module", clones.pairs, fn_other),
            ("CPython/PyPy functions vs same file", clones.pairs, fn_same),
            ("CPython/PyPy files", clones.pairs, files),
        ],
        thresholds["model"],
        os.path.join(out, "score_distribution.png"),
    )
    return ["## Score distribution\n", "![Engine scores of copies and of different code](score_distribution.png)\n"]


def training_line(training):
    """The training run's settings and its last epoch's log line."""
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
        averaged += f", version-history copies weighted 1 + {config['change_weight']:g} x (1 - their 5-gram " "Jaccard)"
    if config.get("synthetic_share", 1) < 1:
        averaged += f", {config['synthetic_share']:g} of the synthetic rows kept"
    if training.get("threshold_rule", "").startswith("the lowest cut"):
        averaged += f", same-task rows seen {config['same_task_repeat']} times per epoch" + (
            f" and weighted {config['same_task_weight']:g}" if config.get("same_task_weight", 1) != 1 else ""
        )
    return (
        f"- Training: {training['train_pairs']} pairs, {config['epochs']} epochs of batches of {config['batch']}, "
        f"{objective}{averaged}, output weights -softplus (all <= 0), library copies' version pairs seen "
        f"{config['real_repeat']} times and version-history rows {config.get('history_repeat', 1)} times per "
        "epoch, "
        f"Adam at {config['lr']:g} with cosine decay, seed {config['seed']}, {config['threads']} threads. "
        f"Last epoch: `{[line for line in training['log'] if 'epoch' in line][-1]}`."
    )


def read_json(path):
    with open(path) as src:
        return json.load(src)


def deployment_section(work, artifact, vocabulary, info):
    parity = read_json(os.path.join(work, "parity.json"))
    lines = [
        "## Parity and deployment\n",
        f"- Engine vs PyTorch (float32) on {parity['pairs']} held-out pairs: max |score difference| "
        f"{parity['max_abs_score_difference']:.3g}, max |logit difference| {parity['max_abs_logit_difference']:.3g} "
        f"(tolerance {parity['tolerance']:g}).",
    ]
    for path in (artifact, vocabulary):
        with open(path, "rb") as src:
            content = src.read()
        lines.append(
            f"- `{os.path.basename(path)}`: {len(content)} bytes, SHA-256 `{hashlib.sha256(content).hexdigest()}`."
        )
    lines.append(f"- Vocabulary digest `{info['vocabulary_digest']}`; threshold {info['threshold']!r}.")
    training_path = os.path.join(work, "weights.json")
    if os.path.exists(training_path):
        lines.append(training_line(read_json(training_path)))
    timings_path = os.path.join(work, "timings.json")
    if os.path.exists(timings_path):
        timings = read_json(timings_path)
        lines.append(
            f"- Stage times of this run ({timings['threads']} threads): "
            + ", ".join(f"{k} {v:.0f} s" for k, v in timings["stages"].items())
            + "."
        )
    return lines + [""]


def parse_arguments():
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
    return parser.parse_args()


def summary(lines):
    """The progress line: the clone sets' table rows."""
    return (
        "evaluate: "
        + "; ".join(line for line in lines if line.startswith("| functions vs") or line.startswith("| files vs"))[:600]
    )


def main():
    args = parse_arguments()
    scorer = Scorer(args.tools, args.artifact, args.vocabulary, args.threads)
    synthetic = SyntheticSets(scorer, args.data)
    thresholds = thresholds_of(synthetic)
    clones = CloneSet(scorer, args.clones)
    replica = CloneSet(scorer, args.val_clones)
    history = CloneSet(scorer, args.history_clones) if args.history_clones else None

    training_path = os.path.join(args.work, "weights.json")
    rule = read_json(training_path).get("threshold_rule") if os.path.exists(training_path) else None
    lines = introduction(thresholds, rule if synthetic.same_task_val is not None else None)
    lines += independent_test_section(clones, thresholds)
    if synthetic.same_task_test is not None:
        lines += same_task_test_section(synthetic.same_task_test, thresholds)
    lines.append("## Validation split: what the settings were chosen on\n")
    if synthetic.same_task_val is not None:
        lines += same_task_validation_section(synthetic.same_task_val, thresholds)
    if history is not None:
        lines += history_section(history, thresholds)
    lines += library_copies_section(replica, synthetic.val, thresholds, synthetic.same_task_val is not None)
    lines += synthetic_test_section(synthetic, thresholds)
    lines += failure_section(clones)
    lines.append(example_pair_line(scorer, args.work, thresholds))
    lines.append(output_weights_line(args.work))
    lines += distribution_section(synthetic, clones, thresholds, args.out)
    lines += deployment_section(args.work, args.artifact, args.vocabulary, synthetic.info)
    with open(os.path.join(args.out, "EVALUATION.md"), "w") as out:
        out.write("\n".join(lines))
    print(summary(lines), flush=True)


if __name__ == "__main__":
    main()
