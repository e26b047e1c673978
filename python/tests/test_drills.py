"""Python drills against the stand-in: known outcomes, the per-cycle hook
and outcome functions (and that Python is not entered without them), the
world model and parameters, every trainer command, results, the stand-in."""

import math
import os
import re
import threading
import time

import pytest

import vesk

from conftest import csv_lines

L, R = vesk.Side.LEFT, vesk.Side.RIGHT

# where the ball and three players start, and how the episode must end
SCENARIOS = [
    # (name, ball, vel, our 1, their goalie 1, their 2, outcome, cycles or None, player involved)
    # 40 + 3 + 2.82 + 2.65 + 2.49 = 50.96, then 53.31 beyond the goal line
    ("goal", (40, 0), (3, 0), (-40, -20), (45, 30), (-40, 20), "goal", 5, None),
    ("save", (44, 0), (1.6, 0), (-40, -20), (51, 0), (-40, 20), "saved", None, (R, 1)),
    # 20 + 3 + 2.82 + ... passes the touch line at the sixth step
    ("out", (0, 20), (0, 3), (-40, -20), (50, 0), (40, -20), "out", 6, None),
    ("nobody near", (0, 0), (0, 0), (-40, -20), (50, 0), (40, -20), "time_out", 12, None),
    ("interception", (0, 0), (2, 0), (-40, -20), (50, 0), (10, 0), "intercepted", None, (R, 2)),
    ("pass", (0, 0), (-2, 0), (-10, 0), (50, 0), (40, 20), "reached", None, (L, 1)),
    # our player right behind the ball kicks it into the empty goal
    ("shot", (40, 0), (0, 0), (39.4, 0), (45, 30), (-40, 20), "goal", None, (L, 1)),
]

SCRIPTED_SERVER = ["--sync", "--left-size", "1", "--right-size", "2", "--players", "kick"]


class ScriptedDrill(vesk.Drill):
    """Plays SCENARIOS in turn."""

    def __init__(self):
        super().__init__("scripted", cycle_limit=12)
        self.add_outcome(vesk.GoalTest("goal"))
        self.add_outcome(vesk.GoalieCatchTest("saved", vesk.Team.THEIRS))
        self.add_outcome(vesk.BallOutTest("out"))
        self.add_outcome(vesk.KickableTest("reached", vesk.Team.OURS))
        self.add_outcome(vesk.KickableTest("intercepted", vesk.Team.THEIRS, skip_goalies=True))

    def setup(self, s):
        _, ball, vel, ours, keeper, theirs, *_ = SCENARIOS[(s.index - 1) % len(SCENARIOS)]
        s.recover()
        s.move_player(s.our_side, 1, ours, body=0)
        s.move_player(s.their_side, 1, keeper, body=180)
        s.move_player(s.their_side, 2, theirs, body=180)
        s.move_ball(ball, vel)
        s.change_mode("play_on")


