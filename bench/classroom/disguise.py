"""Disguised copies of a Python source, as a student hides a copy: the one
generator that the classroom benchmark and the model's training both use.

Levels are cumulative, in the order of LEVELS: a `dead_code` copy is also
laid out anew, renamed, reordered and rewritten. `partial` measures another
thing, a copy of only half a file: its copied half is renamed and laid out
anew, as at `rename`.
- layout: comments removed, reworded or added; blank lines; spacing; quotes.
- rename: identifiers the student defines get other names, consistently;
  builtins, imported names, attributes, methods and class attributes, names
  passed as keywords and the names the task forces are kept.
- reorder: runs of top-level functions and classes, adjacent imports and
  adjacent independent assignments change order where meaning allows.
- control_flow: range loops <-> while loops, if/else swapped under the negated
  condition, comprehensions <-> append loops, augmented assignments <->
  plain ones, conditional expressions swapped.
- dead_code: 10-30 % more lines of plausible code that is never used.
- partial: half of the copier's own solution (`own`) and half of a renamed copy.

Pure standard library and deterministic for the `random.Random` given. Every
output parses; a step that cannot apply to a source is skipped for it.
"""

import ast
import builtins
import io
import keyword
import random
import re
import tokenize

LAYOUT, RENAME, REORDER, CONTROL_FLOW, DEAD_CODE, PARTIAL = LEVELS = (
    "layout",
    "rename",
    "reorder",
    "control_flow",
    "dead_code",
    "partial",
)

BUILTIN_NAMES = frozenset(dir(builtins))
CONVENTIONAL_NAMES = frozenset({"self", "cls", "_"})

NOUNS = (
    "value item total count data result current index node line entry number grid word temp acc buffer "
    "record key pair step size limit row col seen queue stack chunk piece part amount score target state "
    "values items lines rows parts numbers words pairs steps entries records scores states positions"
).split()
VERBS = "compute get find make solve process handle build parse check count collect read walk update apply".split()
SHORT_NAMES = "k n m p q t u v w z a b c d e f g h r s ii jj kk".split()
COMMENT_PHRASES = (
    "helper",
    "main logic",
    "read the input",
    "compute the answer",
    "loop over everything",
    "check this case",
    "update the state",
    "keep track of it",
    "edge case",
    "return the result",
    "build the structure",
    "TODO: tidy up",
    "works for the example",
    "first part",
    "second part",
    "simple approach",
)


def disguise(source, level, rng, *, own=None, forced_names=frozenset()):
    """A disguised copy of `source` at `level` (cumulative, see LEVELS).

    `rng` is a random.Random; `own` is the copier's own solution of the same
    task, needed by `partial`; `forced_names` are never renamed. Raises
    ValueError for an unknown level, a source that does not parse, or a
    `partial` copy without `own`.
    """
    if level not in LEVELS:
        raise ValueError(f"unknown disguise level {level!r}; levels: {', '.join(LEVELS)}")
    depth = LEVELS.index(level)
    tree = _parse(source, "source")
    if level == PARTIAL:
        if own is None:
            raise ValueError("a partial copy needs the copier's own solution (own=...)")
        own_tree = _parse(own, "own solution")
    if depth == 0:
        return relayout(source, rng)
    forced = frozenset(forced_names)
    taken = identifiers(tree) | (identifiers(own_tree) if level == PARTIAL else set())
    text = renamed_source(source, tree, rng, forced, taken)
    if level == PARTIAL:
        text = _checked_text(lambda: half_and_half(own, text, rng), text)
    elif depth >= LEVELS.index(REORDER):
        steps = [lambda t: reorder(t, rng)]
        if depth >= LEVELS.index(CONTROL_FLOW):
            steps.append(lambda t: rewrite_control_flow(t, rng))
        if depth >= LEVELS.index(DEAD_CODE):
            steps.append(lambda t: insert_dead_code(t, rng, taken))
        tree = ast.parse(text)
        for step in steps:
            tree = _checked(step, tree)
        text = unparse(tree)
    return relayout(text, rng)


class _Unparser(getattr(ast, "_Unparser", object)):
    """ast's unparser, without the second pair of parentheses it puts around
    a generator that is a call's only argument: f(x for x in y)."""

    def visit_Call(self, node):
        if len(node.args) == 1 and not node.keywords and isinstance(node.args[0], ast.GeneratorExp):
            self.set_precedence(ast._Precedence.ATOM, node.func)
            self.traverse(node.func)
            self.traverse(node.args[0])
            return
        super().visit_Call(node)


def unparse(tree):
    if _Unparser.__bases__ == (object,):
        return ast.unparse(tree)
    return _Unparser().visit(tree)


def _parse(text, what):
    try:
        return ast.parse(text)
    except (SyntaxError, ValueError) as error:
        raise ValueError(f"the {what} does not parse: {error}") from None


def _checked(step, tree):
    """`step` applied to a copy of `tree`, or `tree` when the result is unusable."""
    before = ast.unparse(tree)
    try:
        result = step(ast.parse(before))
        ast.fix_missing_locations(result)
        ast.parse(ast.unparse(result))
        return result
    except (SyntaxError, ValueError, TypeError, AttributeError, RecursionError):
        return ast.parse(before)


def _checked_text(make, fallback):
    try:
        text = make()
        ast.parse(text)
        return text
    except (SyntaxError, ValueError, RecursionError):
        return fallback


