"""`tessil compare` run on a folder and its JSON document read defensively:
the figure it ranks pairs by (`similarity`, or `score` in documents before
it), its threshold, and that figure for every pair of submissions."""

import json
import subprocess

# The figures a compare document may rank by, newest first.
RANKING_FIGURES = ("similarity", "score")
# The option that lists every pair down to a floor, per ranking figure.
FLOOR_OPTIONS = {"similarity": "--min-similarity", "score": "--min-score"}


class DocumentError(Exception):
    """The document lacks what the benchmark needs: fail loudly."""


def field(mapping, name, where):
    if not isinstance(mapping, dict) or name not in mapping:
        raise DocumentError(f"the compare document has no '{name}' in {where}")
    return mapping[name]


def ranking_figure(document):
    """The figure the document's pairs are ranked by."""
    pairs = field(document, "pairs", "its top level")
    options = field(document, "options", "its top level")
    for name in RANKING_FIGURES:
        if (pairs and name in pairs[0]) or (not pairs and f"min_{name}" in options):
            return name
    raise DocumentError(f"the compare document ranks by none of {', '.join(RANKING_FIGURES)}")


def run(tessil, paths, *, jobs, extra=(), list_every_pair=True, figure=None):
    """The document of `tessil compare PATHS --format json` (every pair listed
    when `list_every_pair`, which needs the ranking figure: asked once)."""
    command = [str(tessil), "compare", *map(str, paths), "--format", "json", "--quiet", "--jobs", str(jobs)]
    command += list(extra)
    if list_every_pair:
        figure = figure or probe_figure(tessil)
        command += ["--top", "100000000", FLOOR_OPTIONS[figure], "0"]
    done = subprocess.run(command, capture_output=True)
    if done.returncode != 0:
        raise DocumentError(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    try:
        document = json.loads(done.stdout)
    except json.JSONDecodeError as error:
        raise DocumentError(f"tessil compare wrote no JSON document: {error}") from None
    if document.get("kind") != "tessil-compare":
        raise DocumentError("the output is not a tessil-compare document")
    return document


def probe_figure(tessil):
    """The ranking figure of this build, from its help text."""
    done = subprocess.run([str(tessil), "compare", "--help"], capture_output=True, text=True)
    text = done.stdout + done.stderr
    for name in RANKING_FIGURES:
        if FLOOR_OPTIONS[name] in text:
            return name
    raise DocumentError("tessil compare --help names no option to list pairs down to a floor")


def threshold(document):
    return float(field(field(document, "summary", "its top level"), "threshold", "summary"))


def total_pairs(summary):
    for name in ("pairs", "pairs_scored"):
        if name in summary:
            return int(summary[name])
    raise DocumentError("the compare document's summary counts no pairs ('pairs' or 'pairs_scored')")


def pair_figures(document):
    """(figure name, {frozenset of the two submissions: figure}); pairs the
    document leaves out are 0, which it must say it may do: with a
    `pairs_sharing_code` count that the listing covers, else by listing all."""
    figure = ranking_figure(document)
    summary = field(document, "summary", "its top level")
    pairs = field(document, "pairs", "its top level")
    figures = {}
    previous = None
    for pair in pairs:
        a, b = field(pair, "a", "a pair"), field(pair, "b", "a pair")
        value = float(field(pair, figure, "a pair"))
        if previous is not None and value > previous + 1e-12:
            raise DocumentError(f"the pairs are not ranked by '{figure}'")
        previous = value
        figures[frozenset((a, b))] = value
    if "pairs_sharing_code" in summary:
        if len(pairs) < int(summary["pairs_sharing_code"]):
            raise DocumentError("the listing leaves out pairs that share code")
    elif len(pairs) < total_pairs(summary):
        raise DocumentError("the listing leaves out pairs")
    return figure, figures


def at_or_above_threshold(document):
    summary = field(document, "summary", "its top level")
    return int(field(summary, "pairs_at_or_above_threshold", "summary")), total_pairs(summary)