def test_known_outcomes_in_python_without_entering_python_per_cycle(tmp_path):
    results = tmp_path / "scripted.csv"
    run = vesk.run(ScriptedDrill(), standin=SCRIPTED_SERVER, episodes=2 * len(SCENARIOS), seed=5,
                   results=results, progress="off")

    assert run.end_reason == "episodes"
    assert run.episodes == 2 * len(SCENARIOS)
    for i, r in enumerate(run.records):
        name, ball, _, _, _, _, outcome, cycles, who = SCENARIOS[i % len(SCENARIOS)]
        assert (r.index, r.outcome) == (i + 1, outcome), name
        if cycles is not None:
            assert r.cycles == cycles, name
        assert r.end_cycle - r.start_cycle == r.cycles >= 1, name
        assert (r.side, r.unum) == (who if who else (vesk.Side.NEUTRAL, 0)), name
        assert r.ball_start == ball, name
        # where it left the field, a ball's size beyond the line: not where the referee put it back
        assert (r.ball_out is not None) == (outcome in ("goal", "out")), name
        if name == "goal":
            assert tuple(r.ball_out) == (52.585, 0.0)
        if name == "out":
            assert r.ball_out.y == 34.085 and r.ball_out.x == 0.0 and r.ball_end != r.ball_out
        if i >= len(SCENARIOS):
            # the same situation plays out the same way every time
            assert r.cycles == run.records[i - len(SCENARIOS)].cycles, name

    # one call into Python per episode (its setup), none per cycle
    assert sum(r.cycles for r in run.records) > 4 * run.episodes
    assert run.python_calls == run.episodes

    lines = csv_lines(results)
    assert lines[0] == ("index,start_cycle,end_cycle,cycles,outcome,side,unum,"
                        "ball_start_x,ball_start_y,ball_end_x,ball_end_y,unobserved,ball_out_x,ball_out_y")
    assert len(lines) == 1 + run.episodes
    # a synchronous server on the loopback loses no see_global
    assert [r.unobserved for r in run.records] == [0] * run.episodes
    assert run.summary.unobserved_episodes == 0
    assert "unobserved" not in str(run.summary)
    assert run.summary.counts() == {"goal": 4, "saved": 2, "out": 2, "reached": 2, "intercepted": 2, "time_out": 2}
    assert run.summary.episodes == run.episodes
    assert "goal" in str(run.summary)


class HookDrill(vesk.Drill):
    """A ball nobody reaches: the hook moves it at the first cycle and ends
    the episode at the third; an outcome function sees every cycle."""

    def __init__(self):
        super().__init__("hook", cycle_limit=10)
        self.function_calls = 0
        self.add_outcome(vesk.FunctionTest("far_right", self.far_right))
        self.hook_cycles = []
        self.ended = []

    def far_right(self, view):
        self.function_calls += 1
        assert view.world.ball_pos == view.ball_pos
        return view.ball_pos.x > 30.0 and (vesk.Side.RIGHT, 2)

    def setup(self, s):
        s.move_player(s.our_side, 1, (-40, -20))
        s.move_ball((0, 0) if s.index % 2 else (0, 0.5))
        s.change_mode("play_on")

    def on_cycle(self, c):
        self.hook_cycles.append((c.index, c.cycles, c.steps))
        if c.index % 2 == 0 and c.cycles == 1:
            c.move_ball((40, 0))  # the outcome function ends it next cycle
        elif c.cycles == 3:
            c.end("stopped_by_hook", who=(vesk.Side.LEFT, 1))

    def on_episode_end(self, record):
        self.ended.append(record)


def test_cycle_hook_and_outcome_function_are_called_at_every_cycle():
    drill = HookDrill()
    run = vesk.run(drill, standin=["--sync", "--players", "still"], episodes=4, progress="off")

    assert [r.outcome for r in run.records] == ["stopped_by_hook", "far_right"] * 2
    assert [(r.side, r.unum) for r in run.records] == [(L, 1), (R, 2)] * 2
    assert [r.cycles for r in run.records] == [3, 2, 3, 2]
    assert drill.hook_cycles == [(1, 1, 1), (1, 2, 2), (1, 3, 3), (2, 1, 1),
                                 (3, 1, 1), (3, 2, 2), (3, 3, 3), (4, 1, 1)]
    assert [r.index for r in drill.ended] == [1, 2, 3, 4]
    assert run.summary.counts() == {"far_right": 2, "time_out": 0, "stopped_by_hook": 2}
    # every call into Python is one of the drill's: setups, hooks, the outcome function, the ends
    assert drill.function_calls == len(drill.hook_cycles) + 2
    profile = run.python_profile
    assert {kind: calls for kind, (calls, _) in profile.items()} == {
        "setup": 4, "on_cycle": len(drill.hook_cycles), "outcome": drill.function_calls, "on_episode_end": 4}
    assert run.python_calls == sum(calls for calls, _ in profile.values())
    assert run.python_seconds == pytest.approx(sum(seconds for _, seconds in profile.values()))
    assert run.python_seconds > 0.0