def identifiers(tree):
    """Every name, attribute, argument and keyword that occurs in `tree`."""
    found = set()
    for node in ast.walk(tree):
        for field in ("id", "attr", "arg", "name", "asname", "rest"):
            value = getattr(node, field, None)
            if isinstance(value, str):
                found.add(value)
        if isinstance(node, ast.alias):
            found.update(node.name.split("."))
        if isinstance(node, (ast.Global, ast.Nonlocal)):
            found.update(node.names)
    return found


# --- layout ------------------------------------------------------------------

SPACED_OPERATORS = frozenset("= + - * / // % == != < > <= >= += -= *= /= , :".split())


def relayout(source, rng):
    """Comments, blank lines, spacing and quotes changed; the code is kept."""
    text = _checked_text(lambda: _retoken(source, rng), source)
    text = _checked_text(lambda: _relines(text, rng), text)
    if text == source:
        text = _checked_text(lambda: _relines(text, rng, comment_share=1.0), text)
    return text


def _tokens(text):
    return list(tokenize.generate_tokens(io.StringIO(text).readline))


def _offsets(text):
    starts, total = [0], 0
    for line in text.splitlines(keepends=True):
        total += len(line)
        starts.append(total)
    return starts


def _retoken(text, rng):
    """Comments removed or reworded, spaces around operators, string quotes."""
    starts = _offsets(text)
    tokens = _tokens(text)
    out, position = [], 0
    spacing = rng.choice((0, 1, 1, 2))  # the copier's taste: tight, usual or loose
    previous = None
    for token in tokens:
        begin = starts[token.start[0] - 1] + token.start[1]
        end = starts[token.end[0] - 1] + token.end[1]
        gap = text[position:begin]
        if previous is not None and token.start[0] == previous.end[0] and gap.strip() == "":
            gap = _respace(previous, token, gap, spacing, rng)
        out.append(gap)
        out.append(_retext(token, rng))
        position = end
        previous = token
    out.append(text[position:])
    return "".join(out)


def _respace(previous, token, gap, spacing, rng):
    wordlike = (tokenize.NAME, tokenize.NUMBER, tokenize.STRING)
    if previous.type in wordlike and token.type in wordlike:
        return gap or " "
    if keyword.iskeyword(previous.string) or keyword.iskeyword(token.string):
        return gap
    operator = {previous.string, token.string} & SPACED_OPERATORS
    if not operator or "." in (previous.string, token.string) or rng.random() < 0.5:
        return gap
    if token.string in ",:" and gap == "":
        return gap
    if previous.string in "([{" or token.string in ")]}":
        return gap
    if previous.type == tokenize.OP and previous.string in ("-", "+", "*", "**", "~"):
        return gap  # a unary sign keeps its operand as written
    return " " * spacing if spacing != 2 else " " * rng.choice((0, 1, 2))


def _retext(token, rng):
    if token.type == tokenize.COMMENT:
        roll = rng.random()
        if roll < 0.4:
            return ""
        if roll < 0.8:
            return "# " + rng.choice(COMMENT_PHRASES)
        return token.string
    if token.type == tokenize.STRING:
        return _requote(token.string, rng)
    return token.string


def _requote(literal, rng):
    prefix_end = 0
    while prefix_end < len(literal) and literal[prefix_end] not in "'\"":
        prefix_end += 1
    prefix, body = literal[:prefix_end], literal[prefix_end:]
    if len(body) < 2 or body[:3] in ('"""', "'''") or rng.random() < 0.5:
        return literal
    inner = body[1:-1]
    if any(c in inner for c in "'\"\\{}"):
        return literal
    quote = '"' if body[0] == "'" else "'"
    return prefix + quote + inner + quote


def _logical_line_starts(text):
    """Rows where a logical line starts (a comment or blank line fits above)."""
    rows, at_start = set(), True
    for token in _tokens(text):
        if token.type in (tokenize.NEWLINE, tokenize.ENCODING):
            at_start = True
        elif token.type in (tokenize.NL, tokenize.COMMENT, tokenize.INDENT, tokenize.DEDENT):
            continue
        elif at_start:
            rows.add(token.start[0])
            at_start = False
    return rows


def _blank_rows(text):
    """Rows that hold nothing but white space outside any string."""
    rows = set()
    for token in _tokens(text):
        if token.type == tokenize.NL and token.line.strip() == "":
            rows.add(token.start[0])
    return rows


def _string_rows(text):
    """Rows that end inside a string spanning lines: their white space is data."""
    rows = set()
    for token in _tokens(text):
        if token.type == tokenize.STRING and token.end[0] > token.start[0]:
            rows.update(range(token.start[0], token.end[0]))
    return rows


def _relines(text, rng, comment_share=0.1):
    """Blank lines dropped or added, comment lines added above statements."""
    starts = _logical_line_starts(text)
    blanks = _blank_rows(text)
    in_strings = _string_rows(text)
    out = []
    for row, line in enumerate(text.splitlines(keepends=True), 1):
        if row in blanks:
            if rng.random() < 0.5:
                out.append("\n")
            continue
        if row in starts:
            indent = line[: len(line) - len(line.lstrip())]
            top_definition = not indent and line.startswith(("def ", "class ", "async def ", "@"))
            after_blank = bool(out) and out[-1] == "\n"
            if rng.random() < (0.85 if top_definition and not after_blank else 0.08):
                out.append("\n" * (rng.choice((1, 2, 2)) if top_definition else 1))
            if rng.random() < comment_share:
                out.append(f"{indent}# {rng.choice(COMMENT_PHRASES)}\n")
                comment_share = min(comment_share, 0.1)
        if row in in_strings:
            out.append(line)
        else:
            out.append(line.rstrip() + "\n" if line.endswith("\n") else line.rstrip())
    return "".join(out)


