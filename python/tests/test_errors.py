"""What goes wrong: bad arguments get Python exceptions with clear messages;
an exception in a callback ends the run with its traceback and keeps every
finished episode; Ctrl-C stops the run cleanly; a server that does not
answer is a ConnectionError."""

import errno
import os
import signal
import socket
import subprocess
import sys
import textwrap
import threading
import time

import pytest

import vesk

from conftest import csv_lines, run_script


class Plain(vesk.Drill):
    def __init__(self, **kw):
        super().__init__("plain", cycle_limit=5, **kw)
        self.add_outcome(vesk.BallOutTest("out"))

    def setup(self, s):
        s.move_ball((0, 0), (0, 3))
        s.change_mode("play_on")


class NoSetup(vesk.Drill):
    def __init__(self):
        super().__init__("no_setup")
        self.add_outcome(vesk.GoalTest("goal"))


class Endless(vesk.Drill):
    def __init__(self):
        super().__init__("endless", cycle_limit=0)

    def setup(self, s):
        pass


BAD_ARGUMENTS = [
    # (what is called, exception, message)
    (lambda: vesk.run(42), TypeError, "the drill must be a vesk.Drill, not int"),
    (lambda: vesk.Run(Plain(), episodes=-1), ValueError, "episodes must be 0 or more, not -1"),
    (lambda: vesk.Run(Plain(), episodes="10"), TypeError, "episodes must be an int, not str"),
    (lambda: vesk.Run(Plain(), episodes=True), TypeError, "episodes must be an int, not bool"),
    (lambda: vesk.Run(Plain(), episodes=2.5), TypeError, "episodes must be an int, not float"),
    (lambda: vesk.Run(Plain(), port=70000), ValueError, "port must be from 1 to 65535, not 70000"),
    (lambda: vesk.Run(Plain(), host=""), ValueError, "host must be a host name or address, not []"),
    (lambda: vesk.Run(Plain(), seed=-5), ValueError, "seed must be 0 to 4294967295, or -1 for the clock, not [-5]"),
    (lambda: vesk.Run(Plain(), version="9"), TypeError, "version must be a number, not str"),
    (lambda: vesk.Run(Plain(), progress="loud"), ValueError, "progress must be auto, line, plain or off, not [loud]"),
    (lambda: vesk.Run(Plain(), results_format="xml"), ValueError, "results_format must be csv or jsonl, not [xml]"),
    (lambda: vesk.Run(Plain(), results=3), TypeError, "results must be a str or a path, not int"),
    (lambda: vesk.Run(Plain(), team_name="two words"), ValueError, "team_name must be one word"),
    (lambda: vesk.Run(Plain(), log="yes"), TypeError, "log must be True or False, not str"),
    (lambda: vesk.Run(Plain(), episode=5), TypeError, "unknown run option 'episode' (did you mean 'episodes'?)"),
    (lambda: vesk.Run(Plain(), standin=True, port=6001), ValueError, "either standin or host and port"),
    (lambda: vesk.Run(Plain(), standin=5), TypeError, "standin must be True, a list"),
    (lambda: vesk.Run(NoSetup()).run(), TypeError, "must define setup(self, s)"),
    (lambda: vesk.Run(Endless()).run(), ValueError, "its episodes would never end"),
    (lambda: vesk.Run(Plain(), results="/no/such/dir/r.csv").run(), FileNotFoundError, "/no/such/dir/r.csv"),
    (lambda: vesk.Drill(""), ValueError, "name must not be empty"),
    (lambda: vesk.Drill("x", cycle_limit=-1), ValueError, "cycle_limit must be 0 or more, not -1"),
    (lambda: Plain().add_outcome("goal"), TypeError, "add_outcome() takes a vesk.OutcomeTest"),
    (lambda: vesk.GoalTest("goal", "mine"), ValueError, "scorer must be 'either', 'left', 'right', 'ours'"),
    (lambda: vesk.GoalTest(None), TypeError, "label must be a str, not NoneType"),
    (lambda: vesk.KickableTest("k", unum=12), ValueError, "unum must be from 0 to 11, not 12"),
    (lambda: vesk.BallStoppedTest("s", speed=0), ValueError, "speed must be more than 0"),
    (lambda: vesk.FunctionTest("f", 3), TypeError, "function must be callable, not int"),
    (lambda: vesk.Vector2D("a", 1), TypeError, "x must be a number, not str"),
    (lambda: vesk.Vector2D(float("nan"), 0), ValueError, "x must be a finite number"),
    (lambda: vesk.Vector2D(1, 2).distance((1, 2, 3)), ValueError, "point must have two numbers (x, y), not 3"),
    (lambda: vesk.server_param("no_such"), KeyError, "no server parameter 'no_such'"),
    (lambda: vesk.player_param(7), TypeError, "name must be a str, not int"),
    (lambda: vesk.read_results("/no/such/results.csv"), FileNotFoundError, "/no/such/results.csv"),
    (lambda: vesk.read_results("/tmp"), IsADirectoryError, "'/tmp'"),
    (lambda: vesk.write_results([], "/tmp"), IsADirectoryError, "'/tmp'"),
    (lambda: vesk.write_results([], "/no/such/dir/r.csv"), FileNotFoundError, "/no/such/dir/r.csv"),
    (lambda: vesk.write_results([1], "/tmp/unused.csv"), TypeError, "records[0] must be a vesk.EpisodeRecord"),
    (lambda: vesk.StandIn(path="/no/such/standin"), FileNotFoundError, "/no/such/standin"),
    (lambda: vesk.StandIn(players=object()), TypeError, "StandIn option players must be a str, a number"),
    (lambda: vesk.StandIn(timeout=0), ValueError, "timeout must be more than 0"),
    (lambda: vesk.Run(Plain(), use_eye=False), ValueError, "use_eye must be on: the episodes are watched"),
    (lambda: vesk.Run(Plain(), wait_players=12), ValueError, "wait_players must be N (each team) or OURS,THEIRS, each 0 to 11, not [12]"),
    (lambda: vesk.Run(Plain(), wait_players=(1, 2, 3)), ValueError, "a pair (ours, theirs), not 3 numbers"),
    (lambda: vesk.Run(Plain(), wait_seconds=0), ValueError, "wait_seconds must be more than 0"),
]


