"""Shared helpers of the Python module's tests.

The tests import the module from PYTHONPATH (ctest sets it to the build
tree's python/) and start stand-in servers on free ports.
"""

import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

import vesk

SOURCE_DIR = os.environ.get("VESK_SOURCE_DIR",
                            os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
EXAMPLES_DIR = os.path.join(SOURCE_DIR, "examples", "python")

#: one kicking player a side, synchronous: the penalty situations
PENALTY_SERVER = ["--sync", "--left-size", "1", "--right-size", "1", "--players", "kick", "--shot-spread", "7"]


class Field(vesk.Drill):
    """Player 1 of the left team in its opponents' half, the ball half a metre ahead (away from the
    kick-off spot, where a player would collide with the ball)."""

    def __init__(self, limit=40):
        super().__init__("field", cycle_limit=limit)
        self.add_outcome(vesk.GoalTest("goal", vesk.Team.OURS))
        self.add_outcome(vesk.BallOutTest("out"))

    def setup(self, s):
        s.move_ball((10.5, 5.0))
        s.move_player(s.our_side, 1, (10.0, 5.0), body=0)
        s.change_mode("play_on")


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


def _processes():
    """Every process of this machine, read from /proc: (pid, state, parent,
    session, command line) each; those that end meanwhile are left out."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                # after the name in parentheses: the state, the parent, the group, the session
                state, parent, _group, session = f.read().rpartition(")")[2].split()[:4]
            with open("/proc/%s/cmdline" % name, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:
            continue
        found.append((int(name), state, int(parent), int(session), command))
    return found


def processes_left():
    """The processes this one started, and theirs, that still run or are not
    reaped: "PID COMMAND LINE" each, for the end of a test that started some
    (servers and teams are started as its children)."""
    table = _processes()
    found, todo = [], [os.getpid()]
    while todo:
        parent = todo.pop()
        for pid, _state, ppid, _session, command in table:
            if ppid == parent:
                found.append("%s %s" % (pid, command))
                todo.append(pid)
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


def session_processes(sid):
    """The live processes of session sid (zombies left out): {pid: command line}."""
    return {pid: command for pid, state, _parent, session, command in _processes() if session == sid and state != "Z"}


def end_of_session(sid, timeout=15.0):
    """Waits until session sid has no process left; what is left after
    timeout seconds is killed and returned ({pid: command line})."""
    deadline = time.monotonic() + timeout
    left = session_processes(sid)
    while left and time.monotonic() < deadline:
        time.sleep(0.05)
        left = session_processes(sid)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return left