# --- rename ------------------------------------------------------------------


def defined_names(tree):
    """Names the source itself binds, which a copier can rename."""
    kept, defined = set(), set()

    def visit(node, in_class):
        if isinstance(node, ast.ClassDef):
            (kept if in_class else defined).add(node.name)
            for child in node.decorator_list + node.bases + node.keywords:
                visit(child, in_class)
            for statement in node.body:
                visit(statement, True)
            return
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            (kept if in_class else defined).add(node.name)
            for child in ast.iter_child_nodes(node):
                visit(child, False)
            return
        if isinstance(node, ast.Lambda):
            for child in ast.iter_child_nodes(node):
                visit(child, False)
            return
        if isinstance(node, ast.Name) and isinstance(node.ctx, (ast.Store, ast.Del)):
            (kept if in_class else defined).add(node.id)
        elif isinstance(node, ast.arg):
            defined.add(node.arg)
        elif isinstance(node, (ast.Import, ast.ImportFrom)):
            for alias in node.names:
                kept.add((alias.asname or alias.name).split(".")[0])
        elif isinstance(node, ast.ExceptHandler) and node.name:
            defined.add(node.name)
        elif isinstance(node, (ast.MatchAs, ast.MatchStar)) and node.name:
            defined.add(node.name)
        elif isinstance(node, ast.MatchMapping) and node.rest:
            defined.add(node.rest)
        elif isinstance(node, ast.keyword) and node.arg:
            kept.add(node.arg)
        for child in ast.iter_child_nodes(node):
            visit(child, in_class)

    visit(tree, False)
    return defined - kept


def renamable(tree, forced):
    return sorted(
        name
        for name in defined_names(tree)
        if name not in BUILTIN_NAMES
        and name not in CONVENTIONAL_NAMES
        and not keyword.issoftkeyword(name)
        and name not in forced
        and not (name.startswith("__") and name.endswith("__"))
    )


def rename_map(names, kinds, rng, taken):
    """A fresh, distinct name for each of `names` (kinds: function/class/other)."""
    used = set(taken) | set(BUILTIN_NAMES) | set(keyword.kwlist) | set(keyword.softkwlist)
    mapping = {}
    for name in names:
        for attempt in range(200):
            candidate = _invent(name, kinds.get(name, "other"), rng, attempt)
            if candidate not in used and candidate.isidentifier() and not keyword.iskeyword(candidate):
                break
        else:
            continue
        used.add(candidate)
        mapping[name] = candidate
    return mapping