@pytest.mark.parametrize("where, recorded", [("setup", 2), ("on_cycle", 2), ("on_episode_end", 3)])
def test_a_drill_stops_its_run(tmp_path, where, recorded):
    class Stopping(vesk.Drill):
        def __init__(self):
            super().__init__("stopping", cycle_limit=3)
            self.calls = []
            self.after_stop = []

        def setup(self, s):
            self.calls.append(("setup", s.index))
            s.move_ball((0, 0))
            if where == "setup" and s.index == 3:
                self.stop()
                self.after_stop.append(s.move_ball((1, 1)))

        def on_cycle(self, c):
            self.calls.append(("on_cycle", c.index))
            if where == "on_cycle" and c.index == 3:
                c.end("ignored")
                self.stop()
                self.after_stop.append(c.move_ball((1, 1)))

        def on_episode_end(self, record):
            self.calls.append(("on_episode_end", record.index))
            assert [r.index for r in run.records] == list(range(1, record.index + 1))
            if where == "on_episode_end" and record.index == 3:
                self.stop()

    drill = Stopping()
    record = tmp_path / "record.txt"
    server = vesk.StandIn("--sync", "--players", "still", "--record", str(record))
    run = vesk.Run(drill, standin=server, episodes=10, progress="off")
    run.run()
    # the trainer leaves with one "(bye)", and nothing goes out after it (the
    # server writes its record once a cycle)
    for _ in range(100):
        if "(bye)" in record.read_text():
            break
        time.sleep(0.02)
    server.stop()
    assert run.end_reason == "stopped"
    texts = [line.split(" ", 2)[2] for line in record.read_text().splitlines()]
    assert texts.count("(bye)") == 1 and texts[-1] == "(bye)"
    assert drill.after_stop == ([] if where == "on_episode_end" else [False])
    assert [r.outcome for r in run.records] == ["time_out"] * recorded
    # nothing is called after the stop
    assert drill.calls[-1] == (where, 3)
    with pytest.raises(RuntimeError, match="the drill is not running"):
        drill.stop()


class StillDrill(vesk.Drill):
    def __init__(self, cycle_limit):
        super().__init__("still", cycle_limit=cycle_limit)
        self.add_outcome(vesk.BallOutTest("out"))

    def setup(self, s):
        s.move_ball((0, 0))
        s.change_mode("play_on")


def test_the_loop_runs_without_the_gil():
    ticks = []
    stop = threading.Event()

    def ticker():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.001)

    thread = threading.Thread(target=ticker)
    thread.start()
    try:
        start = time.monotonic()
        run = vesk.run(StillDrill(cycle_limit=20), standin=["--step", "10", "--players", "still"],
                       episodes=2, progress="off")
        end = time.monotonic()
    finally:
        stop.set()
        thread.join()
    assert run.python_calls == 2
    # 40 cycles of 10 ms: the other thread ran all along, not only during the two setups
    assert end - start >= 0.3
    assert len([t for t in ticks if start <= t <= end]) >= 50