@pytest.mark.parametrize("call, error, message", BAD_ARGUMENTS, ids=[m for _, _, m in BAD_ARGUMENTS])
def test_bad_arguments_raise_clear_exceptions(call, error, message):
    with pytest.raises(error) as info:
        call()
    assert message in str(info.value)


def drill_program_options():
    """The trainer's and the episode layer's options, as a drill program
    without options of its own lists them in its --help."""
    program = os.path.join(os.environ.get("VESK_BUILD_DIR", ""), "bin", "launch_drill")
    if not os.path.exists(program):
        pytest.skip("no launch_drill in the build (VESK_BUILD_DIR)")
    out = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30).stdout
    names, group = [], None
    for line in out.splitlines():
        if not line.startswith(" "):
            group = line
        elif group in ("Trainer options:", "Episode options:") and line.strip().startswith("--"):
            names.append(line.split()[0][2:])
    assert "setup_rounds" in names and "quiet" in names and "team_name" in names, out
    return names


#: options the environment sets itself
SET_BY_ENV = {"progress", "wait_players", "wait_seconds", "use_eye", "use_ear", "team_name"}


def test_every_option_of_a_drill_program_is_a_keyword_of_a_run_and_an_environment():
    for name in drill_program_options():
        with pytest.raises(TypeError, match="^" + name + " must be "):
            vesk.Run(Plain(), **{name: object()})
        if name in SET_BY_ENV:
            with pytest.raises(TypeError, match="unknown environment option '" + name + "'"):
                vesk.Env(Plain(), **{name: 1})
        else:
            with pytest.raises(TypeError, match="^" + name + " must be "):
                vesk.Env(Plain(), **{name: object()})
    # two that once were missing, with values they take
    run = vesk.Run(Plain(), setup_rounds=3, quiet=True)
    assert run.drill is not None