def _invent(name, kind, rng, attempt):
    suffix = str(attempt // 20 + 1) if attempt >= 20 else ""
    if kind == "class":
        return "".join(w.capitalize() for w in rng.sample(NOUNS, 2)) + suffix
    if kind == "function":
        return f"{rng.choice(VERBS)}_{rng.choice(NOUNS)}{suffix}"
    if len(name.strip("_")) <= 2 and attempt < 20:
        return rng.choice(SHORT_NAMES)
    words = rng.sample(NOUNS, rng.choice((1, 1, 2)))
    return "_".join(words) + suffix


class _Renamer(ast.NodeTransformer):
    def __init__(self, mapping):
        self.mapping = mapping
        self.class_depth = 0

    def _new(self, name):
        return self.mapping.get(name, name)

    def visit_Name(self, node):
        node.id = self._new(node.id)
        return node

    def visit_arg(self, node):
        node.arg = self._new(node.arg)
        self.generic_visit(node)
        return node

    def visit_FunctionDef(self, node):
        if not self.class_depth:
            node.name = self._new(node.name)
        depth, self.class_depth = self.class_depth, 0
        self.generic_visit(node)
        self.class_depth = depth
        return node

    visit_AsyncFunctionDef = visit_FunctionDef

    def visit_ClassDef(self, node):
        if not self.class_depth:
            node.name = self._new(node.name)
        for field in ("decorator_list", "bases", "keywords"):
            setattr(node, field, [self.visit(child) for child in getattr(node, field)])
        self.class_depth += 1
        node.body = [self.visit(statement) for statement in node.body]
        self.class_depth -= 1
        return node

    def visit_Lambda(self, node):
        depth, self.class_depth = self.class_depth, 0
        self.generic_visit(node)
        self.class_depth = depth
        return node

    def visit_Global(self, node):
        node.names = [self._new(n) for n in node.names]
        return node

    visit_Nonlocal = visit_Global

    def visit_ExceptHandler(self, node):
        if node.name:
            node.name = self._new(node.name)
        self.generic_visit(node)
        return node

    def visit_MatchAs(self, node):
        if node.name:
            node.name = self._new(node.name)
        self.generic_visit(node)
        return node

    visit_MatchStar = visit_MatchAs

    def visit_MatchMapping(self, node):
        if node.rest:
            node.rest = self._new(node.rest)
        self.generic_visit(node)
        return node


def name_kinds(tree):
    kinds = {}
    for node in ast.walk(tree):
        if isinstance(node, ast.ClassDef):
            kinds.setdefault(node.name, "class")
        elif isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            kinds.setdefault(node.name, "function")
    return kinds


def renamed_source(source, tree, rng, forced, taken):
    """`source` with the identifiers the student defines renamed consistently.

    Names are global to the file, as a find-and-replace would do it: class
    bodies keep their attribute and method names, since they are reached as
    attributes. A name bound in a class body and elsewhere is kept everywhere.
    The renaming is made on the tokens, so the layout stays; where that does
    not give the tree the renaming should, the renamed tree is written out.
    """
    mapping = rename_map(renamable(tree, forced), name_kinds(tree), rng, taken)
    taken.update(mapping.values())
    expected = _Renamer(mapping).visit(ast.parse(source))
    try:
        text = rename_tokens(source, mapping)
        if ast.dump(ast.parse(text)) == ast.dump(expected):
            return text
    except (SyntaxError, ValueError, tokenize.TokenError):
        pass
    return unparse(expected)


IDENTIFIER = re.compile(r"[^\W\d]\w*")


def rename_tokens(text, mapping):
    """Every name token in `mapping` renamed, but attributes and imports."""
    starts = _offsets(text)
    out, position = [], 0
    previous, in_import, line_start = None, False, True
    for token in _tokens(text):
        begin = starts[token.start[0] - 1] + token.start[1]
        end = starts[token.end[0] - 1] + token.end[1]
        out.append(text[position:begin])
        word = token.string
        if token.type == tokenize.NAME:
            if line_start:
                in_import = word in ("import", "from")
            attribute = previous is not None and previous.type == tokenize.OP and previous.string == "."
            if word in mapping and not attribute and not in_import:
                word = mapping[word]
        elif token.type == tokenize.STRING:
            word = _rename_in_fstring(word, mapping)
        out.append(word)
        position = end
        if token.type == tokenize.NEWLINE:
            line_start, in_import = True, False
        elif token.type not in (tokenize.NL, tokenize.COMMENT, tokenize.INDENT, tokenize.DEDENT):
            line_start = False
            previous = token
    out.append(text[position:])
    return "".join(out)


def _rename_in_fstring(literal, mapping):
    """The names of an f-string's replacement fields renamed (not its text or the format after a colon)."""
    prefix_end = 0
    while prefix_end < len(literal) and literal[prefix_end] not in "'\"":
        prefix_end += 1
    if "f" not in literal[:prefix_end].lower():
        return literal
    quote = 3 if literal[prefix_end : prefix_end + 3] in ('"""', "'''") else 1
    body = literal[prefix_end + quote : len(literal) - quote]
    out, i, modes, nesting = [], 0, ["text"], [0]
    while i < len(body):
        c, mode = body[i], modes[-1]
        if mode == "text" and body[i : i + 2] in ("{{", "}}"):
            out.append(body[i : i + 2])
            i += 2
            continue
        if mode in ("text", "format"):
            if c == "{":
                modes.append("expr")
                nesting.append(0)
            elif c == "}" and mode == "format":
                modes.pop()
                nesting.pop()
            out.append(c)
            i += 1
            continue
        if c in "'\"":
            close = body.index(c, i + 1)
            out.append(body[i : close + 1])
            i = close + 1
            continue
        if c in "([{":
            nesting[-1] += 1
        elif c in ")]}":
            if nesting[-1] == 0:  # the field's closing brace
                modes.pop()
                nesting.pop()
            else:
                nesting[-1] -= 1
        elif c == "!" and nesting[-1] == 0 and body[i + 1 : i + 2] in ("r", "s", "a"):
            if body[i + 2 : i + 3] in (":", "}"):
                out.append(body[i : i + 2])
                i += 2
                continue
        elif c == ":" and nesting[-1] == 0:
            modes[-1] = "format"
        match = IDENTIFIER.match(body, i)
        if match:
            written = "".join(out)
            attribute = written.rstrip()[-1:] == "."
            inside_number = written[-1:].isalnum() or written[-1:] == "_"
            name = match.group()
            if name in mapping and not attribute and not inside_number:
                name = mapping[name]
            out.append(name)
            i = match.end()
            continue
        out.append(c)
        i += 1
    return literal[: prefix_end + quote] + "".join(out) + literal[len(literal) - quote :]


# --- reorder -----------------------------------------------------------------


def loaded_names(nodes):
    names = set()
    for node in nodes:
        for child in ast.walk(node):
            if isinstance(child, ast.Name):
                names.add(child.id)
    return names


def stored_names(node):
    names = set()
    for child in ast.walk(node):
        if isinstance(child, ast.Name) and isinstance(child.ctx, (ast.Store, ast.Del)):
            names.add(child.id)
        elif isinstance(child, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            names.add(child.name)
        elif isinstance(child, ast.alias):
            names.add((child.asname or child.name).split(".")[0])
    return names


def definition_time_names(node):
    """Names a def or class statement reads when it runs (not its bodies)."""
    if isinstance(node, ast.ClassDef):
        parts = node.decorator_list + node.bases + node.keywords
        for statement in node.body:
            if isinstance(statement, (ast.FunctionDef, ast.AsyncFunctionDef)):
                parts += statement.decorator_list + statement.args.defaults
                parts += [d for d in statement.args.kw_defaults if d is not None]
            else:
                parts.append(statement)
        return loaded_names(parts)
    arguments = node.args
    parts = node.decorator_list + arguments.defaults + [d for d in arguments.kw_defaults if d is not None]
    annotations = [a.annotation for a in arguments.args + arguments.kwonlyargs + arguments.posonlyargs if a.annotation]
    if node.returns:
        annotations.append(node.returns)
    return loaded_names(parts + annotations)


def random_topological_order(items, must_follow, rng):
    """A random order of range(len(items)) where i comes after every must_follow[i]."""
    placed, order = set(), []
    while len(order) < len(items):
        ready = [i for i in range(len(items)) if i not in placed and must_follow[i] <= placed]
        choice = rng.choice(ready)
        placed.add(choice)
        order.append(choice)
    return order


def _shuffle_definitions(run, rng):
    """A run of definitions in another order; a pair where one reads the
    other's name when it runs, or both bind one name, keeps its order."""
    names = [node.name for node in run]
    needs = [definition_time_names(node) for node in run]
    must_follow = [
        {j for j in range(i) if names[j] in needs[i] or names[i] in needs[j] or names[j] == names[i]}
        for i in range(len(run))
    ]
    order = random_topological_order(run, must_follow, rng)
    if order == list(range(len(run))):
        for k in range(len(run) - 1):
            if k not in must_follow[k + 1]:
                order[k], order[k + 1] = k + 1, k
                break
    return [run[i] for i in order]


def _is_definition(node):
    return isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef))


