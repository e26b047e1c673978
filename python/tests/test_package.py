"""The package vesk: its public names (those of the module it was before,
all kept), the compiled part's hooks kept out of them, the Python source
of every public class and function, the build's copy of the package, and
what an import says when the compiled part cannot be loaded or numpy is
missing under another interpreter."""

import importlib
import inspect
import os
import pkgutil
import shutil
import subprocess
import sys
import traceback

import pytest

import vesk
import vesk.env
from vesk import _build, _core

from conftest import SOURCE_DIR

PACKAGE_DIR = os.path.dirname(vesk.__file__)

#: the public names of vesk when it was one compiled module (sorted(dir(vesk)), no _ names)
NAMES_OF_THE_MODULE = [
    "BallOutTest", "BallStoppedTest", "Box", "Breakdown", "DISCRETE_ACTIONS", "Dict", "Discrete", "Drill", "Env",
    "EpisodeCycle", "EpisodeRecord", "EpisodeSetup", "EpisodeView", "FunctionTest", "GameMode", "GameTime",
    "GoalTest", "GoalieCatchTest", "KickableTest", "LOW_LEVEL_ACTIONS", "OBSERVATION_LAYOUT", "OutcomeTest",
    "PLAY_MODES", "ParallelEnv", "Player", "PlayerType", "RcssServer", "Run", "Side", "StandIn", "Summary", "Team",
    "Trajectory", "Vector2D", "VectorEnv", "World", "breakdown", "default_reward", "env", "player_param",
    "player_types", "read_results", "read_trajectories", "results_info", "run", "server_param", "standin_path",
    "write_html", "write_results",
]
#: the names of vesk.env then (its __all__, and Space)
NAMES_OF_ENV = ["Box", "DISCRETE_ACTIONS", "Dict", "Discrete", "Env", "LOW_LEVEL_ACTIONS", "OBSERVATION_LAYOUT",
                "ParallelEnv", "RcssServer", "Space", "VectorEnv", "default_reward"]
#: what the benchmarks and the environment use of the compiled part, not vesk's to show
HOOKS = ["_bare_cycles", "_EnvCore", "_ENV_LAYOUT"]


def python_modules():
    """vesk and its Python modules (not the compiled part)."""
    names = ["vesk"] + ["vesk." + m.name for m in pkgutil.iter_modules(vesk.__path__) if m.name != "_core"]
    return [importlib.import_module(n) for n in names]


def test_every_name_of_the_module_it_was_is_still_there():
    assert [n for n in NAMES_OF_THE_MODULE if not hasattr(vesk, n)] == []
    assert sorted(vesk.__all__) == sorted(set(vesk.__all__))
    assert set(NAMES_OF_THE_MODULE) <= set(vesk.__all__)
    scope = {}
    exec("from vesk import *", scope)
    assert set(vesk.__all__) <= set(scope)
    assert vesk.__version__ == _core.__version__
    # vesk.env keeps its names, the same objects as vesk's
    assert [n for n in NAMES_OF_ENV if not hasattr(vesk.env, n)] == []
    assert vesk.env is sys.modules["vesk.env"]
    for name in vesk.env.__all__:
        assert getattr(vesk.env, name) is getattr(vesk, name), name
    assert vesk.env.Space is vesk.spaces.Space and vesk.env.VectorEnv is vesk.vector.VectorEnv
    assert vesk.RcssServer is vesk.servers.RcssServer


def test_the_compiled_parts_hooks_are_in_it_and_not_in_vesk():
    for name in HOOKS:
        assert hasattr(_core, name) and not hasattr(vesk, name) and not hasattr(vesk.env, name), name
    assert hasattr(_core._EnvCore, "_bench_steps")
    assert _core.__name__ == "vesk._core"
    assert os.path.dirname(_core.__file__) == PACKAGE_DIR


def python_objects():
    """(name, object) of every public class and function written in Python, and of their methods."""
    seen = {}
    for module in python_modules():
        for name, obj in vars(module).items():
            if name.startswith("_") or not (inspect.isclass(obj) or inspect.isfunction(obj)):
                continue
            home = inspect.getmodule(obj)
            if home is None or not home.__name__.startswith("vesk.") or home.__name__ == "vesk._core":
                continue
            qualified = home.__name__ + "." + obj.__qualname__
            seen[qualified] = obj
            if inspect.isclass(obj):
                for member, value in vars(obj).items():
                    if isinstance(value, property):
                        value = value.fget
                    if isinstance(value, (staticmethod, classmethod)):
                        value = value.__func__
                    if inspect.isfunction(value):
                        seen[qualified + "." + member] = value
    return sorted(seen.items())


def test_every_public_class_and_function_has_its_source():
    objects = python_objects()
    names = [n for n, _ in objects]
    # the environment's classes are among them, with their methods
    for expected in ("vesk.env.Env", "vesk.env.Env.reset", "vesk.env.ParallelEnv.step", "vesk.spaces.Box.sample",
                     "vesk.vector.VectorEnv.step", "vesk.servers.RcssServer.stop", "vesk.env.default_reward"):
        assert expected in names
    for name, obj in objects:
        source = inspect.getsource(obj)
        short = name.rsplit(".", 1)[1]
        assert ("def %s(" % short) in source or ("class %s" % short) in source, name
        assert inspect.getsourcefile(obj).startswith(PACKAGE_DIR + os.sep), name