#: (option, on the command line, in Python): the same value, refused with the same line
REFUSED_ALIKE = [
    ("episodes", "-1", -1),
    ("cycle_limit", "-3", -3),
    ("seed", "-2", -2),
    ("seed", "4294967296", 4294967296),
    ("setup_wait", "0", 0),
    ("setup_rounds", "0", 0),
    ("trajectory_cycles", "1", 1),
    ("progress", "loud", "loud"),
    ("results_format", "xml", "xml"),
    ("wait_players", "12", 12),
    ("wait_players", "3,12", (3, 12)),
    ("wait_seconds", "0", 0.0),
    ("port", "70000", 70000),
    ("version", "100", 100.0),
    ("version", "200", 200),
    ("server_wait_seconds", "0", 0),
    ("team_name", "a(b", "a(b"),
    ("use_eye", "off", False),
]


@pytest.mark.parametrize("name, text, value", REFUSED_ALIKE, ids=[f"{n}={t}" for n, t, _ in REFUSED_ALIKE])
def test_a_bad_option_is_refused_in_the_same_words_on_the_command_line_and_in_python(name, text, value):
    program = os.path.join(os.environ.get("VESK_BUILD_DIR", ""), "bin", "launch_drill")
    if not os.path.exists(program):
        pytest.skip("no launch_drill in the build (VESK_BUILD_DIR)")
    cli = subprocess.run([program, "--" + name, text, "--port", "9" if name != "port" else text],
                         capture_output=True, text=True, timeout=30)
    assert cli.returncode != 0
    prefix = "episode: ***ERROR*** "
    lines = [line[len(prefix):] for line in cli.stderr.splitlines() if line.startswith(prefix)]
    assert len(lines) == 1, cli.stderr
    with pytest.raises(ValueError) as info:
        vesk.Run(Plain(), **{name: value})
    assert str(info.value) == lines[0]
    with pytest.raises(ValueError) as info:
        vesk.Env(Plain(), **{name: value}) if name not in SET_BY_ENV else vesk.Run(Plain(), **{name: value})
    assert str(info.value) == lines[0]


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="no /dev/full")
def test_a_full_disk_is_an_os_error(tmp_path):
    (tmp_path / "one.csv").write_text("index,outcome\n1,goal\n")
    records = vesk.read_results(tmp_path / "one.csv")
    with pytest.raises(OSError) as info:
        vesk.write_results(records, "/dev/full")
    assert info.value.errno == errno.ENOSPC and info.value.filename == "/dev/full"


class BadCall(vesk.Drill):
    """A setup or a hook that calls a command wrongly."""

    def __init__(self, in_setup, in_cycle):
        super().__init__("bad_call", cycle_limit=5)
        self.add_outcome(vesk.BallOutTest("out"))
        self.in_setup, self.in_cycle = in_setup, in_cycle

    def setup(self, s):
        s.move_ball((0, 0))
        s.change_mode("play_on")
        if s.index == 2 and self.in_setup:
            self.in_setup(s)

    def on_cycle(self, c):
        if c.index == 2 and self.in_cycle:
            self.in_cycle(c)


BAD_CALLS = [
    (lambda s: s.move_ball("centre"), None, TypeError, "pos must be a vesk.Vector2D or a pair of numbers (x, y), not str"),
    (lambda s: s.move_ball((0, 0), vel=(1, None)), None, TypeError, "vel[1] must be a number, not NoneType"),
    (lambda s: s.move_player("x", 1, (0, 0)), None, ValueError, "side must be 'l', 'r', 'left' or 'right', not 'x'"),
    (lambda s: s.move_player(vesk.Side.NEUTRAL, 1, (0, 0)), None, ValueError, "side must be vesk.Side.LEFT or vesk.Side.RIGHT"),
    (lambda s: s.move_player("l", 12, (0, 0)), None, ValueError, "unum must be from 1 to 11, not 12"),
    (lambda s: s.change_mode("penalty"), None, ValueError, "mode: no play mode 'penalty'"),
    (lambda s: s.draw("", 0, 1), None, ValueError, "name must not be empty"),
    (lambda s: s.say(""), None, ValueError, "message must not be empty"),
    (lambda s: s.compression(10), None, ValueError, "level must be from -1 to 9, not 10"),
    (lambda s: s.ear("on"), None, TypeError, "on must be True or False, not str"),
    (None, lambda c: c.end(5), TypeError, "label must be a str, not int"),
    (None, lambda c: c.end("x", who=(vesk.Side.LEFT, 0)), ValueError, "who unum must be from 1 to 11, not 0"),
    (None, lambda c: c.world.player("l", "one"), TypeError, "unum must be an int, not str"),
]