PURE_CALLS = frozenset("int float str bool len list dict set tuple range sorted min max abs sum frozenset".split())


def _is_plain_assignment(node):
    if not isinstance(node, (ast.Assign, ast.AnnAssign)):
        return False
    targets = node.targets if isinstance(node, ast.Assign) else [node.target]
    if node.value is None or not all(isinstance(t, (ast.Name, ast.Tuple)) for t in targets):
        return False
    for child in ast.walk(node.value):
        if isinstance(child, ast.Call) and not (isinstance(child.func, ast.Name) and child.func.id in PURE_CALLS):
            return False
        if isinstance(child, (ast.Await, ast.Yield, ast.YieldFrom, ast.NamedExpr, ast.Lambda)):
            return False
    return True


def _is_import(node):
    return isinstance(node, ast.Import) or (isinstance(node, ast.ImportFrom) and node.module != "__future__")


def _independent(first, second):
    if _is_import(first) and _is_import(second):
        return not (stored_names(first) & stored_names(second))
    if not (_is_plain_assignment(first) and _is_plain_assignment(second)):
        return False
    written_a, written_b = stored_names(first), stored_names(second)
    read_a, read_b = loaded_names([first.value]), loaded_names([second.value])
    return not (written_a & (written_b | read_b) or written_b & read_a)


def _swap_independent(body, rng):
    for i in range(len(body) - 1):
        if _independent(body[i], body[i + 1]) and rng.random() < 0.6:
            body[i], body[i + 1] = body[i + 1], body[i]


def _reorder_body(body, rng, top_level):
    if top_level:
        result, run = [], []
        for node in body + [None]:
            if node is not None and _is_definition(node):
                run.append(node)
                continue
            result.extend(_shuffle_definitions(run, rng) if len(run) > 1 else run)
            run = []
            if node is not None:
                result.append(node)
        body[:] = result
    _swap_independent(body, rng)


def reorder(tree, rng):
    """Top-level definitions and independent neighbours change order."""
    _reorder_body(tree.body, rng, top_level=True)
    for node in ast.walk(tree):
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            _reorder_body(node.body, rng, top_level=False)
    return tree


# --- control flow --------------------------------------------------------------

INVERSE_COMPARISONS = {
    ast.Eq: ast.NotEq,
    ast.NotEq: ast.Eq,
    ast.In: ast.NotIn,
    ast.NotIn: ast.In,
    ast.Is: ast.IsNot,
    ast.IsNot: ast.Is,
}


def negated(test):
    if isinstance(test, ast.UnaryOp) and isinstance(test.op, ast.Not):
        return test.operand
    if isinstance(test, ast.Compare) and len(test.ops) == 1 and type(test.ops[0]) in INVERSE_COMPARISONS:
        return ast.Compare(test.left, [INVERSE_COMPARISONS[type(test.ops[0])]()], test.comparators)
    return ast.UnaryOp(ast.Not(), test)


def _has_loop_jump(body, kinds=(ast.Continue,)):
    """Whether `body` holds a jump of `kinds` that belongs to its own loop."""

    def walk(node):
        if isinstance(node, kinds):
            return True
        if isinstance(node, (ast.For, ast.AsyncFor, ast.While)):
            return any(walk(child) for child in node.orelse)
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef, ast.Lambda)):
            return False
        return any(walk(child) for child in ast.iter_child_nodes(node))

    return any(walk(statement) for statement in body)


def _names_in(nodes):
    return loaded_names(nodes) | set().union(*(stored_names(n) for n in nodes)) if nodes else set()


def _range_for_to_while(loop, others):
    """for i in range(a, b): body  ->  i = a / while i < b: body; i += 1"""
    call = loop.iter
    if not (
        isinstance(loop.target, ast.Name)
        and isinstance(call, ast.Call)
        and isinstance(call.func, ast.Name)
        and call.func.id == "range"
        and 1 <= len(call.args) <= 2
        and not call.keywords
        and not loop.orelse
        and not _has_loop_jump(loop.body)
    ):
        return None
    index = loop.target.id
    if index in stored_names(ast.Module(loop.body, [])) or index in _names_in(others()):
        return None
    bound_names = loaded_names(call.args)
    if bound_names & stored_names(ast.Module(loop.body, [])):
        return None  # the bound is evaluated once by range, on every turn by while
    start = call.args[0] if len(call.args) == 2 else ast.Constant(0)
    stop = call.args[-1]
    step = ast.AugAssign(ast.Name(index, ast.Store()), ast.Add(), ast.Constant(1))
    test = ast.Compare(ast.Name(index, ast.Load()), [ast.Lt()], [stop])
    return [ast.Assign([ast.Name(index, ast.Store())], start), ast.While(test, loop.body + [step], [])]


