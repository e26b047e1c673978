"""The stubs of the compiled part (vesk/_core.pyi) held to the compiled
module: every name of it, every method and property of its classes, the
arguments' names, order and defaults as the bindings declare them, the
plain return types, and every argument and return annotated with names
the stub defines or imports."""

import ast
import builtins
import os
import re

import pytest

import vesk
from vesk import _core

STUB = os.path.join(os.path.dirname(vesk.__file__), "_core.pyi")
MODULE_ATTRIBUTES = {"__doc__", "__file__", "__loader__", "__name__", "__package__", "__spec__"}
#: the special methods a stub gives (others, such as __repr__ or an enum's __and__, every object has)
PROTOCOL = {"__init__", "__len__", "__getitem__", "__iter__", "__contains__", "__add__", "__radd__", "__sub__",
            "__rsub__", "__neg__", "__mul__", "__rmul__", "__eq__", "__hash__", "__enter__", "__exit__",
            "__int__", "__index__"}
#: return types of the bindings that say nothing the stub must repeat
VAGUE = {"object", "list", "dict", "tuple", "Iterator", "Iterable", "handle"}


def parse_stub():
    with open(STUB) as f:
        tree = ast.parse(f.read(), STUB)
    names, imported = {}, set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.setdefault(node.name, []).append(node)
        elif isinstance(node, ast.AnnAssign):
            names[node.target.id] = [node]
        elif isinstance(node, ast.Assign):
            for target in node.targets:
                names[target.id] = [node]
        elif isinstance(node, ast.Import):
            imported |= {a.asname or a.name.split(".")[0] for a in node.names}
        elif isinstance(node, ast.ImportFrom):
            imported |= {a.asname or a.name for a in node.names}
    return tree, names, imported


TREE, NAMES, IMPORTED = parse_stub()


def decorators(node):
    return {ast.unparse(d) for d in getattr(node, "decorator_list", [])}


def stub_members(cls_node):
    """name -> nodes of a stub class, its stub bases' members included."""
    members = {}
    for base in cls_node.bases:
        if isinstance(base, ast.Name) and base.id in NAMES and isinstance(NAMES[base.id][0], ast.ClassDef):
            for k, v in stub_members(NAMES[base.id][0]).items():
                members.setdefault(k, v)
    own = {}
    for node in cls_node.body:
        if isinstance(node, ast.FunctionDef):
            own.setdefault(node.name, []).append(node)
        elif isinstance(node, ast.AnnAssign):
            own[node.target.id] = [node]
    members.update(own)
    return members


def split_top(text):
    """Splits at the commas outside brackets."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "[(<":
            depth += 1
        elif ch in "])>":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur)
    return [p.strip() for p in parts]


def binding_signature(obj, name):
    """([(argument, has default)], return text) of a bound function, from its docstring."""
    line = (obj.__doc__ or "").split("\n")[0]
    m = re.match(r"^%s\((.*)\)(?: -> (.*))?$" % re.escape(name), line)
    assert m, "%s: no signature in its docstring: %r" % (name, line)
    args = []
    for p in split_top(m.group(1)):
        if p.startswith("*"):
            args.append((p.split(":")[0], False))
        else:
            arg, _, rest = p.partition(":")
            args.append((arg.strip(), "=" in rest))
    return args, (m.group(2) or "").strip()


def stub_signature(node):
    a = node.args
    positional = a.posonlyargs + a.args
    defaults = [False] * (len(positional) - len(a.defaults)) + [True] * len(a.defaults)
    args = [(x.arg, d) for x, d in zip(positional, defaults)]
    if a.vararg:
        args.append(("*" + a.vararg.arg, False))
    args += [(x.arg, d is not None) for x, d in zip(a.kwonlyargs, a.kw_defaults)]
    if a.kwarg:
        args.append(("**" + a.kwarg.arg, False))
    return args


def plain(text):
    """A binding's type as the stub spells it, or None where it says too little."""
    text = text.replace("vesk._core.", "").replace("List[", "list[").replace("Dict[", "dict[") \
        .replace("Tuple[", "tuple[")
    if not text or text in VAGUE or text.startswith("numpy."):
        return None
    return text


def compare_function(where, obj, name, nodes, method):
    args, returns = binding_signature(obj, name)
    if method:
        assert args and args[0][0] == "self", "%s: a method without self: %r" % (where, args)
        args = args[1:]
    overloaded = len(nodes) > 1
    node = max(nodes, key=lambda n: len(stub_signature(n)))
    sig = stub_signature(node)
    if method:
        assert sig and sig[0][0] == "self", "%s: the stub has no self" % where
        sig = sig[1:]
    if overloaded:
        assert [a for a, _ in sig] == [a for a, _ in args], "%s: arguments %r, the stub's %r" % (where, args, sig)
    else:
        assert sig == args, "%s: arguments (name, has default) %r, the stub's %r" % (where, args, sig)
    expected = plain(returns)
    if expected is not None and not overloaded:
        assert ast.unparse(node.returns) == expected, \
            "%s returns %s, the stub says %s" % (where, expected, ast.unparse(node.returns))


