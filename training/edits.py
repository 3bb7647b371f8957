"""Edits that turn a function or a module into a plausible edited copy.

Each edit works on a deep copy of a parsed tree, changes it in place and
says whether it found a place to apply; `edit_copy` chains a few of them
and renders the result with `ast.unparse`. The edits are what a person does
to code they copied: add, drop, repeat or swap statements, reorder
functions, add or drop docstrings and annotations, change a loop's form,
wrap code in a class, an `if`, a `try` or a helper, and change an operator,
a comparison, a constant or a call. `raw_edit_copy` makes the same kinds of
change on the lines as written, keeping the author's formatting, and
`token_noise` adds light line-level noise to rendered text.
"""
import ast
import copy

SIMPLE_STATEMENTS = (
    ast.Assign,
    ast.AugAssign,
    ast.AnnAssign,
    ast.Expr,
    ast.Pass,
    ast.Delete,
    ast.Assert,
    ast.Raise,
    ast.Global,
    ast.Nonlocal,
)
FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef)
# Statements a person may type into copied code.
SNIPPETS = [
    "pass",
    "result = None",
    "count += 1",
    "print(value)",
    "logger.debug('state %s', state)",
    "assert value is not None",
    "items = list(items)",
    "self._cache = {}",
    "if not data:\n    return None",
    "value = value.strip()",
    "name = str(name)",
    "kwargs.setdefault('timeout', 10)",
    "raise ValueError('invalid value')",
    "import os",
    "total = 0",
    "return result",
    "del tmp",
    "for item in items:\n    process(item)",
    "try:\n    close()\nexcept OSError:\n    pass",
]
TYPE_NAMES = [
    "int",
    "str",
    "bool",
    "float",
    "bytes",
    "Any",
    "object",
    "list",
    "dict",
    "Optional[str]",
    "List[int]",
    "Dict[str, Any]",
    "Iterable[str]",
    "None",
]
BINARY_SWAPS = {
    ast.Add: ast.Sub,
    ast.Sub: ast.Add,
    ast.Mult: ast.FloorDiv,
    ast.FloorDiv: ast.Mult,
    ast.Div: ast.Mult,
    ast.Mod: ast.FloorDiv,
    ast.BitOr: ast.BitAnd,
    ast.BitAnd: ast.BitOr,
    ast.LShift: ast.RShift,
    ast.RShift: ast.LShift,
    ast.Pow: ast.Mult,
}
COMPARE_SWAPS = {
    ast.Lt: ast.LtE,
    ast.LtE: ast.Lt,
    ast.Gt: ast.GtE,
    ast.GtE: ast.Gt,
    ast.Eq: ast.NotEq,
    ast.NotEq: ast.Eq,
    ast.Is: ast.IsNot,
    ast.IsNot: ast.Is,
    ast.In: ast.NotIn,
    ast.NotIn: ast.In,
}
WORDS = [
    "Return",
    "the",
    "value",
    "of",
    "this",
    "helper",
    "object",
    "parsed",
    "given",
    "input",
    "list",
    "name",
    "for",
    "current",
    "state",
    "update",
    "check",
    "result",
]


def parse_statements(text):
    return ast.parse(text).body


def statement_lists(tree):
    """Every list of statements in the tree, as (owner, field, list)."""
    for node in ast.walk(tree):
        for field in ("body", "orelse", "finalbody"):
            value = getattr(node, field, None)
            if isinstance(value, list) and value and isinstance(value[0], ast.stmt):
                yield node, field, value


def definitions(tree):
    return [node for node in ast.walk(tree) if isinstance(node, FUNCTIONS + (ast.ClassDef,))]


def names(node, context):
    return {n.id for n in ast.walk(node) if isinstance(n, ast.Name) and isinstance(n.ctx, context)}