def _while_to_range_for(setup, loop, others):
    """i = a / while i < b: body; i += 1  ->  for i in range(a, b): body"""
    if not (
        isinstance(setup, ast.Assign)
        and len(setup.targets) == 1
        and isinstance(setup.targets[0], ast.Name)
        and isinstance(loop, ast.While)
        and not loop.orelse
        and isinstance(loop.test, ast.Compare)
        and len(loop.test.ops) == 1
        and isinstance(loop.test.ops[0], ast.Lt)
        and isinstance(loop.test.left, ast.Name)
        and loop.test.left.id == setup.targets[0].id
        and loop.body
    ):
        return None
    index = setup.targets[0].id
    last = loop.body[-1]
    if not (
        isinstance(last, ast.AugAssign)
        and isinstance(last.target, ast.Name)
        and last.target.id == index
        and isinstance(last.op, ast.Add)
        and isinstance(last.value, ast.Constant)
        and last.value.value == 1
    ):
        return None
    body = loop.body[:-1]
    if not body or _has_loop_jump(body) or index in stored_names(ast.Module(body, [])):
        return None
    if loaded_names(loop.test.comparators) & stored_names(ast.Module(body, [])) or index in _names_in(others()):
        return None
    arguments = [setup.value, loop.test.comparators[0]]
    if isinstance(setup.value, ast.Constant) and setup.value.value == 0:
        arguments = arguments[1:]
    call = ast.Call(ast.Name("range", ast.Load()), arguments, [])
    return [ast.For(ast.Name(index, ast.Store()), call, body, [])]


def _comprehension_to_loop(statement, others):
    """x = [e for v in it if c]  ->  x = [] / for v in it: if c: x.append(e)"""
    if not (
        isinstance(statement, ast.Assign)
        and len(statement.targets) == 1
        and isinstance(statement.targets[0], ast.Name)
        and isinstance(statement.value, (ast.ListComp, ast.SetComp, ast.DictComp))
    ):
        return None
    target = statement.targets[0].id
    comprehension = statement.value
    loop_names = set()
    for generator in comprehension.generators:
        if generator.is_async:
            return None
        loop_names |= stored_names(generator.target)
    if target in loaded_names([comprehension]) or target in loop_names:
        return None
    if any(isinstance(n, (ast.Yield, ast.YieldFrom, ast.Await, ast.NamedExpr)) for n in ast.walk(comprehension)):
        return None
    if loop_names & _names_in(others()):
        return None
    name = ast.Name(target, ast.Load())
    if isinstance(comprehension, ast.ListComp):
        empty = ast.List([], ast.Load())
        inner = ast.Expr(ast.Call(ast.Attribute(name, "append", ast.Load()), [comprehension.elt], []))
    elif isinstance(comprehension, ast.SetComp):
        empty = ast.Call(ast.Name("set", ast.Load()), [], [])
        inner = ast.Expr(ast.Call(ast.Attribute(name, "add", ast.Load()), [comprehension.elt], []))
    else:
        empty = ast.Dict([], [])
        inner = ast.Assign([ast.Subscript(name, comprehension.key, ast.Store())], comprehension.value)
    body = [inner]
    for generator in reversed(comprehension.generators):
        for condition in reversed(generator.ifs):
            body = [ast.If(condition, body, [])]
        body = [ast.For(generator.target, generator.iter, body, [])]
    return [ast.Assign([ast.Name(target, ast.Store())], empty)] + body


def _loop_to_comprehension(setup, loop, others):
    """x = [] / for v in it: [if c:] x.append(e)  ->  x = [e for v in it if c]"""
    if not (
        isinstance(setup, ast.Assign)
        and len(setup.targets) == 1
        and isinstance(setup.targets[0], ast.Name)
        and isinstance(setup.value, ast.List)
        and not setup.value.elts
        and isinstance(loop, ast.For)
        and not loop.orelse
        and len(loop.body) == 1
    ):
        return None
    target = setup.targets[0].id
    inner, conditions = loop.body[0], []
    if isinstance(inner, ast.If) and not inner.orelse and len(inner.body) == 1:
        conditions, inner = [inner.test], inner.body[0]
    if not (
        isinstance(inner, ast.Expr)
        and isinstance(inner.value, ast.Call)
        and isinstance(inner.value.func, ast.Attribute)
        and inner.value.func.attr == "append"
        and isinstance(inner.value.func.value, ast.Name)
        and inner.value.func.value.id == target
        and len(inner.value.args) == 1
        and not inner.value.keywords
    ):
        return None
    element = inner.value.args[0]
    loop_names = stored_names(loop.target)
    if target in loaded_names([element, loop.iter] + conditions) or loop_names & _names_in(others()):
        return None
    generator = ast.comprehension(loop.target, loop.iter, conditions, 0)
    return [ast.Assign([ast.Name(target, ast.Store())], ast.ListComp(element, [generator]))]


def _swap_if(statement):
    if isinstance(statement, ast.If) and statement.orelse and statement.body:
        return [ast.If(negated(statement.test), statement.orelse, statement.body)]
    return None


AUGMENTABLE = (ast.Add, ast.Sub, ast.Mult, ast.FloorDiv, ast.Mod, ast.BitOr, ast.BitAnd)


