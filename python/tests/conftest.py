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
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                state, _ppid, _pgrp, session = f.read().rpartition(")")[2].split()[:4]
            with open("/proc/%s/cmdline" % name, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:  # ended meanwhile
            continue
        if int(session) == sid and state != "Z":
            found[int(name)] = command
    return found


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
