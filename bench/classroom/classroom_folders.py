"""Classroom-shaped folders from the same-task corpus: one folder per task,
one submission folder per independent solution, and planted disguised copies
at every level. A manifest says what each submission is."""

import ast
import collections
import dataclasses
import hashlib
import json
import random
import shutil

import disguise

INDEPENDENT, COPY = "independent", "copy"


@dataclasses.dataclass(frozen=True)
class Submission:
    name: str
    role: str
    level: str | None = None
    source: str | None = None  # the submission a copy was made from
    own: str | None = None  # the copier's own solution a partial copy holds half of

    def origins(self):
        if self.role == INDEPENDENT:
            return {self.name}
        return {self.source} | ({self.own} if self.own else set())


@dataclasses.dataclass
class Classroom:
    task: str
    kind: str
    folder: object
    submissions: list
    base: list  # starter files given with --base

    def label(self, first, second):
        """('positive', level), ('ignored', None) or ('negative', None) for a pair of submission names."""
        x, y = self.by_name[first], self.by_name[second]
        for copy, other in ((x, y), (y, x)):
            if copy.role == COPY and other.role == INDEPENDENT and copy.source == other.name:
                return "positive", copy.level
        if x.origins() & y.origins():
            return "ignored", None
        return "negative", None

    @property
    def by_name(self):
        return {s.name: s for s in self.submissions}


def file_name(task, kind):
    if kind == "exercise":
        return task.removeprefix("exercism-").replace("-", "_") + ".py"
    return "solution.py"


def submission_name(task, key):
    return "student-" + hashlib.sha256(f"{task}:{key}".encode()).hexdigest()[:10]


def top_level_definitions(text):
    try:
        body = ast.parse(text).body
    except SyntaxError:
        return []
    return [n for n in body if isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef))]


def forced_names(texts):
    """Top-level names that at least half of a task's solutions define: a stub's names."""
    counts = collections.Counter(name for t in texts for name in {n.name for n in top_level_definitions(t)})
    return frozenset(name for name, n in counts.items() if n * 2 >= len(texts))


def _stub_of(node):
    """A definition with its bodies cut to the docstring and `pass`."""
    node = ast.parse(ast.unparse(node)).body[0]
    for child in ast.walk(node):
        if isinstance(child, (ast.FunctionDef, ast.AsyncFunctionDef)):
            docstring = ast.get_docstring(child, clean=False)
            child.body = ([ast.Expr(ast.Constant(docstring))] if docstring else []) + [ast.Pass()]
    if isinstance(node, ast.ClassDef):
        node.body = [s for s in node.body if isinstance(s, (ast.FunctionDef, ast.AsyncFunctionDef))] or [ast.Pass()]
    return ast.unparse(node)


def stub(texts, names):
    """The most common stub structure: for each forced name, its most common signature."""
    variants = collections.defaultdict(collections.Counter)
    first_seen = {}
    for text in texts:
        for position, node in enumerate(top_level_definitions(text)):
            if node.name in names:
                variants[node.name][_stub_of(node)] += 1
                first_seen.setdefault(node.name, (position, len(first_seen)))
    order = sorted(variants, key=lambda n: first_seen[n])
    return "\n\n\n".join(variants[n].most_common(1)[0][0] for n in order) + "\n"


def build(task, kind, solutions, folder, *, copies_per_level, seed, exercise_stub=False, planted_starter=None):
    """The folder of one task: its solutions and `copies_per_level` planted copies per level."""
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    texts = [s.text for s in solutions]
    forced = forced_names(texts) if kind == "exercise" else frozenset()
    name = file_name(task, kind)
    base = []
    if planted_starter is not None:
        base.append(planted_starter)
    if exercise_stub and kind == "exercise" and forced:
        path = folder.parent / f"{folder.name}.stub.py"
        path.write_text(stub(texts, forced), encoding="utf-8")
        base.append(path)
    starter = planted_starter.read_text(encoding="utf-8") if planted_starter is not None else ""

    submissions, by_source = [], {}
    for solution in solutions:
        entry = Submission(submission_name(task, f"author:{solution.author}"), INDEPENDENT)
        submissions.append(entry)
        by_source[entry.name] = solution.text
    independents = list(submissions)
    for level in disguise.LEVELS:
        for i in range(copies_per_level):
            rng = random.Random(f"classroom:{seed}:{task}:{level}:{i}")
            source = rng.choice(independents)
            own = rng.choice([s for s in independents if s is not source]) if level == disguise.PARTIAL else None
            text = disguise.disguise(
                by_source[source.name],
                level,
                rng,
                own=by_source[own.name] if own else None,
                forced_names=forced,
            )
            entry = Submission(
                submission_name(task, f"copy:{level}:{i}"), COPY, level, source.name, own.name if own else None
            )
            submissions.append(entry)
            by_source[entry.name] = text
    for entry in submissions:
        (folder / entry.name).mkdir()
        (folder / entry.name / name).write_text(starter + by_source[entry.name], encoding="utf-8")
    manifest = {"task": task, "kind": kind, "forced_names": sorted(forced), "submissions": []}
    manifest["submissions"] = [dataclasses.asdict(s) for s in submissions]
    (folder.parent / f"{folder.name}.manifest.json").write_text(json.dumps(manifest, indent=1), encoding="utf-8")
    return Classroom(task, kind, folder, submissions, base)


def choose_tasks(solutions_by_task, count):
    """The `count` tasks with most solutions (ties by task id): classes of the usual size."""
    ordered = sorted(solutions_by_task, key=lambda t: (-len(solutions_by_task[t]), t))
    return ordered[:count]
