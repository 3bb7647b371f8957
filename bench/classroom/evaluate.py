#!/usr/bin/python3
"""The classroom evaluation of `tessil compare`, in one command.

From the same-task corpus' split (same_task.py) it builds, per task, a
classroom folder: every independent solution as one submission folder, and
planted disguised copies at every level of disguise.py. It runs `tessil
compare --by-folder --format json` on each and ranks the pairs by the figure
the document ranks by (`similarity`, else `score`), beside 5-gram Jaccard of
coarse keys and the peer tool (as bench/compare/compare_bench.py installs and
runs it). Per kind (puzzles, exercises) and per level: AUC, precision at k
(k: the planted copies), and at the document's threshold the recall and the
false alarms among independent pairs. Also: the share of pairs at or above
the threshold among 10,000 unrelated library files of this machine, and the
rank of every planted copy in a folder of 150 submissions (a 300-line block
pasted into the middle of another file, half a file appended to another).

Positives are the pairs of a copy and the solution it was made from;
negatives are pairs with nothing in common by construction; pairs that share
an origin otherwise (two copies of one solution, a partial copy and the
solution it holds half of as the copier's own) are left out.

  bench/classroom/evaluate.py [--split test] [--tasks 10] [--copies 5] [--json]
"""

import argparse
import collections
import json
import math
import random
import shutil
import sys
import time
from pathlib import Path

import classroom_folders
import coarse_keys
import compare_document
import disguise
import library_sample
import planted_folder
import ranking_metrics
import same_task

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "bench" / "compare"))
import compare_bench  # noqa: E402  (the peer tool's installer and runner)

METHODS = ("tessil", "jaccard", "peer")
CLASS_SIZE = 35
PAIRS_PER_CLASS = CLASS_SIZE * (CLASS_SIZE - 1) // 2


def submission_of(path, folder):
    """The submission folder name of a document's or the peer's path."""
    relative = Path(path).resolve().relative_to(folder.resolve())
    return relative.parts[0]


def jaccard_figures(texts):
    grams = {name: coarse_keys.ngrams(coarse_keys.coarse_keys(text)) for name, text in texts.items()}
    names = sorted(grams)
    return {
        frozenset((a, b)): coarse_keys.jaccard(grams[a], grams[b]) for i, a in enumerate(names) for b in names[i + 1 :]
    }


def peer_figures(peer, folder):
    _, _, out = compare_bench.run(["node", "peer_compare.mjs", str(folder.resolve()), "--pairs"], cwd=peer)
    result = json.loads(out)
    figures = {}
    for pair in result["similarities"]:
        key = frozenset((submission_of(pair["a"], folder), submission_of(pair["b"], folder)))
        figures[key] = max(figures.get(key, 0.0), float(pair["similarity"]))
    return figures


def tessil_figures(args, folder, base, figure):
    extra = ["--by-folder"] + [item for path in base for item in ("--base", str(path))]
    document = compare_document.run(args.tessil, [folder], jobs=args.jobs, extra=extra, figure=figure)
    name, listed = compare_document.pair_figures(document)
    figures = {frozenset(submission_of(p, folder) for p in key): value for key, value in listed.items()}
    return name, compare_document.threshold(document), figures


class Scores:
    """Every labelled pair of one kind: (figure per method, label, level, task)."""

    def __init__(self):
        self.rows = []

    def add(self, classroom, texts, figures):
        names = sorted(texts)
        for i, a in enumerate(names):
            for b in names[i + 1 :]:
                label, level = classroom.label(a, b)
                if label == "ignored":
                    continue
                key = frozenset((a, b))
                values = {method: figures[method].get(key, 0.0) for method in figures}
                self.rows.append((values, label, level, classroom.task))

    def split(self, method, level=None):
        positives = [v[method] for v, label, lv, _ in self.rows if label == "positive" and level in (None, lv)]
        negatives = [v[method] for v, label, _, _ in self.rows if label == "negative"]
        return positives, negatives


