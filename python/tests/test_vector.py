"""The processes of a VectorEnv: its workers and their servers end with the
main process however it ends, and no worker holds another's pipe.  Each
case runs a script in a session of its own and counts at the end the
processes left in that session."""

import signal
import subprocess
import sys
import textwrap
import time

import pytest

from conftest import end_of_session, session_processes

CONTEXTS = ["fork", "forkserver", "spawn"]

SCRIPT = """
    import functools
    import os
    import signal
    import sys
    import threading
    import time

    import numpy as np
    import vesk

    class Kick(vesk.Drill):
        def __init__(self):
            super().__init__("kick", cycle_limit=20)
            self.add_outcome(vesk.GoalTest("goal", vesk.Team.OURS))

        def setup(self, s):
            s.move_player(s.our_side, 1, (40.0, 0.0), body=0.0)
            s.move_ball((40.5, 0.0))
            s.change_mode("play_on")

    def make(seed, then_sleep):
        env = vesk.Env(Kick(), seed=seed, standin=["--left-size", "1", "--right-size", "0"])
        if then_sleep:
            os.write(1, b"made\\n")  # one write: the workers write at once
            time.sleep(600)
        return env

    def socket_inodes(pid):
        found = set()
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                link = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if link.startswith("socket:["):
                found.add(int(link[8:-1]))
        return found

    def held_ends(venv):
        # for each worker, which of the main process's ends of the pipes it holds
        ends = [os.fstat(pipe.fileno()).st_ino for pipe in venv._pipes]
        return [[k for k, inode in enumerate(ends) if inode in socket_inodes(p.pid)] for p in venv._procs]

    if __name__ == "__main__":
        context, how = sys.argv[1:]
        if how == "handler":
            signal.signal(signal.SIGTERM, lambda *_: sys.exit(3))
        fns = [functools.partial(make, k, how == "making") for k in range(3)]
        if how == "thread":
            # made in a thread that ends: the workers live on
            made = []
            maker = threading.Thread(target=lambda: made.append(vesk.VectorEnv(fns, context=context)))
            maker.start()
            maker.join()
            venv = made[0]
            time.sleep(0.5)
        else:
            venv = vesk.VectorEnv(fns, context=context)
        venv.reset()
        if how in ("pipes", "thread"):
            print("held", held_ends(venv), flush=True)
            for _ in range(30):
                venv.step(np.zeros(3, dtype=np.int64))
            venv.close()
            sys.exit(0)
        print("workers", *(p.pid for p in venv._procs))
        print("ready", flush=True)
        if how == "exception":
            raise RuntimeError("the learner failed")
        while True:
            venv.step(np.zeros(3, dtype=np.int64))
"""


def start(tmp_path, *args):
    """The script in a session of its own (its pid is the session's id), its
    output in files: a process left behind must not hold the test's pipes."""
    script = tmp_path / "script.py"
    script.write_text(textwrap.dedent(SCRIPT))
    out, err = open(tmp_path / "out", "w"), open(tmp_path / "err", "w")
    with out, err:
        return subprocess.Popen([sys.executable, str(script), *args], cwd=tmp_path, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, start_new_session=True)


def wait_for(tmp_path, proc, line, count=1, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ended = proc.poll() is not None
        if (tmp_path / "out").read_text().splitlines().count(line) >= count:
            return
        if ended:
            break
        time.sleep(0.05)
    pytest.fail("no %r from the script: %s" % (line, (tmp_path / "err").read_text()[-3000:]))


@pytest.mark.parametrize("context", CONTEXTS)
@pytest.mark.parametrize("how, sig, status", [
    ("SIGTERM", signal.SIGTERM, -signal.SIGTERM),
    ("exception", None, 1),
    # a handler of the program's own still runs, after the workers closed
    ("handler", signal.SIGTERM, 3),
    ("SIGKILL", signal.SIGKILL, -signal.SIGKILL),
    # killed while the workers make their environments (none reads its pipe)
    ("making", signal.SIGKILL, -signal.SIGKILL),
])
def test_the_workers_and_their_servers_end_with_the_main_process(tmp_path, context, how, sig, status):
    proc = start(tmp_path, context, how)
    try:
        if how == "making":
            wait_for(tmp_path, proc, "made", 3)
        else:
            wait_for(tmp_path, proc, "ready")
            time.sleep(0.3)  # stepping
        if sig is not None:
            proc.send_signal(sig)
        proc.wait(30)
        at_exit = session_processes(proc.pid)
    finally:
        left = end_of_session(proc.pid)
        proc.kill()
        proc.wait()
    err = (tmp_path / "err").read_text()
    assert proc.returncode == status, err[-3000:]
    if how == "exception":
        assert "RuntimeError: the learner failed" in err
    assert not left, "left running: %s" % left
    if sig != signal.SIGKILL:
        # closed before the main process ended (what may still be ending
        # then is multiprocessing's own: its fork server, its resource tracker)
        out = (tmp_path / "out").read_text().split()
        workers = set(map(int, out[out.index("workers") + 1:out.index("ready")]))
        assert not {pid: cmd for pid, cmd in at_exit.items() if pid in workers or "standin_server" in cmd}


@pytest.mark.parametrize("context", CONTEXTS)
@pytest.mark.parametrize("how", ["pipes", "thread"])
def test_the_workers_hold_only_their_own_pipes_and_live_as_long_as_the_main_process(tmp_path, context, how):
    proc = start(tmp_path, context, how)
    try:
        proc.wait(60)
    finally:
        left = end_of_session(proc.pid)
        proc.kill()
        proc.wait()
    assert proc.returncode == 0, (tmp_path / "err").read_text()[-3000:]
    assert (tmp_path / "out").read_text() == "held [[], [], []]\n"
    assert not left, "left running: %s" % left