def test_a_traceback_shows_the_lines_of_the_package():
    with pytest.raises(ValueError) as info:
        vesk.Env(vesk.Drill("nothing"), agent="l:keeper")
    frames = [f for f in traceback.extract_tb(info.value.__traceback__) if f.filename.startswith(PACKAGE_DIR)]
    assert [f.name for f in frames][::len(frames) - 1] == ["__init__", "_parse_agent"]
    for frame in frames:
        assert os.path.basename(frame.filename) == "env.py"
        with open(frame.filename) as f:
            assert frame.line and frame.line == f.read().splitlines()[frame.lineno - 1].strip()
    assert frames[-1].line.startswith("raise ValueError(")


def test_the_build_holds_the_package_as_the_source_has_it():
    source = os.path.join(SOURCE_DIR, "python", "vesk")
    files = sorted(f for f in os.listdir(source) if f.endswith((".py", ".pyi")) or f == "py.typed")
    assert {"__init__.py", "_core.pyi", "py.typed", "env.py"} <= set(files)
    for name in files:
        with open(os.path.join(source, name), "rb") as a, open(os.path.join(PACKAGE_DIR, name), "rb") as b:
            assert a.read() == b.read(), name + " differs from the source's"
    # the interpreter it was built for runs the tests (ctest), and its compiled part is beside
    assert os.path.samefile(_build.INTERPRETER, sys.executable)
    assert os.path.basename(_core.__file__) == _build.CORE
    assert _build.PYTHON_VERSION.split(".")[:2] == [str(n) for n in sys.version_info[:2]]


def copy_of_the_package(tmp_path, build=None, core=True):
    """The package in tmp_path/vesk; _build.py with the names of build changed, the compiled part
    left out (core=False) or damaged (core="junk")."""
    shutil.copytree(PACKAGE_DIR, tmp_path / "vesk", ignore=shutil.ignore_patterns("__pycache__"))
    if build:
        text = (tmp_path / "vesk" / "_build.py").read_text()
        for name, value in build.items():
            old = "%s = %r" % (name, getattr(_build, name))
            assert old.replace("'", '"') in text
            text = text.replace(old.replace("'", '"'), "%s = %r" % (name, value))
        (tmp_path / "vesk" / "_build.py").write_text(text)
    if core is not True:
        target = tmp_path / "vesk" / _build.CORE
        if core:
            target.write_bytes(b"not a shared object\n")
        else:
            target.unlink()
    return tmp_path


def import_vesk(path, without_numpy=True, python=sys.executable):
    """Imports vesk from path in a child interpreter (numpy hidden); (status, stderr's last lines)."""
    hide = "import sys; sys.modules['numpy'] = None; " if without_numpy else ""
    proc = subprocess.run([python, "-c", hide + "import vesk; print(vesk.__file__)"], capture_output=True,
                          text=True, timeout=60, cwd=str(path),
                          env=dict(os.environ, PYTHONPATH=str(path), PYTHONDONTWRITEBYTECODE="1"))
    return proc.returncode, proc.stdout + proc.stderr


ELSEWHERE = "/opt/another/bin/python3"


@pytest.mark.parametrize("case, build, core, expected", [
    # numpy missing under an interpreter the package was not built for
    ("numpy", {"INTERPRETER": ELSEWHERE}, True,
     ["numpy is missing under this interpreter, which is not the one vesk was built for",
      "vesk was built for: %s" % ELSEWHERE, "this interpreter:   %s" % sys.executable,
      "    %s your_script.py" % ELSEWHERE, "    %s -m pip install numpy" % sys.executable]),
    # the compiled part of another interpreter (not there for this one)
    ("other core", {"INTERPRETER": ELSEWHERE}, False,
     ["its compiled part cannot be loaded by this interpreter", "vesk was built for: %s" % ELSEWHERE,
      "this interpreter:   %s" % sys.executable, "-DPython3_EXECUTABLE=%s" % sys.executable]),
    # a damaged compiled part, built for this interpreter
    ("damaged core", None, "junk",
     ["the compiled part", "cannot be loaded", "It was built for this interpreter", "cmake --build"]),
], ids=lambda v: v if isinstance(v, str) else "")
def test_an_import_that_cannot_work_says_which_interpreters_and_what_to_run(tmp_path, case, build, core, expected):
    status, out = import_vesk(copy_of_the_package(tmp_path, build, core))
    assert status != 0
    assert "ImportError: vesk: " in out
    for text in expected:
        assert text in out, text


def test_under_its_own_interpreter_vesk_works_without_numpy_but_the_environments_say_they_need_it(tmp_path):
    status, out = import_vesk(copy_of_the_package(tmp_path))
    assert status == 0, out
    proc = subprocess.run([sys.executable, "-c", "import sys; sys.modules['numpy'] = None; import vesk; "
                           "vesk.Drill('d'); vesk.Env(vesk.Drill('d'))"], capture_output=True, text=True,
                          timeout=60, env=dict(os.environ, PYTHONPATH=str(tmp_path)))
    assert proc.returncode != 0 and "the learning environment needs numpy" in proc.stderr


def test_the_source_of_the_package_says_where_the_built_one_is(tmp_path):
    status, out = import_vesk(os.path.join(SOURCE_DIR, "python"), without_numpy=False)
    assert status != 0
    assert "is the package without its compiled part" in out and "PYTHONPATH=build/python" in out
