"""The examples under examples/python, and the module under the
interpreters of this machine."""

import os
import shutil
import subprocess
import sys

import pytest

import vesk
from vesk import _build, _core

from conftest import EXAMPLES_DIR, PENALTY_SERVER, SOURCE_DIR, csv_lines


@pytest.mark.parametrize("shot", ["player", "trainer"])
def test_the_python_penalty_drill_gives_the_records_of_the_cpp_one(standin, tmp_path, shot):
    cpp, python = tmp_path / "cpp.csv", tmp_path / "python.csv"
    cpp_seen, python_seen = tmp_path / "cpp.jsonl", tmp_path / "python.jsonl"

    server = standin(*PENALTY_SERVER)
    subprocess.run([os.environ["VESK_TEST_PENALTY_DRILL"], "--port", str(server.port), "--episodes", "300",
                    "--seed", "3", "--shot", shot, "--quiet", "on", "--results", str(cpp),
                    "--trajectories", str(cpp_seen)],
                   check=True, capture_output=True, timeout=60)

    out = subprocess.run([sys.executable, os.path.join(EXAMPLES_DIR, "penalty_drill.py"),
                          "--standin", " ".join(PENALTY_SERVER), "--episodes", "300", "--seed", "3",
                          "--shot", shot, "--results", str(python), "--trajectories", str(python_seen)],
                         check=True, capture_output=True, text=True, timeout=60).stdout

    lines = csv_lines(cpp)
    assert len(lines) == 301
    assert python.read_bytes() == cpp.read_bytes()
    # and what they saw of each episode, the taker and the goalie followed
    assert python_seen.read_bytes() == cpp_seen.read_bytes()
    assert [t.player_ids for t in vesk.read_trajectories(cpp_seen)[:1]] == [[(vesk.Side.LEFT, 1), (vesk.Side.RIGHT, 1)]]
    # both outcomes happen, and the summary says so
    assert "episodes: 300 in " in out
    outcomes = {line.split(",")[4] for line in lines[1:]}
    assert {"goal", "saved"} <= outcomes


def test_the_plot_example_writes_a_png(tmp_path):
    pytest.importorskip("matplotlib")
    picture = tmp_path / "shares.png"
    out = subprocess.run([sys.executable, os.path.join(EXAMPLES_DIR, "plot_outcomes.py"), "--episodes", "40",
                          "--spreads", "2,8", "--output", str(picture)],
                         check=True, capture_output=True, text=True, timeout=120).stdout
    assert out.count(": 40 episodes, goal ") == 2
    assert picture.read_bytes().startswith(b"\x89PNG\r\n\x1a\n")


def interpreters():
    """Debian's interpreter and the first python3 on the PATH (pyenv's, here)."""
    found = []
    for path in ("/usr/bin/python3", shutil.which("python3")):
        if path and os.path.exists(path) and os.path.realpath(path) not in [os.path.realpath(p) for p in found]:
            found.append(path)
    return found


#: the directory that holds the package (PYTHONPATH)
PACKAGE_PATH = os.path.dirname(os.path.dirname(vesk.__file__))


def built_for(python):
    return os.path.samefile(python, _build.INTERPRETER)


def has_numpy(python):
    return subprocess.run([python, "-c", "import numpy"], capture_output=True).returncode == 0


@pytest.mark.parametrize("python", interpreters())
def test_the_package_imports_under_every_interpreter_of_its_abi(python):
    suffix = subprocess.run([python, "-c", "import sysconfig; print(sysconfig.get_config_var('EXT_SUFFIX'))"],
                            check=True, capture_output=True, text=True).stdout.strip()
    if not _core.__file__.endswith(suffix):
        pytest.skip(f"{python} loads {suffix} modules, the compiled part is {os.path.basename(_core.__file__)}")
    # from the source tree, whose vesk/ directory of C++ sources must not hide the package
    env = dict(os.environ, PYTHONPATH=PACKAGE_PATH, PYTHONDONTWRITEBYTECODE="1")
    proc = subprocess.run([python, "-c", "import vesk; print(vesk.__file__, vesk.standin_path())"],
                          capture_output=True, text=True, env=env, cwd=SOURCE_DIR)
    if built_for(python) or has_numpy(python):
        assert proc.returncode == 0, proc.stderr
        assert proc.stdout.split() == [vesk.__file__, vesk.standin_path()]
    else:
        # another interpreter without numpy is told what to run (the test below)
        assert proc.returncode != 0 and "ImportError: vesk: numpy is missing under this interpreter" in proc.stderr


def test_another_interpreter_without_numpy_is_told_what_to_run():
    others = [p for p in interpreters() if not built_for(p)]
    if not others:
        pytest.skip("no second python3 on this machine")
    python = others[0]
    this = subprocess.run([python, "-c", "import sys; print(sys.executable)"], check=True, capture_output=True,
                          text=True).stdout.strip()
    # numpy hidden where that interpreter has it; pyenv's here has none
    proc = subprocess.run([python, "-c", "import sys; sys.modules['numpy'] = None; import vesk"],
                          capture_output=True, text=True, cwd=SOURCE_DIR,
                          env=dict(os.environ, PYTHONPATH=PACKAGE_PATH, PYTHONDONTWRITEBYTECODE="1"))
    assert proc.returncode != 0
    message = proc.stderr[proc.stderr.index("ImportError: vesk: "):]
    assert "vesk was built for: %s (Python %s" % (_build.INTERPRETER, _build.PYTHON_VERSION) in message
    assert "this interpreter:   %s (Python " % this in message
    assert "Run it with the interpreter vesk was built for:\n    %s your_script.py" % _build.INTERPRETER in message
    # numpy for it, or (another ABI) vesk built for it
    assert ("\n    %s -m pip install numpy" % this in message) or ("-DPython3_EXECUTABLE=%s" % this in message)