class WorldDrill(vesk.Drill):
    """Places the players, changes a player type, and reads everything back."""

    def __init__(self):
        super().__init__("world", cycle_limit=2)
        self.seen = {}

    def setup(self, s):
        self.seen["setup_players"] = [(p.side, p.unum) for p in s.world.players]
        self.seen["goalie"] = s.goalie(s.their_side)
        self.seen["sides"] = (s.our_side, s.their_side, s.team_name(s.our_side), s.team_name(s.their_side))
        s.move_player(vesk.Side.LEFT, 1, (-10, 5), body=90)
        s.move_player(vesk.Side.LEFT, 2, (-20, -5), body=-45)
        s.move_player(vesk.Side.RIGHT, 1, (50, 0), body=180)
        s.move_player(vesk.Side.RIGHT, 2, (10, 10))
        s.change_player_type(vesk.Side.LEFT, 2, 3)
        s.move_ball((-10.5, 5), (0, 0))
        s.change_mode("play_on")

    def on_cycle(self, c):
        w = c.world
        self.seen["players"] = {(p.side, p.unum): p for p in w.players}
        self.seen["left"] = [p.unum for p in w.players_of("l")]
        self.seen["player"] = w.player(vesk.Side.RIGHT, 2)
        self.seen["missing"] = w.player(vesk.Side.RIGHT, 9)
        self.seen["mode"] = (w.play_mode, w.game_mode.type, c.game_mode.play_mode, w.game_mode.clock_stopped)
        self.seen["time"] = (w.time, c.time, c.start_time, c.cycles)
        self.seen["teams"] = w.team_names
        self.seen["ball"] = (w.ball_pos, w.ball_vel, w.ball_status)
        self.seen["kickable"] = [(p.side, p.unum) for p in w.kickable_players]
        self.seen["view_kickable"] = [(p.side, p.unum) for p in c.kickable]
        self.seen["last_kicker"] = c.last_kicker
        self.seen["nearest"] = w.nearest_player((11, 11)).unum
        self.seen["params"] = (vesk.server_param("ball_speed_max"), vesk.player_param("player_types"),
                               len(vesk.player_types()))
        self.world = w


def test_world_model_and_parameters_from_python():
    drill = WorldDrill()
    run = vesk.run(drill, standin=["--sync", "--players", "still", "--left-size", "2", "--right-size", "2",
                                   "--player-types", "5", "--server-param", "ball_speed_max=3.1"],
                   episodes=1, progress="off")
    seen = drill.seen

    assert sorted(seen["setup_players"]) == [(R, 1), (R, 2), (L, 1), (L, 2)]
    assert seen["goalie"].unum == 1 and seen["goalie"].goalie and seen["goalie"].side == R
    assert seen["sides"] == (L, R, "MORVEL", "RIVALS")

    players = seen["players"]
    assert (players[(L, 1)].pos, players[(L, 1)].body, players[(L, 1)].vel) == ((-10, 5), 90, (0, 0))
    assert (players[(L, 2)].pos, players[(L, 2)].body, players[(L, 2)].type) == ((-20, -5), -45, 3)
    assert players[(R, 1)].goalie and not players[(L, 1)].goalie
    assert players[(L, 2)].kickable_area == pytest.approx(vesk.player_types()[3].kickable_area)
    assert seen["left"] == [1, 2]
    assert seen["player"].pos == (10, 10) and seen["missing"] is None
    assert seen["mode"] == ("play_on", "play_on", "play_on", False)
    world_time, time_now, start, cycles = seen["time"]
    assert world_time == time_now and time_now.cycle == start.cycle + cycles and cycles == 1
    assert seen["teams"] == ("MORVEL", "RIVALS")
    assert seen["ball"] == ((-10.5, 5), (0, 0), "in_field")
    assert seen["kickable"] == seen["view_kickable"] == [(L, 1)]
    assert seen["last_kicker"] == (L, 1)
    assert seen["nearest"] == 2
    assert seen["params"] == (3.1, 5, 5)
    assert vesk.server_param()["ball_speed_max"] == 3.1

    # the world model is gone with the run
    with pytest.raises(RuntimeError, match="the run has ended"):
        drill.world.ball_pos