def classroom_results(scores, methods, threshold):
    """Per level and overall: copies, AUC and precision at k per method, recall at the threshold."""
    rows = []
    for level in list(disguise.LEVELS) + [None]:
        row = {"level": level or "all"}
        for method in methods:
            positives, negatives = scores.split(method, level)
            row["copies"] = len(positives)
            row[f"{method}_auc"] = ranking_metrics.auc(positives, negatives)
            row[f"{method}_precision_at_k"] = ranking_metrics.precision_at_k(positives, negatives)
        positives, _ = scores.split("tessil", level)
        row["tessil_recall"] = sum(v >= threshold for v in positives) / len(positives) if positives else math.nan
        rows.append(row)
    return rows


def false_alarms(scores, threshold):
    per_task = collections.Counter()
    independent = collections.Counter()
    for values, label, _, task in scores.rows:
        if label == "negative":
            independent[task] += 1
            per_task[task] += values["tessil"] >= threshold
    total, pairs = sum(per_task.values()), sum(independent.values())
    return {
        "independent_pairs": pairs,
        "false_alarms": total,
        "per_assignment_of_35": total / pairs * PAIRS_PER_CLASS if pairs else math.nan,
        "most_in_one_assignment": max(per_task.values(), default=0),
        "share": total / pairs if pairs else math.nan,
    }


def evaluate_kind(args, kind, kept, peer, figure):
    by_task = collections.defaultdict(list)
    for where, solution in kept:
        if where == args.split and solution.kind == kind:
            by_task[solution.task].append(solution)
    tasks = classroom_folders.choose_tasks(by_task, args.tasks)
    scores, threshold, name = Scores(), None, None
    methods = [m for m in METHODS if m != "peer" or peer is not None]
    sizes = []
    for task in tasks:
        folder = Path(args.work) / "classrooms" / args.split / kind / task
        classroom = classroom_folders.build(
            task,
            kind,
            by_task[task],
            folder,
            copies_per_level=args.copies,
            seed=args.seed,
            exercise_stub=args.exercise_stub,
            planted_starter=Path(args.plant_starter).resolve() if args.plant_starter else None,
        )
        texts = {
            s.name: (folder / s.name / classroom_folders.file_name(task, kind)).read_text(encoding="utf-8")
            for s in classroom.submissions
        }
        figures = {}
        name, threshold, figures["tessil"] = tessil_figures(args, folder, classroom.base, figure)
        figures["jaccard"] = jaccard_figures(texts)
        if peer is not None:
            figures["peer"] = peer_figures(peer, folder)
        scores.add(classroom, texts, figures)
        sizes.append(len(by_task[task]))
        progress(f"{kind} {task}: {len(by_task[task])} solutions, {len(classroom.submissions)} submissions")
    return {
        "kind": kind,
        "tasks": tasks,
        "solutions_per_task": sizes,
        "figure": name,
        "threshold": threshold,
        "levels": classroom_results(scores, methods, threshold),
        "false_alarms": false_alarms(scores, threshold),
    }


def library_result(args, figure):
    folder = Path(args.work) / f"library{args.library_files}"
    stamp = folder / ".complete"
    if not stamp.exists():
        roots = [Path(r) for r in args.library_root] or library_sample.default_roots()
        files = library_sample.sample(args.library_files, roots)
        if len(files) < args.library_files:
            progress(f"only {len(files)} usable library files under {', '.join(map(str, roots))}")
        shutil.rmtree(folder, ignore_errors=True)
        library_sample.write(folder, files)
        stamp.write_text(f"{len(files)}\n")
    files = int(stamp.read_text())
    start = time.perf_counter()
    document = compare_document.run(args.tessil, [folder], jobs=args.jobs, extra=["--top", "1"], list_every_pair=False)
    seconds = time.perf_counter() - start
    above, pairs = compare_document.at_or_above_threshold(document)
    return {
        "files": files,
        "pairs": pairs,
        "at_or_above_threshold": above,
        "share": above / pairs if pairs else math.nan,
        "threshold": compare_document.threshold(document),
        "figure": compare_document.ranking_figure(document),
        "seconds": seconds,
    }


