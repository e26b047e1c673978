"""Shared helpers of the Python module's tests.

The tests import the module from PYTHONPATH (ctest sets it to the build
tree's python/) and start stand-in servers on free ports.
"""

import os
import subprocess
import sys
import textwrap

import pytest

import vesk

SOURCE_DIR = os.environ.get("VESK_SOURCE_DIR",
                            os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
EXAMPLES_DIR = os.path.join(SOURCE_DIR, "examples", "python")

#: one kicking player a side, synchronous: the penalty situations
PENALTY_SERVER = ["--sync", "--left-size", "1", "--right-size", "1", "--players", "kick", "--shot-spread", "7"]


def run_script(tmp_path, body, *args, timeout=60):
    """Runs a Python script in a child interpreter (this one, with the same
    PYTHONPATH) and returns the finished process."""
    script = tmp_path / "script.py"
    script.write_text(textwrap.dedent(body))
    return subprocess.run([sys.executable, str(script), *map(str, args)], capture_output=True, text=True,
                          timeout=timeout, cwd=tmp_path)


def csv_lines(path):
    """The header and record lines of a results file (the lines that say
    which drill ran, starting with #, left out); each one must be complete."""
    text = path.read_text()
    assert text == "" or text.endswith("\n"), "the last line is cut: " + repr(text[-80:])
    return [line for line in text.splitlines() if not line.startswith("#")]


def processes_left():
    """The processes this one started, and theirs, that still run or are not
    reaped (read from /proc), for the end of a test that started some."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue  # gone meanwhile
        # after the name in parentheses: the state, then the parent
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(parent, []).append(int(name))
    found, todo = [], [os.getpid()]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


@pytest.fixture
def standin():
    """A factory of stand-in servers that are all stopped at the end."""
    started = []

    def start(*args, **options):
        server = vesk.StandIn(*args, **options)
        started.append(server)
        return server

    yield start
    for server in started:
        server.stop()