def test_every_trainer_command_is_sent_and_the_episode_still_counts(tmp_path):
    record = tmp_path / "record.txt"

    class CommandDrill(vesk.Drill):
        def __init__(self):
            super().__init__("commands", cycle_limit=5)
            self.add_outcome(vesk.GoalTest("goal"))
            self.sent = []

        def setup(self, s):
            self.sent = [
                s.move_ball((40, 0), (3, 0)),
                s.move_player("l", 1, (-40, -20)),
                s.move_player("right", 1, (45, 30), body=180),
                s.change_mode("play_on"),
                s.recover(),
                s.say("hello"),
                s.kick_off(),
                s.look(),
                s.check_ball(),
                s.team_names(),
                s.ear(True),
                s.eye(True),
                s.change_player_type(vesk.Side.LEFT, 1, 2),
                # once: the client starts new zlib streams at each confirmation
                s.compression(1) if s.index == 1 else True,
            ]

        def on_cycle(self, c):
            if c.cycles == 1:
                c.check_ball()

    drill = CommandDrill()
    run = vesk.run(drill, standin=["--sync", "--left-size", "1", "--right-size", "1", "--players", "still",
                                   "--record", str(record)], episodes=2, progress="off")
    assert drill.sent == [True] * 14
    assert [(r.outcome, r.cycles) for r in run.records] == [("goal", 5)] * 2

    texts = [line.split(" ", 2)[2] for line in record.read_text().splitlines()]
    # two setups; the trainer's own requests at the start; the hook's check_ball at each first cycle
    for expected, count in [("(move (ball) 40 0 0 3 0)", 2), ("(move (player MORVEL 1) -40 -20)", 2),
                            ("(move (player RIVALS 1) 45 30 180)", 2), ("(change_mode play_on)", 2),
                            ("(recover)", 2), ("(say hello)", 2), ("(start)", 2), ("(look)", 2),
                            ("(check_ball)", 4), ("(team_names)", 3), ("(ear on)", 3), ("(eye on)", 3),
                            ("(change_player_type MORVEL 1 2)", 2), ("(compression 1)", 1)]:
        assert texts.count(expected) == count, expected


def test_results_as_a_list_and_as_files(tmp_path):
    csv, jsonl = tmp_path / "run.csv", tmp_path / "run.jsonl"
    runs = [vesk.run(ScriptedDrill(), standin=SCRIPTED_SERVER, episodes=len(SCENARIOS), seed=3, results=path,
                     progress="off", game_log="logs/game 1.rcg") for path in (csv, jsonl)]
    assert [r.as_dict() for r in runs[0].records] == [r.as_dict() for r in runs[1].records]

    for path in (csv, jsonl):
        read = vesk.read_results(path)
        assert [r.as_dict() for r in read] == [r.as_dict() for r in runs[0].records]
        # the list written again, with the drill, its outcomes and the game log, is the file the run wrote
        again = tmp_path / ("again" + path.suffix)
        vesk.write_results(runs[0].records, again, drill="scripted", outcomes=list(runs[0].summary.counts()),
                           game_log="logs/game 1.rcg")
        assert again.read_bytes() == path.read_bytes()
        assert path.read_text().startswith(
            "#drill,scripted\n#outcomes,goal,saved,out,reached,intercepted,time_out\n#game_log,logs/game 1.rcg\n"
            if path.suffix == ".csv" else
            '{"drill":"scripted","outcomes":["goal","saved","out","reached","intercepted","time_out"],'
            '"game_log":"logs/game 1.rcg"}\n')
        assert vesk.results_info(path) == {
            "drill": "scripted", "outcomes": ["goal", "saved", "out", "reached", "intercepted", "time_out"],
            "game_log": "logs/game 1.rcg", "runs": []}

    first = runs[0].records[0].as_dict()
    assert first["outcome"] == "goal" and first["side"] is None and first["values"] == {}
    assert first["ball_start_x"] == 40.0