def runtime_members(cls):
    out = {}
    for name, value in vars(cls).items():
        if name.startswith("__") and name not in PROTOCOL:
            continue
        if name == "__init__" and (value.__doc__ or "").startswith("Initialize self"):
            continue  # no constructor: made by the module only
        out[name] = value
    return out


def test_every_name_of_the_compiled_part_has_a_stub_and_every_stub_a_name():
    runtime = {n for n in dir(_core) if n not in MODULE_ATTRIBUTES}
    assert sorted(runtime - set(NAMES)) == []
    # the stub's own helpers: type aliases and base classes of its classes, private
    bases = {b.id for nodes in NAMES.values() for n in nodes if isinstance(n, ast.ClassDef)
             for b in n.bases if isinstance(b, ast.Name)}
    for name in set(NAMES) - runtime:
        node = NAMES[name][0]
        assert name.startswith("_") and (isinstance(node, ast.Assign) or name in bases), \
            "the stub has %s, the compiled part does not" % name


@pytest.mark.parametrize("name", sorted(n for n in dir(_core) if isinstance(getattr(_core, n), type)))
def test_a_class_and_its_stub_have_the_same_members_and_signatures(name):
    cls = getattr(_core, name)
    [node] = NAMES[name]
    assert isinstance(node, ast.ClassDef)
    members = stub_members(node)
    runtime = runtime_members(cls)
    assert sorted(set(runtime) - set(members)) == [], "members without a stub"
    for member, nodes in members.items():
        assert hasattr(cls, member) or member in runtime, "%s.%s is in the stub only" % (name, member)
        if isinstance(nodes[0], ast.AnnAssign):
            assert member in getattr(cls, "__members__", {}) or member == "__members__", \
                "%s.%s: a class attribute in the stub, not an enum member" % (name, member)
            continue
        value = cls.__dict__.get(member)
        if value is None:
            for klass in cls.__mro__:
                if member in klass.__dict__:
                    value = klass.__dict__[member]
                    break
        where = "%s.%s" % (name, member)
        if isinstance(value, property):
            assert "property" in decorators(nodes[0]), "%s is a property" % where
            assert (value.fset is not None) == any(("%s.setter" % member) in decorators(n) for n in nodes), \
                "%s: a setter in one and not the other" % where
            m = re.match(r"^\((.*)\) -> (.*)$", (value.fget.__doc__ or "").split("\n")[0])
            if m and plain(m.group(2)) is not None:
                assert ast.unparse(nodes[0].returns) == plain(m.group(2)), \
                    "%s is %s, the stub says %s" % (where, plain(m.group(2)), ast.unparse(nodes[0].returns))
        elif isinstance(value, staticmethod):
            assert "staticmethod" in decorators(nodes[0]), "%s is a static method" % where
            compare_function(where, getattr(cls, member), member, nodes, method=False)
        else:
            assert "property" not in decorators(nodes[0]), "%s is a method, not a property" % where
            if member == "__init__" and (value.__doc__ or "").startswith("Initialize self"):
                pytest.fail("%s: the class has no constructor, the stub gives one" % where)
            compare_function(where, value, member, nodes, method=True)
    for entry in getattr(cls, "__members__", {}):
        assert entry in members, "%s.%s: an enum member without a stub" % (name, entry)


@pytest.mark.parametrize("name", sorted(n for n in dir(_core) if n not in MODULE_ATTRIBUTES
                                        and callable(getattr(_core, n)) and not isinstance(getattr(_core, n), type)))
def test_a_function_and_its_stub_have_the_same_signature(name):
    nodes = NAMES[name]
    assert all(isinstance(n, ast.FunctionDef) for n in nodes)
    compare_function(name, getattr(_core, name), name, nodes, method=False)


@pytest.mark.parametrize("name", sorted(n for n in dir(_core) if n not in MODULE_ATTRIBUTES
                                        and not callable(getattr(_core, n))))
def test_a_value_has_the_type_of_its_stub(name):
    [node] = NAMES[name]
    assert isinstance(node, ast.AnnAssign)
    outer = node.annotation.value if isinstance(node.annotation, ast.Subscript) else node.annotation
    assert ast.unparse(outer) == type(getattr(_core, name)).__name__


def test_every_argument_and_return_is_annotated_with_known_names():
    known = set(NAMES) | IMPORTED | set(dir(builtins))
    types = []
    for node in ast.walk(TREE):
        if isinstance(node, ast.FunctionDef):
            where = "%s (line %d)" % (node.name, node.lineno)
            assert node.returns is not None, "%s: no return type" % where
            types.append(node.returns)
            a = node.args
            for arg in a.posonlyargs + a.args + a.kwonlyargs + [x for x in (a.vararg, a.kwarg) if x]:
                if arg.arg not in ("self", "cls"):
                    assert arg.annotation is not None, "%s: %s has no type" % (where, arg.arg)
                    types.append(arg.annotation)
        elif isinstance(node, ast.AnnAssign):
            types.append(node.annotation)
        elif isinstance(node, ast.Assign):
            types.append(node.value)  # a type alias
    for t in types:
        for name in ast.walk(t):
            if isinstance(name, ast.Name):
                assert name.id in known, "line %d: %s is neither defined nor imported" % (name.lineno, name.id)