@pytest.mark.parametrize("in_setup, in_cycle, error, message", BAD_CALLS, ids=[m for *_, m in BAD_CALLS])
def test_bad_calls_in_callbacks_end_the_run_with_their_exception(standin, in_setup, in_cycle, error, message):
    server = standin("--sync", "--players", "still")
    run = vesk.Run(BadCall(in_setup, in_cycle), host=server.host, port=server.port, episodes=3, progress="off")
    with pytest.raises(error) as info:
        run.run()
    assert message in str(info.value)
    assert run.end_reason == "error"
    assert [r.index for r in run.records] == [1]


def test_callback_objects_refuse_to_outlive_their_call(standin):
    kept = {}

    class Keeper(Plain):
        def setup(self, s):
            kept["setup"] = s
            super().setup(s)

        def on_cycle(self, c):
            kept["cycle"] = c

    server = standin("--sync", "--players", "still")
    vesk.run(Keeper(), host=server.host, port=server.port, episodes=1, progress="off")
    with pytest.raises(RuntimeError, match="only valid during the setup"):
        kept["setup"].move_ball((0, 0))
    with pytest.raises(RuntimeError, match="only valid during the on_cycle"):
        kept["cycle"].ball_pos


def test_runs_go_one_at_a_time(standin):
    server = standin("--sync", "--players", "still")
    errors = []

    class Nested(Plain):
        def setup(self, s):
            vesk.run(Plain(), standin=True)

    run = vesk.Run(Nested(), host=server.host, port=server.port, episodes=1, progress="off")
    with pytest.raises(RuntimeError, match="another run is under way"):
        run.run()
    with pytest.raises(RuntimeError, match="a Run runs once"):
        run.run()

    # another thread cannot read the shared parameters while the loop runs
    done = threading.Event()

    def reader():
        while not done.is_set():
            try:
                vesk.server_param("ball_speed_max")
            except RuntimeError as e:
                errors.append(str(e))
                return
            time.sleep(0.001)

    server = standin("--step", "10", "--players", "still")
    thread = threading.Thread(target=reader)
    thread.start()
    try:
        vesk.run(Plain(), host=server.host, port=server.port, episodes=5, progress="off")
    finally:
        done.set()
        thread.join()
    assert errors and "cannot be read from another thread while a run is under way" in errors[0]


def test_a_server_that_does_not_answer_is_a_connection_error():
    # a port that takes the init and never answers (held, so nobody else gets it)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as silent:
        silent.bind(("127.0.0.1", 0))
        port = silent.getsockname()[1]
        run = vesk.Run(Plain(), host="127.0.0.1", port=port, server_wait_seconds=1, progress="off")
        with pytest.raises(ConnectionError, match=f"127.0.0.1:{port} did not take the trainer: no reply"):
            run.run()
        assert silent.recv(100).startswith(b"(init ")
    assert not run.registered and run.records == []


FAILING_DRILL = """
    import sys
    import vesk

    class Failing(vesk.Drill):
        def __init__(self):
            super().__init__("failing", cycle_limit=8)
            self.add_outcome(vesk.BallOutTest("out"))
            self.add_outcome(vesk.FunctionTest("never", self.never))

        def never(self, view):
            if WHERE == "outcome" and view.index == 3:
                raise ValueError("boom in the outcome of episode 3")
            return False

        def setup(self, s):
            if WHERE == "setup" and s.index == 3:
                raise ValueError("boom in the setup of episode 3")
            s.move_ball((0, 20), (0, 3))
            s.change_mode("play_on")

        def on_cycle(self, c):
            if WHERE == "cycle" and c.index == 3 and c.cycles == 2:
                raise ValueError("boom in the hook of episode 3")

        def on_episode_end(self, record):
            if WHERE == "end" and record.index == 3:
                raise ValueError("boom at the end of episode 3")

    WHERE = sys.argv[1]
    vesk.run(Failing(), standin=["--sync", "--players", "still"], episodes=10, results=sys.argv[2],
             progress="off")
    print("not reached")
"""