def _toggle_augmented(statement):
    if isinstance(statement, ast.AugAssign) and isinstance(statement.target, ast.Name):
        if isinstance(statement.op, AUGMENTABLE):
            name = statement.target.id
            value = ast.BinOp(ast.Name(name, ast.Load()), statement.op, statement.value)
            return [ast.Assign([ast.Name(name, ast.Store())], value)]
    if (
        isinstance(statement, ast.Assign)
        and len(statement.targets) == 1
        and isinstance(statement.targets[0], ast.Name)
        and isinstance(statement.value, ast.BinOp)
        and isinstance(statement.value.op, AUGMENTABLE)
        and isinstance(statement.value.left, ast.Name)
        and statement.value.left.id == statement.targets[0].id
    ):
        name = statement.targets[0].id
        return [ast.AugAssign(ast.Name(name, ast.Store()), statement.value.op, statement.value.right)]
    return None


class _SwapConditionalExpressions(ast.NodeTransformer):
    def __init__(self, rng, share):
        self.rng = rng
        self.share = share
        self.swapped = 0

    def visit_IfExp(self, node):
        self.generic_visit(node)
        if self.rng.random() < self.share:
            self.swapped += 1
            return ast.IfExp(negated(node.test), node.orelse, node.body)
        return node


def _scope_bodies(tree):
    """(body, the statements of its scope) for every statement list."""
    scopes = [tree] + [n for n in ast.walk(tree) if isinstance(n, (ast.FunctionDef, ast.AsyncFunctionDef))]
    for scope in scopes:
        everything = [scope]
        stack = [scope]
        while stack:
            node = stack.pop()
            for field in ("body", "orelse", "finalbody"):
                body = getattr(node, field, None)
                if isinstance(body, list) and body and isinstance(body[0], ast.stmt):
                    yield body, everything
                    stack.extend(s for s in body if not _is_definition(s))
            for handler in getattr(node, "handlers", []):
                yield handler.body, everything
                stack.extend(handler.body)
            for case in getattr(node, "cases", []):
                yield case.body, everything
                stack.extend(case.body)


def _others(everything, replaced):
    """The scope's statements other than `replaced`, for name checks."""
    kept = []
    for root in everything:
        for node in ast.walk(root):
            if isinstance(node, ast.stmt) and not any(node is r for r in replaced) and node is not root:
                if not any(_contains(r, node) for r in replaced):
                    kept.append(node)
    return [_shallow(node) for node in kept]


def _contains(root, node):
    return any(child is node for child in ast.walk(root))


def _shallow(statement):
    """A statement with nested statement bodies left out."""
    parts = [child for child in ast.iter_child_nodes(statement) if not isinstance(child, (ast.stmt, ast.excepthandler))]
    return ast.Module([ast.Expr(p) for p in parts if isinstance(p, ast.expr)], [])


def _rewrite_bodies(tree, rng, share):
    """One pass over every statement list; the number of rewrites made."""
    made = 0
    for body, everything in list(_scope_bodies(tree)):
        i = 0
        while i < len(body):
            statement = body[i]
            following = body[i + 1] if i + 1 < len(body) else None
            replaced = None
            if following is not None and rng.random() < share:
                pair = [statement, following]

                def others():
                    return _others(everything, pair)

                for make in (_while_to_range_for, _loop_to_comprehension):
                    replaced = make(statement, following, others)
                    if replaced is not None:
                        body[i : i + 2] = replaced
                        break
            if replaced is None and rng.random() < share:

                def others():
                    return _others(everything, [statement])

                for make in (
                    lambda: _range_for_to_while(statement, others) if isinstance(statement, ast.For) else None,
                    lambda: _comprehension_to_loop(statement, others),
                    lambda: _swap_if(statement),
                    lambda: _toggle_augmented(statement),
                ):
                    replaced = make()
                    if replaced is not None:
                        body[i : i + 1] = replaced
                        break
            made += replaced is not None
            i += len(replaced) if replaced else 1
    return made


def rewrite_control_flow(tree, rng):
    """Loops, branches, comprehensions and assignments written another way;
    at least one rewrite where the source allows any."""
    swapper = _SwapConditionalExpressions(rng, 0.5)
    made = _rewrite_bodies(tree, rng, 0.6)
    tree = swapper.visit(tree)
    if not made and not swapper.swapped and not _rewrite_bodies(tree, rng, 1.0):
        tree = _SwapConditionalExpressions(rng, 1.0).visit(tree)
    return tree


# --- dead code ---------------------------------------------------------------

DEAD_STATEMENTS = (
    "{v} = {n}",
    "{v} = []",
    "{v} = {{}}",
    "{v} = {n} * {m} - {n}",
    "{v} = len(str({n}))",
    "{v} = [{n}, {m}]",
    "{v} = {q}{w}{q}.strip()",
    "{v} = {n} if {n} > {m} else {m}",
    "if {n} > {big}:\n    {v} = {m}",
    "for {i} in range({n}, {n}):\n    {v} = {i} * {m}",
    "while False:\n    {v} = {n}",
)
ONE_LINE_STATEMENTS = 8
DEAD_FUNCTIONS = (
    "def {f}({p}):\n    {v} = {p} * {n}\n    return {v} + {m}",
    "def {f}({p}, {r}={n}):\n    if {p} > {r}:\n        return {p}\n    return {r}",
    "def {f}({p}):\n    {v} = []\n    for {i} in {p}:\n        {v}.append({i})\n    return {v}",
)


def _fill(template, rng, fresh):
    names = {key: fresh() for key in ("v", "i", "p", "r")}
    names["f"] = fresh("function")
    text = template.format(
        n=rng.randint(0, 9), m=rng.randint(1, 20), big=rng.randint(100, 999), q='"', w=rng.choice(NOUNS), **names
    )
    return ast.parse(text).body