def independent(first, second):
    """Neither statement writes a name the other reads or writes."""
    if not (isinstance(first, SIMPLE_STATEMENTS) and isinstance(second, SIMPLE_STATEMENTS)):
        return False
    if isinstance(first, (ast.Raise, ast.Global, ast.Nonlocal)) or isinstance(
        second, (ast.Raise, ast.Global, ast.Nonlocal)
    ):
        return False
    stores_a, stores_b = names(first, ast.Store), names(second, ast.Store)
    used_a = stores_a | names(first, ast.Load)
    used_b = stores_b | names(second, ast.Load)
    return not (stores_a & used_b) and not (stores_b & used_a)


def is_docstring(statement):
    return (
        isinstance(statement, ast.Expr)
        and isinstance(statement.value, ast.Constant)
        and isinstance(statement.value.value, str)
    )


def pick(rng, items):
    items = list(items)
    return rng.choice(items) if items else None


def insert_statement(tree, rng, donors):
    place = pick(rng, statement_lists(tree))
    if place is None:
        return False
    body = place[2]
    if donors and rng.random() < 0.6:
        new = copy.deepcopy(rng.choice(donors))
    else:
        new = rng.choice(parse_statements(rng.choice(SNIPPETS)))
    body.insert(rng.randint(0, len(body)), new)
    return True


def delete_statement(tree, rng, donors):
    place = pick(rng, (p for p in statement_lists(tree) if len(p[2]) >= 2))
    if place is None:
        return False
    body = place[2]
    del body[rng.randrange(len(body))]
    return True


def duplicate_statement(tree, rng, donors):
    candidates = [
        (body, i)
        for _, _, body in statement_lists(tree)
        for i, s in enumerate(body)
        if isinstance(s, SIMPLE_STATEMENTS) and not is_docstring(s)
    ]
    if not candidates:
        return False
    body, i = rng.choice(candidates)
    body.insert(i + 1, copy.deepcopy(body[i]))
    return True


def swap_statements(tree, rng, donors):
    candidates = [
        (body, i)
        for _, _, body in statement_lists(tree)
        for i in range(len(body) - 1)
        if independent(body[i], body[i + 1])
    ]
    if not candidates:
        return False
    body, i = rng.choice(candidates)
    body[i], body[i + 1] = body[i + 1], body[i]
    return True


def reorder_functions(tree, rng, donors):
    candidates = []
    for _, _, body in statement_lists(tree):
        positions = [i for i, s in enumerate(body) if isinstance(s, FUNCTIONS + (ast.ClassDef,))]
        if len(positions) >= 2:
            candidates.append((body, positions))
    if not candidates:
        return False
    body, positions = rng.choice(candidates)
    i, j = rng.sample(positions, 2)
    body[i], body[j] = body[j], body[i]
    return True


def toggle_docstring(tree, rng, donors):
    node = pick(rng, definitions(tree))
    if node is None:
        return False
    if is_docstring(node.body[0]) and len(node.body) > 1:
        del node.body[0]
    else:
        words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 9)))
        node.body.insert(0, ast.Expr(ast.Constant(words[0].upper() + words[1:] + ".")))
    return True


def toggle_annotations(tree, rng, donors):
    node = pick(rng, (n for n in definitions(tree) if isinstance(n, FUNCTIONS)))
    if node is None:
        return False
    arguments = node.args.posonlyargs + node.args.args + node.args.kwonlyargs
    annotated = node.returns is not None or any(a.annotation is not None for a in arguments)
    if annotated:
        node.returns = None
        for argument in arguments:
            argument.annotation = None
    else:
        for argument in arguments:
            if argument.arg not in ("self", "cls") and rng.random() < 0.7:
                argument.annotation = ast.parse(rng.choice(TYPE_NAMES), mode="eval").body
        if rng.random() < 0.7:
            node.returns = ast.parse(rng.choice(TYPE_NAMES), mode="eval").body
    return True