@pytest.mark.parametrize("where, function, finished", [
    ("setup", "setup", 2), ("cycle", "on_cycle", 2), ("outcome", "never", 2), ("end", "on_episode_end", 3)])
def test_an_exception_in_a_callback_ends_the_script_with_its_traceback(tmp_path, where, function, finished):
    results = tmp_path / "results.csv"
    proc = run_script(tmp_path, FAILING_DRILL, where, results)
    assert proc.returncode == 1, proc.stderr
    assert "not reached" not in proc.stdout
    assert "Traceback (most recent call last):" in proc.stderr
    assert f'script.py", line' in proc.stderr and f"in {function}" in proc.stderr
    assert "ValueError: boom" in proc.stderr and "episode 3" in proc.stderr
    lines = csv_lines(results)
    assert len(lines) == 1 + finished
    assert [line.split(",")[0] for line in lines[1:]] == [str(i) for i in range(1, finished + 1)]


STOPPABLE_DRILL = """
    import sys
    import time
    import vesk

    class Launch(vesk.Drill):
        def __init__(self):
            super().__init__("launch", cycle_limit=6)
            self.add_outcome(vesk.BallOutTest("out"))

        def setup(self, s):
            s.move_ball((0, 0), (s.uniform(-3, 3), 3))
            s.change_mode("play_on")

        def on_episode_end(self, record):
            if record.index == 3:
                print("running", flush=True)

    class Slow(Launch):
        def on_cycle(self, c):
            time.sleep(0.005)  # the signal lands in Python most of the time

    drill = Slow() if sys.argv[1] == "hook" else Launch()
    # a server of the test's own, or a stand-in of the run's
    server = dict(port=int(sys.argv[4])) if len(sys.argv) > 4 else dict(standin=["--step", "10", "--players", "still"])
    run = vesk.Run(drill, episodes=0, results=sys.argv[2], progress="off", **server)
    if sys.argv[3] == "catch":
        try:
            run.run()
        except KeyboardInterrupt:
            print("caught", len(run.records), run.end_reason, run.interrupted, flush=True)
    else:
        run.run()
    print("not reached")
"""


