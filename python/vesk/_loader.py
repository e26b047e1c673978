"""Loads the compiled part of vesk (vesk._core) for the interpreter that
imports the package.

The package is built for one interpreter (_build.py, written by the build,
names it).  When the compiled part cannot be loaded, or numpy is missing
under another interpreter than that one, the ImportError names both
interpreters and what to run.  Under the interpreter it was built for,
vesk works without numpy (the learning environment and the trajectories'
arrays then say that they need it).
"""

import glob
import importlib
import os
import platform
import shlex
import sys
import sysconfig

_PACKAGE = __name__.rpartition(".")[0]
_HERE = os.path.dirname(os.path.abspath(__file__))


def load():
    """Imports vesk._core; an ImportError that says what to do when it
    cannot be loaded, or when numpy is missing under another interpreter."""
    built = _built_for()
    try:
        importlib.import_module(_PACKAGE + "._core")
    except ImportError as e:
        raise ImportError(_cannot_load(built, e), name=_PACKAGE + "._core", path=_HERE) from None
    if built is not None and _is_another_interpreter(built.INTERPRETER):
        try:
            import numpy  # noqa: F401
        except ImportError as e:
            raise ImportError(_no_numpy(built, e), name="numpy") from None


def _built_for():
    """The module _build of the package, or None (a package that was not built)."""
    try:
        return importlib.import_module(_PACKAGE + "._build")
    except ImportError:
        return None


def _is_another_interpreter(path):
    """Whether this interpreter is not the one at path (a virtual environment
    made from it, or a link to it, is the same one)."""
    if not sys.executable:
        return False  # an embedded interpreter: nothing to compare
    for this in (sys.executable, getattr(sys, "_base_executable", None)):
        try:
            if this and os.path.samefile(this, path):
                return False
        except OSError:
            pass
    return True


def _this_interpreter():
    return "%s (Python %s, loads *%s)" % (sys.executable or "this interpreter", platform.python_version(),
                                          sysconfig.get_config_var("EXT_SUFFIX") or ".so")


def _built_interpreter(built):
    return "%s (Python %s, compiled part %s)" % (built.INTERPRETER, built.PYTHON_VERSION, built.CORE)


def _rerun(interpreter):
    """The command that runs what was run with another interpreter."""
    argv = list(sys.argv)
    if argv and argv[0] not in ("", "-c", "-m") and os.path.isfile(argv[0]):
        return " ".join(shlex.quote(a) for a in [interpreter] + argv)
    return shlex.quote(interpreter) + " your_script.py"


def _build_for_this(built):
    source = built.SOURCE_DIR if os.path.isdir(built.SOURCE_DIR) else "<vesk's source>"
    this = sys.executable or "python3"
    return ("cmake -S %s -B build-%s -DPython3_EXECUTABLE=%s && cmake --build build-%s"
            % (shlex.quote(source), "python" + platform.python_version(), shlex.quote(this),
               "python" + platform.python_version()))


def _cannot_load(built, error):
    cores = sorted(os.path.basename(p) for p in glob.glob(os.path.join(_HERE, "_core*")) if not p.endswith(".pyi"))
    if built is None:
        return ("vesk: %s is the package without its compiled part (no vesk._core: %s).  It is the "
                "source of the package, or a copy of it: build vesk (cmake -S SOURCE -B build && cmake "
                "--build build) and put the build tree's package first on the path "
                "(PYTHONPATH=build/python), or install it (cmake --install build)."
                % (_HERE, ", ".join(cores) if cores else "none there"))
    if not _is_another_interpreter(built.INTERPRETER):
        return ("vesk: the compiled part %s cannot be loaded: %s\n"
                "  It was built for this interpreter, %s: build it again (cmake --build %s), "
                "or install it again."
                % (os.path.join(_HERE, built.CORE), error, _built_interpreter(built), shlex.quote(built.BUILD_DIR)))
    return ("vesk: its compiled part cannot be loaded by this interpreter: %s\n"
            "  vesk was built for: %s\n"
            "  this interpreter:   %s\n"
            "Run it with the interpreter vesk was built for:\n"
            "    %s\n"
            "or build vesk for this interpreter:\n"
            "    %s"
            % (error, _built_interpreter(built), _this_interpreter(), _rerun(built.INTERPRETER),
               _build_for_this(built)))


def _no_numpy(built, error):
    return ("vesk: numpy is missing under this interpreter, which is not the one vesk was built for "
            "(%s).\n"
            "  vesk was built for: %s\n"
            "  this interpreter:   %s\n"
            "Run it with the interpreter vesk was built for:\n"
            "    %s\n"
            "or install numpy for this interpreter:\n"
            "    %s -m pip install numpy"
            % (error, _built_interpreter(built), _this_interpreter(), _rerun(built.INTERPRETER),
               shlex.quote(sys.executable)))