def test_results_files_of_older_and_other_writers(tmp_path):
    head = "index,start_cycle,end_cycle,cycles,outcome,side,unum,ball_start_x,ball_start_y,ball_end_x,ball_end_y"
    files = {
        # before the unobserved column: every cycle counts as seen
        "old.csv": head + ",aim_y\n1,0,7,7,goal,l,9,41.5,0,53.5,-0.1,0.5\n",
        "new.csv": head + ",unobserved,aim_y\n1,0,7,7,goal,l,9,41.5,0,53.5,-0.1,3,0.5\n",
        # null: a number that was not finite
        "nan.jsonl": '{"index":1,"start_cycle":0,"end_cycle":7,"cycles":7,"outcome":"goal","side":"l","unum":9,'
                     '"ball_start_x":41.5,"ball_start_y":0,"ball_end_x":null,"ball_end_y":-0.1,"unobserved":1,'
                     '"values":{"aim_y":null}}\n',
    }
    read = {}
    for name, text in files.items():
        (tmp_path / name).write_text(text)
        read[name] = vesk.read_results(tmp_path / name)
        assert [r.outcome for r in read[name]] == ["goal"], name
    assert (read["old.csv"][0].unobserved, read["new.csv"][0].unobserved, read["nan.jsonl"][0].unobserved) == (0, 3, 1)
    assert read["new.csv"][0].as_dict()["unobserved"] == 3
    nan = read["nan.jsonl"][0]
    assert math.isnan(nan.ball_end.x) and nan.ball_end.y == -0.1 and math.isnan(nan.values["aim_y"])

    # none says where the ball left the field
    assert [r.ball_out for name in files for r in read[name]] == [None] * 3
    assert read["nan.jsonl"][0].as_dict()["ball_out_x"] is None

    # written again: the newer columns (empty, null: not given), and NaN as the format writes it
    vesk.write_results(read["new.csv"], tmp_path / "again.csv")
    assert (tmp_path / "again.csv").read_text() == (
        head + ",unobserved,ball_out_x,ball_out_y,aim_y\n1,0,7,7,goal,l,9,41.5,0,53.5,-0.1,3,,,0.5\n")
    vesk.write_results(read["nan.jsonl"], tmp_path / "again.jsonl")
    assert (tmp_path / "again.jsonl").read_text() == files["nan.jsonl"].replace(
        '"unobserved":1,', '"unobserved":1,"ball_out_x":null,"ball_out_y":null,')
    vesk.write_results(read["nan.jsonl"], tmp_path / "nan.csv")
    assert csv_lines(tmp_path / "nan.csv")[1] == "1,0,7,7,goal,l,9,41.5,0,nan,-0.1,1,,,nan"

    # columns that cannot be told apart: the file is refused with a warning
    (tmp_path / "twice.csv").write_text("index,outcome,aim_y,aim_y\n1,goal,1,2\n")
    with pytest.warns(RuntimeWarning, match=r"names the column \[aim_y\] twice"):
        assert vesk.read_results(tmp_path / "twice.csv") == []


def test_drawn_values_follow_the_seed():
    class Draws(vesk.Drill):
        def __init__(self):
            super().__init__("draws", cycle_limit=1)

        def setup(self, s):
            s.draw("a", -1.0, 1.0)
            s.record("b", s.uniform(10.0, 20.0))
            s.move_ball((0, 0))

    def values(seed):
        run = vesk.run(Draws(), standin=["--sync", "--players", "still"], episodes=3, seed=seed, progress="off")
        assert run.seed == seed
        return [r.values for r in run.records]

    first = values(11)
    assert list(first[0]) == ["a", "b"]
    assert all(-1.0 <= v["a"] < 1.0 and 10.0 <= v["b"] < 20.0 for v in first)
    assert values(11) == first
    assert values(12) != first


def test_standin_lifecycle(standin, tmp_path):
    assert vesk.standin_path() == os.environ["VESK_TEST_STANDIN"]

    log = tmp_path / "standin.log"
    with vesk.StandIn(sync=True, left_size=1, place=["l,1,-5,0", "r,1,52,0"], log=log) as server:
        assert server.running and 0 < server.port < 65536 and server.host == "127.0.0.1"
        assert server.args.count("--place") == 2 and "--sync" in server.args and "--no-svg" in server.args
        pid = server.pid
    assert not server.running
    assert re.search(r"standin: trainer port \d+", server.output())
    assert "standin: trainer port" in log.read_text()
    with pytest.raises(ProcessLookupError):
        os.kill(pid, 0)

    # a server that cannot start says why
    with pytest.raises(RuntimeError, match=r"exited with status \d+ before it named its port"):
        standin("--no-such-option")
    with pytest.raises(FileNotFoundError):
        standin(path=tmp_path / "no_such_server")