def planted_result(args, kept, peer, figure):
    solutions = [s for where, s in kept if where == args.split and s.kind == "puzzle"]
    rng = random.Random(f"planted:{args.seed}")
    texts, plants = planted_folder.build(solutions, rng)
    folder = Path(args.work) / "planted150" / args.split
    if folder.exists():
        for old in sorted(folder.glob("*/*.py")):
            old.unlink()
    for name, text in texts.items():
        (folder / name).mkdir(parents=True, exist_ok=True)
        (folder / name / "solution.py").write_text(text, encoding="utf-8")
    figures = {}
    name, threshold, figures["tessil"] = tessil_figures(args, folder, [], figure)
    figures["jaccard"] = jaccard_figures(texts)
    if peer is not None:
        figures["peer"] = peer_figures(peer, folder)
    names = sorted(texts)
    every = [frozenset((a, b)) for i, a in enumerate(names) for b in names[i + 1 :]]
    rows = []
    for plant in plants:
        key = frozenset((plant.source, plant.target))
        row = {"plant": plant.kind, "lines": plant.lines}
        for method, values in figures.items():
            value = values.get(key, 0.0)
            others = [values.get(k, 0.0) for k in every if k != key]
            row[f"{method}_rank"], row[f"{method}_tied"] = ranking_metrics.rank(value, others)
            row[f"{method}_value"] = value
        row["tessil_listed_as_similar"] = figures["tessil"].get(key, 0.0) >= threshold
        rows.append(row)
    return {"submissions": len(texts), "pairs": len(every), "figure": name, "threshold": threshold, "plants": rows}


def progress(message):
    print(message, file=sys.stderr, flush=True)


def number(value, digits=3):
    if isinstance(value, float):
        return "–" if math.isnan(value) else f"{value:.{digits}f}"
    return str(value)