def change_loop_form(tree, rng, donors):
    """for x in it -> for i, x in enumerate(it); v = [e for ...] -> an append loop."""
    loops = [n for n in ast.walk(tree) if isinstance(n, ast.For)]
    comprehensions = [
        (body, i)
        for _, _, body in statement_lists(tree)
        for i, s in enumerate(body)
        if isinstance(s, ast.Assign)
        and len(s.targets) == 1
        and isinstance(s.targets[0], ast.Name)
        and isinstance(s.value, ast.ListComp)
        and len(s.value.generators) == 1
    ]
    if comprehensions and (not loops or rng.random() < 0.5):
        body, i = rng.choice(comprehensions)
        statement = body[i]
        name, generator = statement.targets[0].id, statement.value.generators[0]
        append = ast.Expr(
            ast.Call(ast.Attribute(ast.Name(name, ast.Load()), "append", ast.Load()), [statement.value.elt], [])
        )
        inner = append
        for condition in reversed(generator.ifs):
            inner = ast.If(condition, [inner], [])
        loop = ast.For(generator.target, generator.iter, [inner], [])
        body[i : i + 1] = [ast.Assign([ast.Name(name, ast.Store())], ast.List([], ast.Load())), loop]
        return True
    if not loops:
        return False
    loop = rng.choice(loops)
    loop.target = ast.Tuple([ast.Name("index", ast.Store()), loop.target], ast.Store())
    loop.iter = ast.Call(ast.Name("enumerate", ast.Load()), [loop.iter], [])
    return True


def wrap_block(tree, rng, donors):
    """Wraps a run of statements in an `if`, a `try`, a `with` or a helper."""
    place = pick(rng, (p for p in statement_lists(tree) if not isinstance(p[0], ast.Module)))
    if place is None:
        place = pick(rng, statement_lists(tree))
    if place is None:
        return False
    body = place[2]
    start = rng.randrange(len(body))
    stop = min(len(body), start + rng.randint(1, 3))
    block = body[start:stop]
    if any(isinstance(s, (ast.Return, ast.Yield, ast.Break, ast.Continue)) for s in block):
        kind = rng.choice(["if", "try", "with"])
    else:
        kind = rng.choice(["if", "try", "with", "helper"])
    if kind == "if":
        condition = ast.parse(
            rng.choice(["True", "enabled", "not self.closed", "value is not None", "len(args) > 0", "DEBUG"]),
            mode="eval",
        ).body
        wrapped = [ast.If(condition, block, [])]
    elif kind == "try":
        handler = parse_statements(
            rng.choice(
                [
                    "try:\n    pass\nexcept Exception:\n    raise",
                    "try:\n    pass\nexcept (ValueError, TypeError) as exc:\n    raise RuntimeError(exc)",
                    "try:\n    pass\nexcept OSError:\n    pass",
                ]
            )
        )[0]
        handler.body = block
        wrapped = [handler]
    elif kind == "with":
        wrapped = [
            ast.With(
                [ast.withitem(ast.parse(rng.choice(["self._lock", "lock", "context()"]), mode="eval").body, None)],
                block,
            )
        ]
    else:
        helper = rng.choice(["_helper", "_step", "run_block", "inner"])
        wrapped = [
            ast.FunctionDef(helper, ast.arguments([], [], None, [], [], None, []), block, [], None),
            ast.Expr(ast.Call(ast.Name(helper, ast.Load()), [], [])),
        ]
    body[start:stop] = wrapped
    return True


def wrap_in_class(tree, rng, donors):
    """Moves the module's top-level functions into a class, as methods."""
    functions = [s for s in tree.body if isinstance(s, FUNCTIONS)]
    if not functions:
        return False
    for function in functions:
        function.args.args.insert(0, ast.arg("self"))
    name = rng.choice(["Helper", "Wrapper", "Handler", "Base", "Mixin", "Service"])
    tree.body = [ast.ClassDef(name, [], [], tree.body, [])]
    return True


