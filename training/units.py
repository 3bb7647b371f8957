"""Cuts Python files into the units a user compares: whole files and functions.

A unit keeps two renderings: `raw`, the text as written (a function's lines,
decorators included, dedented), and `unparsed`, `ast.unparse` of its tree.
Both sides of a pair are always rendered the same way, so a model cannot
tell a pair by its formatting.
"""
import ast
import keyword
import re
import textwrap

MAX_SOURCE_BYTES = 65536  # the engine's source limit
MAX_FILE_BYTES = 1 << 20
MIN_FUNCTION_TOKENS = 10
_TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.]*|'[^'\n]*'|\"[^\"\n]*\"|\S")


def approx_tokens(text):
    """A cheap token count for length matching (the engine counts exactly later)."""
    return len(_TOKEN.findall(text))


def coarse_keys(text):
    """Approximate canonical keys: identifiers, numbers and strings collapse to one key each."""
    keys = []
    for token in _TOKEN.findall(text):
        if token[0].isalpha() or token[0] == "_":
            keys.append(token if keyword.iskeyword(token) else "IDENT")
        elif token[0].isdigit():
            keys.append("NUMBER")
        elif token[0] in "'\"":
            keys.append("STRING")
        else:
            keys.append(token)
    return keys


def near_copy(text_a, text_b, n=5, limit=0.5):
    """True when the two texts share at least `limit` of their coarse n-grams (Jaccard):
    a pair that close is a copy whatever its origin, so it makes no negative."""
    grams_a, grams_b = (
        {tuple(k[i : i + n]) for i in range(len(k) - n + 1)} for k in (coarse_keys(text_a), coarse_keys(text_b))
    )
    union = grams_a | grams_b
    return bool(union) and len(grams_a & grams_b) / len(union) >= limit


def read_module(path):
    """(source text, tree) of a file, or None when it is not Python 3 in UTF-8."""
    try:
        with open(path, "rb") as src:
            data = src.read(MAX_FILE_BYTES + 1)
        if len(data) > MAX_FILE_BYTES:
            return None
        text = data.decode("utf-8")
        return text, ast.parse(text)
    except (SyntaxError, ValueError, UnicodeDecodeError, RecursionError, MemoryError):
        return None


def fits(text):
    try:
        return 0 < len(text.encode("utf-8")) <= MAX_SOURCE_BYTES
    except UnicodeEncodeError:  # lone surrogates in a string literal
        return False


def function_nodes(body, prefix=""):
    """(qualified name, node) of every function and method, outermost first."""
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            yield prefix + node.name, node
        elif isinstance(node, ast.ClassDef):
            yield from function_nodes(node.body, prefix + node.name + ".")


def raw_segment(lines, node):
    first = min([d.lineno for d in node.decorator_list] + [node.lineno]) - 1
    return textwrap.dedent("".join(lines[first : node.end_lineno])).rstrip() + "\n"


def safe_unparse(node):
    try:
        return ast.unparse(node) + "\n"
    except (ValueError, RecursionError):
        return None


def file_units(path):
    """The file itself and its functions as dicts: level, name, raw, unparsed, tokens."""
    module = read_module(path)
    if module is None:
        return []
    text, tree = module
    units = []
    unparsed = safe_unparse(tree)
    if unparsed is not None and fits(unparsed) and fits(text):
        units.append(
            {"level": "file", "name": "", "raw": text, "unparsed": unparsed, "tokens": approx_tokens(unparsed)}
        )
    lines = text.splitlines(keepends=True)
    for name, node in function_nodes(tree.body):
        unparsed = safe_unparse(node)
        if unparsed is None or not fits(unparsed):
            continue
        tokens = approx_tokens(unparsed)
        raw = raw_segment(lines, node)
        if tokens >= MIN_FUNCTION_TOKENS and fits(raw):
            units.append({"level": "function", "name": name, "raw": raw, "unparsed": unparsed, "tokens": tokens})
    return units
