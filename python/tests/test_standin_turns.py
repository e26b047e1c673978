"""One synchronous stand-in serves one trainer after another: the same
vesk.StandIn and the same drill for vesk.run and vesk.Env in turn, each
taken at once, after a long run as after a trainer that was killed."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import vesk

from conftest import processes_left

SERVER = ["--sync", "--player-port", "0", "--players", "still", "--left-size", "1", "--right-size", "0"]


class Stand(vesk.Drill):
    """Our player beside the ball, for 20 cycles."""

    def __init__(self):
        super().__init__("stand", cycle_limit=20)
        self.add_outcome(vesk.BallOutTest("out"))

    def setup(self, s):
        s.move_player(s.our_side, 1, (0.0, 0.0))
        s.move_ball((1.0, 0.0))
        s.change_mode("play_on")


def timed_run(drill, server, episodes):
    start = time.monotonic()
    run = vesk.run(drill, standin=server, episodes=episodes, progress="off")
    return run, time.monotonic() - start


def timed_env(drill, server):
    """One episode of an environment on the server: its outcome and how long it took."""
    start = time.monotonic()
    with vesk.Env(drill, seed=1, standin=server) as env:
        env.reset()
        for _ in range(100):
            _, _, terminated, truncated, info = env.step(0)
            if terminated or truncated:
                return info.get("outcome"), time.monotonic() - start
    return None, time.monotonic() - start


def test_runs_and_environments_take_turns_on_one_standin():
    drill = Stand()
    server = vesk.StandIn(*SERVER)
    try:
        # 2000 cycles, played far faster than the 100 ms of a step
        run, _ = timed_run(drill, server, 100)
        assert (run.end_reason, len(run.records)) == ("episodes", 100)
        for turn in range(5):
            run, seconds = timed_run(drill, server, 2)
            assert (run.end_reason, len(run.records)) == ("episodes", 2), (turn, run.end_message)
            assert seconds < 3.0, turn
            outcome, seconds = timed_env(drill, server)
            assert outcome == "time_out", turn
            assert seconds < 3.0, turn
        # each said "(bye)" (the server may not have read the last one yet)
        deadline = time.monotonic() + 5
        while server.output().count("standin: trainer left at cycle ") < 11 and time.monotonic() < deadline:
            time.sleep(0.05)
        output = server.output()
        assert output.count("standin: trainer left at cycle ") == 11, output[-2000:]
        assert "(its port is closed)" not in output
    finally:
        server.stop()
    assert processes_left() == []


def test_a_killed_trainer_leaves_its_place_to_the_next(tmp_path):
    server = vesk.StandIn(*SERVER)
    script = tmp_path / "trainer.py"
    script.write_text(textwrap.dedent("""
        import sys
        import vesk
        sys.path.insert(0, %r)
        from test_standin_turns import Stand
        vesk.run(Stand(), host="127.0.0.1", port=int(sys.argv[1]), episodes=100000, progress="off")
    """ % os.path.dirname(os.path.abspath(__file__))))
    trainer = subprocess.Popen([sys.executable, str(script), str(server.port)], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while "standin: trainer registered" not in server.output() and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.3)
        # no "(bye)": the server learns that its port is closed from the
        # next message it sends there (after the think time-out, when a
        # "(think)" was open)
        trainer.send_signal(signal.SIGKILL)
        trainer.wait()
        deadline = time.monotonic() + 5
        while "standin: trainer gone" not in server.output() and time.monotonic() < deadline:
            time.sleep(0.05)
        assert "standin: trainer gone at cycle " in server.output(), server.output()[-2000:]
        run, seconds = timed_run(Stand(), server, 2)
        assert (run.end_reason, len(run.records)) == ("episodes", 2), run.end_message
        assert seconds < 3.0
    finally:
        if trainer.poll() is None:
            trainer.kill()
            trainer.wait()
        server.stop()
    assert processes_left() == []