def markdown(result):
    lines = [
        f"# Classroom evaluation of `tessil compare` ({result['tessil']})",
        "",
        f"Split `{result['split']}`, seed {result['seed']}, {result['copies']} copies per level per task;"
        f" ranking figure `{result['figure']}`.",
    ]
    for kind in result["kinds"]:
        methods = [m for m in METHODS if f"{m}_auc" in kind["levels"][0]]
        lines += [
            "",
            f"## {kind['kind'].capitalize()}s: {len(kind['tasks'])} tasks, {sum(kind['solutions_per_task'])}"
            f" independent solutions ({min(kind['solutions_per_task'], default=0)}–"
            f"{max(kind['solutions_per_task'], default=0)} a task), threshold {number(kind['threshold'], 4)}",
            "",
            "| level | copies | " + " | ".join(f"{m} AUC | {m} P@k" for m in methods) + " | tessil recall |",
            "|---|---:|" + "---:|---:|" * len(methods) + "---:|",
        ]
        for row in kind["levels"]:
            cells = [row["level"], str(row["copies"])]
            for m in methods:
                cells += [number(row[f"{m}_auc"], 4), number(row[f"{m}_precision_at_k"])]
            cells.append(number(row["tessil_recall"]))
            lines.append("| " + " | ".join(cells) + " |")
        alarms = kind["false_alarms"]
        lines += [
            "",
            f"False alarms at the threshold: {alarms['false_alarms']} of {alarms['independent_pairs']} independent"
            f" pairs ({100 * alarms['share']:.3f} %), {number(alarms['per_assignment_of_35'], 2)} per assignment"
            f" of 35, at most {alarms['most_in_one_assignment']} in one assignment.",
        ]
    if "library" in result:
        lib = result["library"]
        lines += [
            "",
            f"## {lib['files']:,} unrelated library files",
            "",
            f"{lib['at_or_above_threshold']:,} of {lib['pairs']:,} pairs at or above the threshold"
            f" {number(lib['threshold'], 4)} of `{lib['figure']}`: {100 * lib['share']:.4f} %"
            f" ({lib['seconds']:.1f} s).",
        ]
    if "planted" in result:
        planted = result["planted"]
        methods = [m for m in METHODS if f"{m}_rank" in planted["plants"][0]]
        lines += [
            "",
            f"## {planted['submissions']} submissions, {planted['pairs']:,} pairs: rank of each planted copy",
            "",
            "| planted | lines | " + " | ".join(f"{m} rank" for m in methods) + " | tessil figure | similar |",
            "|---|---:|" + "---:|" * len(methods) + "---:|---|",
        ]
        for row in planted["plants"]:
            ranks = [
                f"{row[f'{m}_rank']}" + (f" (tied with {row[f'{m}_tied']})" if row[f"{m}_tied"] else "")
                for m in methods
            ]
            lines.append(
                f"| {row['plant']} | {row['lines']} | "
                + " | ".join(ranks)
                + f" | {number(row['tessil_value'], 4)} | {'yes' if row['tessil_listed_as_similar'] else 'no'} |"
            )
    return "\n".join(lines) + "\n"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tessil", default=str(ROOT / "build/bin/tessil"))
    parser.add_argument("--corpus", help="folder of same_task.jsonl.gz (default: ../shared/corpus beside the checkout)")
    parser.add_argument("--work", default=str(ROOT / "build/bench-classroom"), help="scratch folder")
    parser.add_argument("--split", choices=same_task.SPLITS, default="test", help="whose tasks (default: test)")
    parser.add_argument("--kinds", default="puzzle,exercise", help="puzzle, exercise or both (comma-separated)")
    parser.add_argument("--tasks", type=int, default=10, help="tasks per kind (those with most solutions)")
    parser.add_argument("--copies", type=int, default=5, help="planted copies per level per task")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3, help="tessil compare's worker threads")
    parser.add_argument("--exercise-stub", action="store_true", help="give exercises the most common stub as --base")
    parser.add_argument("--plant-starter", help="a starter file put at the top of every submission and given as --base")
    parser.add_argument("--no-peer", action="store_true", help="leave the peer tool out")
    parser.add_argument("--library-files", type=int, default=10000, help="unrelated library files (0: none)")
    parser.add_argument(
        "--library-root", action="append", default=[], help="where to sample them (repeatable; default: the system's)"
    )
    parser.add_argument("--no-planted", action="store_true", help="leave out the 150-submission folder")
    parser.add_argument("--json", action="store_true", help="the results as JSON instead of Markdown")
    args = parser.parse_args(argv)
    kinds = [k.strip() for k in args.kinds.split(",") if k.strip()]
    if not set(kinds) <= set(same_task.KINDS):
        parser.error(f"--kinds takes {', '.join(same_task.KINDS)}")
    if not Path(args.tessil).is_file():
        parser.error(f"no tessil at {args.tessil} (build it, or give --tessil)")
    try:
        kept, _ = same_task.load(args.corpus)
        figure = compare_document.probe_figure(args.tessil)
        peer = None if args.no_peer else compare_bench.install_peer(Path(args.work))
        result = {"tessil": args.tessil, "split": args.split, "seed": args.seed, "copies": args.copies}
        result["figure"] = figure
        result["kinds"] = [evaluate_kind(args, kind, kept, peer, figure) for kind in kinds]
        if args.library_files:
            progress(f"{args.library_files} library files")
            result["library"] = library_result(args, figure)
        if not args.no_planted:
            progress("150-submission folder")
            result["planted"] = planted_result(args, kept, peer, figure)
    except (OSError, ValueError, compare_document.DocumentError) as error:
        sys.exit(f"evaluate: {error}")
    print(json.dumps(result, indent=1) if args.json else markdown(result), end="" if not args.json else "\n")


if __name__ == "__main__":
    main()