def _positions(tree):
    """(body, index) pairs where a statement may go without changing meaning."""
    places = []
    start = 0
    while start < len(tree.body) and _is_docstring_or_future(tree.body[start]):
        start += 1
    places += [(tree.body, i) for i in range(start, len(tree.body) + 1)]
    for node in ast.walk(tree):
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            first = 1 if _is_docstring_or_future(node.body[0]) else 0
            places += [(node.body, i) for i in range(first, len(node.body) + 1)]
    return places


def _is_docstring_or_future(statement):
    if isinstance(statement, ast.ImportFrom) and statement.module == "__future__":
        return True
    return (
        isinstance(statement, ast.Expr)
        and isinstance(statement.value, ast.Constant)
        and isinstance(statement.value.value, str)
    )


def insert_dead_code(tree, rng, taken):
    """10-30 % more lines of unused assignments, loops and helpers."""
    lines = max(1, code_lines(tree))
    goal = max(1, round(lines * rng.uniform(0.10, 0.30)))
    used = set(taken)

    def fresh(kind="other"):
        mapping = rename_map(["x" + str(len(used))], {"x" + str(len(used)): kind}, rng, used)
        name = next(iter(mapping.values()))
        used.add(name)
        return name

    added = 0
    while added < goal:
        if goal - added <= 1:
            statements = _fill(rng.choice(DEAD_STATEMENTS[:ONE_LINE_STATEMENTS]), rng, fresh)
            body, index = rng.choice(_positions(tree))
        elif goal - added < 6:
            statements = _fill(rng.choice(DEAD_STATEMENTS), rng, fresh)
            body, index = rng.choice(_positions(tree))
        elif rng.random() < 0.2:
            statements = _fill(rng.choice(DEAD_FUNCTIONS), rng, fresh)
            body, index = tree.body, rng.randint(_first_free(tree.body), len(tree.body))
        else:
            statements = _fill(rng.choice(DEAD_STATEMENTS), rng, fresh)
            body, index = rng.choice(_positions(tree))
        body[index:index] = statements
        added += sum(code_lines(s) for s in statements)
    taken.update(used)
    return tree


def code_lines(node):
    """Lines of `node` as unparsed, blank lines left out."""
    return sum(1 for line in ast.unparse(node).splitlines() if line.strip())


def _first_free(body):
    start = 0
    while start < len(body) and _is_docstring_or_future(body[start]):
        start += 1
    return start


# --- partial -----------------------------------------------------------------


def statement_blocks(text):
    """(statement, its source lines) of each top-level statement; the comments
    and blank lines above a statement go with it."""
    tree = ast.parse(text)
    lines = text.splitlines(keepends=True)
    blocks, done = [], 0
    for node in tree.body:
        end = max(node.end_lineno, done)
        blocks.append((node, "".join(lines[done:end])))
        done = end
    if blocks and done < len(lines):
        blocks[-1] = (blocks[-1][0], blocks[-1][1] + "".join(lines[done:]))
    return [(node, block if block.endswith("\n") else block + "\n") for node, block in blocks]


def _is_import_block(node):
    return isinstance(node, (ast.Import, ast.ImportFrom))


def _half(blocks, rng):
    """A run from the start or the end with about half of the lines."""
    if not blocks:
        return []
    sizes = [code_lines(node) for node, _ in blocks]
    half = sum(sizes) / 2
    forward = rng.random() < 0.5
    order = list(range(len(blocks))) if forward else list(reversed(range(len(blocks))))
    chosen, total = [], 0
    for i in order:
        if total >= half or (chosen and total + sizes[i] - half > half - total):
            break  # this statement would take the part further from half
        chosen.append(i)
        total += sizes[i]
    return [blocks[i] for i in sorted(chosen)]


def _top_level_names(blocks):
    return {node.name for node, _ in blocks if _is_definition(node)}


def half_and_half(own, copy, rng):
    """About half of the copy's top-level code and the copier's own code for
    the rest: own definitions of names the copied half lacks (a stub's
    functions), else about half of the own solution. Imports of both go first."""
    own_blocks, copy_blocks = statement_blocks(own), statement_blocks(copy)
    own_rest = [b for b in own_blocks if not _is_import_block(b[0])]
    copy_rest = [b for b in copy_blocks if not _is_import_block(b[0])]
    copied = _half(copy_rest, rng)
    copied_names = _top_level_names(copied)
    own_candidates = [b for b in own_rest if not (_is_definition(b[0]) and b[0].name in copied_names)]
    missing = (_top_level_names(copy_rest) & _top_level_names(own_rest)) - copied_names
    if missing:
        own_part = [b for b in own_candidates if not _is_definition(b[0]) or b[0].name in missing]
    else:
        own_part = _half(own_candidates, rng)
    imports, seen = [], set()
    for node, block in [b for b in own_blocks + copy_blocks if _is_import_block(b[0])]:
        if ast.unparse(node) not in seen:
            seen.add(ast.unparse(node))
            imports.append((node, block.strip() + "\n"))
    imports.sort(key=lambda b: not (isinstance(b[0], ast.ImportFrom) and b[0].module == "__future__"))
    parts = [own_part, copied]
    if rng.random() < 0.5:
        parts.reverse()
    return "".join(block for _, block in imports) + "\n\n" + "".join(block for _, block in parts[0] + parts[1])


if __name__ == "__main__":
    import sys

    level = sys.argv[1] if len(sys.argv) > 1 else PARTIAL
    text = sys.stdin.read()
    print(disguise(text, level, random.Random(0), own=text if level == PARTIAL else None))