def local_edit(tree, rng, donors):
    """One small change of an operator, comparison, constant or call."""
    sites = []
    for node in ast.walk(tree):
        if isinstance(node, ast.BinOp) and type(node.op) in BINARY_SWAPS:
            sites.append(("binop", node))
        elif isinstance(node, ast.Compare):
            sites.append(("compare", node))
        elif isinstance(node, ast.Constant) and isinstance(node.value, int) and not isinstance(node.value, bool):
            sites.append(("number", node))
        elif isinstance(node, ast.Call):
            sites.append(("call", node))
        elif isinstance(node, ast.BoolOp):
            sites.append(("boolop", node))
        elif isinstance(node, ast.If):
            sites.append(("negate", node))
    if not sites:
        return False
    kind, node = rng.choice(sites)
    if kind == "binop":
        node.op = BINARY_SWAPS[type(node.op)]()
    elif kind == "compare":
        i = rng.randrange(len(node.ops))
        node.ops[i] = COMPARE_SWAPS.get(type(node.ops[i]), ast.Eq)()
    elif kind == "number":
        node.value = node.value + rng.choice([-1, 1, 2, 10])
    elif kind == "boolop":
        node.op = ast.Or() if isinstance(node.op, ast.And) else ast.And()
    elif kind == "negate":
        node.test = (
            node.test.operand
            if isinstance(node.test, ast.UnaryOp) and isinstance(node.test.op, ast.Not)
            else ast.UnaryOp(ast.Not(), node.test)
        )
    elif node.args and rng.random() < 0.5:
        del node.args[rng.randrange(len(node.args))]
    else:
        extra = ast.parse(rng.choice(["None", "True", "0", "name", "self", "'utf-8'"]), mode="eval").body
        node.args.insert(rng.randint(0, len(node.args)), extra)
    return True


# (edit, weight): statement-level and local edits dominate, as in real edits.
EDITS = [
    (insert_statement, 3),
    (delete_statement, 3),
    (duplicate_statement, 1),
    (swap_statements, 2),
    (reorder_functions, 1),
    (toggle_docstring, 2),
    (toggle_annotations, 2),
    (change_loop_form, 1),
    (wrap_block, 2),
    (wrap_in_class, 0.4),
    (local_edit, 5),
]


def donor_statements(tree, limit=200):
    """Short simple statements of a module, copied into edited code as insertions."""
    found = []
    for _, _, body in statement_lists(tree):
        for statement in body:
            if isinstance(statement, SIMPLE_STATEMENTS) and not is_docstring(statement):
                found.append(statement)
                if len(found) >= limit:
                    return found
    return found


def edit_copy(tree, rng, edit_count, donors=()):
    """The unparsed text of `tree` after `edit_count` edits, or None when no
    edit applied or the edits cancelled out."""
    edited = copy.deepcopy(tree)
    functions = [edit for edit, _ in EDITS]
    weights = [weight for _, weight in EDITS]
    applied, attempts = 0, 0
    while applied < edit_count and attempts < 4 * edit_count + 4:
        attempts += 1
        edit = rng.choices(functions, weights)[0]
        if edit(edited, rng, donors):
            applied += 1
    if applied == 0:
        return None
    try:
        text = ast.unparse(ast.fix_missing_locations(edited))
    except Exception:  # an edit produced a tree unparse cannot render
        return None
    return None if text == ast.unparse(tree) else text  # edits may cancel out


def token_noise(text, rng):
    """One or two line-level slips: a line dropped, doubled, swapped or added."""
    lines = text.split("\n")
    for _ in range(rng.randint(1, 2)):
        if len(lines) < 2:
            break
        i = rng.randrange(len(lines))
        kind = rng.randrange(4)
        if kind == 0:
            del lines[i]
        elif kind == 1:
            lines.insert(i, lines[i])
        elif kind == 2 and i + 1 < len(lines):
            lines[i], lines[i + 1] = lines[i + 1], lines[i]
        else:
            indent = lines[i][: len(lines[i]) - len(lines[i].lstrip())]
            lines.insert(i, indent + rng.choice(["pass", "x = 0", "return", "continue", "print()", "..."]))
    return "\n".join(lines)