@pytest.mark.parametrize("hook", ["hook", "no_hook"])
@pytest.mark.parametrize("catch", ["catch", "uncaught"])
def test_ctrl_c_stops_the_run_and_keeps_every_finished_episode(tmp_path, hook, catch):
    script = tmp_path / "script.py"
    script.write_text(textwrap.dedent(STOPPABLE_DRILL))
    results = tmp_path / "results.csv"
    proc = subprocess.Popen([sys.executable, str(script), hook, str(results), catch], cwd=tmp_path,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert proc.stdout.readline() == "running\n"
        time.sleep(0.2)
        proc.send_signal(signal.SIGINT)
        out, err = proc.communicate(timeout=30)
    finally:
        proc.kill()
    lines = csv_lines(results)
    assert len(lines) >= 4
    if catch == "catch":
        assert proc.returncode == 0, err
        assert out == f"caught {len(lines) - 1} interrupted True\nnot reached\n"
    else:
        # Python's own ending on an uncaught KeyboardInterrupt
        assert proc.returncode in (-signal.SIGINT, 128 + signal.SIGINT, 1), err
        assert "KeyboardInterrupt" in err and "not reached" not in out
    assert "Killed" not in err


def test_every_seed_a_run_prints_can_be_given_back():
    assert vesk.Run(Plain(), seed=4294967295) is not None


class Named(vesk.Drill):
    """Records a value under the name it is given."""

    def __init__(self, name):
        super().__init__("named", cycle_limit=2)
        self.add_outcome(vesk.BallOutTest("out"))
        self.value_name = name

    def setup(self, s):
        s.record(self.value_name, 1.0)
        s.move_ball((0, 0))


@pytest.mark.parametrize("name", ["cycles", "unum", "index", "outcome", "unobserved", "ball_out_x", ""])
def test_values_cannot_take_the_name_of_a_column(standin, name):
    with pytest.raises(ValueError, match="name"):
        vesk.run(Named(name), standin=standin("--sync"), episodes=1, progress="off")


def test_a_run_that_ends_short_says_so(standin):
    """The game ends after 60 cycles: a run of 1000 episodes ends short and
    says why; a run until stopped ends there as asked."""
    short = vesk.run(Plain(), standin=["--sync", "--game-length", "60"], episodes=1000, progress="off")
    assert (short.end_reason, short.complete) == ("server", False)
    assert short.end_message.startswith("episode: ***ERROR*** the run ended after %d of 1000 episodes: the game is over"
                                        % len(short.records))
    until = vesk.run(Plain(), standin=["--sync", "--game-length", "60"], episodes=0, progress="off")
    assert (until.end_reason, until.complete, until.end_message) == ("server", True, None)
    done = vesk.run(Plain(), standin=["--sync"], episodes=2, progress="off")
    assert (done.end_reason, done.complete, done.end_message) == ("episodes", True, None)


@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="no /dev/full")
def test_a_results_file_that_cannot_be_written_raises(standin):
    run = vesk.Run(Plain(), standin=standin("--sync"), episodes=5, results="/dev/full", progress="off")
    with pytest.raises(OSError, match=r"cannot write \[/dev/full\]: No space left on device"):
        run.run()
    assert (run.end_reason, run.complete, len(run.records)) == ("write_error", False, 0)


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM], ids=["SIGINT", "SIGTERM"])
def test_signals_leave_the_server_so_that_the_next_run_is_taken(tmp_path, standin, sig):
    record = tmp_path / "record.txt"
    server = standin("--step", "10", "--players", "still", "--record", str(record))
    script = tmp_path / "script.py"
    script.write_text(textwrap.dedent(STOPPABLE_DRILL))
    proc = subprocess.Popen([sys.executable, str(script), "no_hook", str(tmp_path / "results.csv"), "catch",
                             str(server.port)], cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert proc.stdout.readline() == "running\n"
        proc.send_signal(sig)
        out, err = proc.communicate(timeout=30)
    finally:
        proc.kill()
    if sig == signal.SIGINT:
        assert proc.returncode == 0 and out.startswith("caught "), err
    else:
        # a program that does not handle SIGTERM still dies of it, after leaving
        assert proc.returncode == -signal.SIGTERM, err

    # the trainer said "(bye)" once, as the last thing it sent (the server
    # writes its record once a cycle): the next run is taken
    for _ in range(100):
        texts = [line.split(" ", 2)[2] for line in record.read_text().splitlines()]
        if "(bye)" in texts:
            break
        time.sleep(0.02)
    assert texts.count("(bye)") == 1 and texts[-1] == "(bye)", (texts[-3:], err)
    run = vesk.run(Plain(), host=server.host, port=server.port, episodes=1, progress="off")
    assert run.end_reason == "episodes"


def test_progress_off_is_quiet(tmp_path):
    proc = run_script(tmp_path, """
        import vesk

        class Plain(vesk.Drill):
            def __init__(self):
                super().__init__("plain", cycle_limit=5)
                self.add_outcome(vesk.BallOutTest("out"))

            def setup(self, s):
                s.move_ball((0, 0), (0, 3))
                s.change_mode("play_on")

        run = vesk.run(Plain(), standin=["--sync"], episodes=3, progress="off")
        print(run.end_reason)
    """)
    assert (proc.returncode, proc.stdout, proc.stderr) == (0, "episodes\n", "")


def test_a_run_waits_for_the_players_asked_for(standin):
    """The stand-in fields three players on the left (ours) and two on the
    right: a run that asks for them runs; one that asks for eleven ends
    without an episode."""
    run = vesk.run(Plain(), standin=standin("--sync"), episodes=2, wait_players=(3, 2), progress="off")
    assert (run.end_reason, len(run.records)) == ("episodes", 2)
    short = vesk.run(Plain(), standin=standin("--sync"), episodes=2, wait_players=11, wait_seconds=0.3,
                     progress="off")
    assert (short.end_reason, short.complete, len(short.records)) == ("players", False, 0)
    assert "our team [MORVEL] has 3 of 11 players on the field, theirs 2 of 11" in short.end_message