# Edits of raw text: the same kinds of change, made on the lines as written, so
# copies keep their author's formatting. Each edit works on the statement line
# spans of the current text and is kept only when the result still parses.
LINE_SWAPS = [
    (" < ", " <= "),
    (" <= ", " < "),
    (" > ", " >= "),
    (" == ", " != "),
    (" != ", " == "),
    (" + ", " - "),
    (" - ", " + "),
    (" and ", " or "),
    (" or ", " and "),
    (" is ", " is not "),
    (" in ", " not in "),
    ("(self)", "(self, *args)"),
    ("()", "(None)"),
    (", ", ", None, "),
]


def statement_spans(tree):
    """(first line, last line, indent, siblings) of statements, 0-based lines."""
    spans = []
    for _, _, body in statement_lists(tree):
        for statement in body:
            spans.append((statement.lineno - 1, statement.end_lineno, statement.col_offset, len(body), statement))
    return spans


def raw_line_edit(lines, spans, rng):
    """One line-level edit of the raw text, or None when nothing applies."""
    kind = rng.choices(["delete", "duplicate", "insert", "swap", "local", "wrap", "docstring"], [3, 1, 3, 2, 5, 2, 1])[
        0
    ]
    if kind == "local":
        candidates = [(i, a, b) for i, line in enumerate(lines) for a, b in LINE_SWAPS if a in line]
        if not candidates:
            return None
        i, a, b = rng.choice(candidates)
        return lines[:i] + [lines[i].replace(a, b, 1)] + lines[i + 1 :]
    if kind == "swap":
        pairs = [(x, y) for x in spans for y in spans if x[1] == y[0] and x[2] == y[2] and independent(x[4], y[4])]
        if not pairs:
            return None
        x, y = rng.choice(pairs)
        return lines[: x[0]] + lines[y[0] : y[1]] + lines[x[0] : x[1]] + lines[y[1] :]
    if kind == "docstring":
        docs = [s for s in spans if is_docstring(s[4]) and s[3] > 1]
        if not docs:
            return None
        s = rng.choice(docs)
        return lines[: s[0]] + lines[s[1] :]
    usable = [s for s in spans if s[3] > 1] if kind == "delete" else spans
    if not usable:
        return None
    first, last, indent, _, _ = rng.choice(usable)
    pad = " " * indent
    if kind == "delete":
        return lines[:first] + lines[last:]
    if kind == "duplicate":
        return lines[:last] + lines[first:last] + lines[last:]
    if kind == "insert":
        snippet = [pad + line for line in rng.choice(SNIPPETS).split("\n")]
        return lines[:first] + snippet + lines[first:]
    opener, closer = rng.choice(
        [
            (["if True:"], []),
            (["try:"], ["except Exception:", "    raise"]),
            (["with lock:"], []),
            (["if value is not None:"], []),
        ]
    )
    block = ["    " + line if line.strip() else line for line in lines[first:last]]
    return lines[:first] + [pad + o for o in opener] + block + [pad + c for c in closer] + lines[last:]


def raw_edit_copy(text, rng, edit_count):
    """`text` after `edit_count` line-level edits (each keeping it parseable), or None."""
    lines = text.split("\n")
    applied = 0
    for _ in range(4 * edit_count + 4):
        if applied == edit_count:
            break
        try:
            tree = ast.parse("\n".join(lines))
        except (SyntaxError, ValueError, RecursionError):
            return None
        edited = raw_line_edit(lines, statement_spans(tree), rng)
        if edited is None or edited == lines:
            continue
        try:
            ast.parse("\n".join(edited))
        except (SyntaxError, ValueError, RecursionError):
            continue
        lines, applied = edited, applied + 1
    result = "\n".join(lines)
    return result if applied and result != text else None
