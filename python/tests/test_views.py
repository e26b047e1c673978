"""What a run saw, in Python: trajectories as numpy arrays, read back from
the run and from files; the outcomes per bin of a drawn value against a
hand count of the results file; the replay page of a run and of files."""

import csv
import json
import math
import re

import numpy
import pytest

import vesk

from conftest import PENALTY_SERVER

L, R = vesk.Side.LEFT, vesk.Side.RIGHT


class Penalty(vesk.Drill):
    """The taker shoots by itself; the goalie stands at a drawn point of its line."""

    def __init__(self, follow=True):
        super().__init__("penalty", cycle_limit=30)
        self.follow = follow
        self.add_outcome(vesk.GoalTest("goal", vesk.Team.OURS))
        self.add_outcome(vesk.GoalieCatchTest("saved", vesk.Team.THEIRS))
        self.add_outcome(vesk.BallOutTest("wide"))

    def setup(self, s):
        keeper_y = s.draw("keeper_y", -2.0, 2.0)
        s.recover()
        s.move_player(s.their_side, 1, (52.2, keeper_y), body=180)
        s.move_player(s.our_side, 1, (40.8, 0.0), body=0)
        s.move_ball((41.5, 0.0))
        s.change_mode("play_on")
        if self.follow:
            s.track(s.their_side, 1)
            s.track(s.our_side, 1)


@pytest.fixture(scope="module")
def penalties(tmp_path_factory):
    """80 penalties with their results and trajectories files"""
    d = tmp_path_factory.mktemp("penalties")
    run = vesk.run(Penalty(), standin=PENALTY_SERVER, episodes=80, seed=4, progress="off",
                   results=d / "p.csv", trajectories=d / "p.jsonl", trajectory_cycles=5)
    assert run.complete
    return run, d


def test_trajectories_as_numpy_arrays(penalties):
    run, d = penalties
    read = vesk.read_trajectories(d / "p.jsonl")
    lines = [json.loads(line) for line in (d / "p.jsonl").read_text().splitlines()]
    assert lines[0] == {"drill": "penalty", "trajectory_format": 1, "max_cycles": 5}
    assert len(read) == len(run.records) == len(lines) - 1
    thinned = 0
    for r, t, line in zip(run.records, read, lines[1:]):
        assert (t.index, t.start_cycle, t.end_cycle, t.outcome) == (r.index, r.start_cycle, r.end_cycle, r.outcome)
        n = len(t)
        assert t.cycles.dtype == numpy.int64 and t.cycles.shape == (n,)
        assert t.ball.dtype == numpy.float64 and t.ball.shape == (n, 2)
        assert t.players.shape == (n, 2, 2)
        # the named players in their order, the goalie marked
        assert t.player_ids == [(R, 1), (L, 1)] and t.goalies == [True, False]
        # the same numbers as the file's own text
        assert t.cycles.tolist() == line["cycles"]
        assert t.ball.tolist() == line["ball"]
        assert t.players[:, 0, :].tolist() == line["players"][0]["pos"]
        # the last observation is the record's end; at most 5 kept, the rest thinned
        assert t.cycles[-1] == r.end_cycle and tuple(t.ball[-1]) == tuple(r.ball_end)
        assert n <= 6 and (t.every == 1) == (n == r.cycles)
        thinned += t.every > 1
        assert (t.ball_out is None) == (r.ball_out is None) and (t.out_cycle is None) == (r.ball_out is None)
        if r.ball_out is not None:
            assert tuple(t.ball_out) == tuple(r.ball_out) and t.out_cycle == r.end_cycle
        assert t.unobserved == []
        # the run gives the same
        again = run.trajectory(r.index)
        assert again.cycles.tolist() == t.cycles.tolist() and numpy.array_equal(again.players, t.players)
    assert thinned > 0


def test_trajectories_of_every_player_and_the_errors(standin, tmp_path):
    run = vesk.run(Penalty(follow=False), standin=PENALTY_SERVER, episodes=3, seed=4, progress="off",
                   trajectories=tmp_path / "all.jsonl")
    # none named: every player, left before right
    assert run.trajectory(1).player_ids == [(L, 1), (R, 1)]
    with pytest.raises(IndexError, match="no episode 4"):
        run.trajectory(4)
    with pytest.raises(ValueError, match="trajectories=PATH"):
        vesk.run(Penalty(), standin=PENALTY_SERVER, episodes=1, progress="off").trajectory(1)
    with pytest.raises(FileNotFoundError):
        vesk.read_trajectories(tmp_path / "none.jsonl")
    (tmp_path / "bad.jsonl").write_text((tmp_path / "all.jsonl").read_text() + '{"index":9,"cycles":[1]}\n')
    with pytest.warns(RuntimeWarning, match="bad.jsonl:5"):
        assert len(vesk.read_trajectories(tmp_path / "bad.jsonl")) == 3
    with pytest.raises(ValueError, match="trajectory_cycles"):
        vesk.Run(Penalty(), standin=True, trajectory_cycles=1)


def test_the_breakdown_by_a_drawn_value_matches_a_hand_count(penalties):
    run, d = penalties
    with open(d / "p.csv", newline="") as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    values = [float(row["keeper_y"]) for row in rows]
    lo, hi = min(values), max(values)
    hand = [dict(episodes=0, goal=0, saved=0, wide=0, time_out=0) for _ in range(4)]
    for v, row in zip(values, rows):
        b = next((i - 1 for i in (1, 2, 3) if v < lo + (hi - lo) * i / 4), 3)
        hand[b]["episodes"] += 1
        hand[b][row["outcome"]] += 1

    for b in (run.breakdown("keeper_y", bins=4),
              vesk.breakdown(vesk.read_results(d / "p.csv"), "keeper_y", bins=4, outcomes=list(run.summary.counts()))):
        assert b.value == "keeper_y" and b.episodes == 80 and b.without == 0
        assert b.outcomes == ["goal", "saved", "wide", "time_out"]
        assert b.edges[0] == lo and b.edges[-1] == hi and len(b.edges) == 5
        assert [dict(episodes=x["episodes"], **x["counts"]) for x in b.bins] == hand
        for x in b.bins:
            assert math.isclose(sum(x["shares"].values()), 1.0) or x["episodes"] == 0
        text = str(b)
        assert text.startswith("by keeper_y: 80 episodes in 4 bins") and text.count("\n  [") == 4
        assert re.search(r"\]\s+%d\s" % hand[3]["episodes"], text)

    with pytest.raises(ValueError, match="no record has a value"):
        run.breakdown("speed")
    with pytest.raises(ValueError, match="bins"):
        run.breakdown("keeper_y", bins=0)
    with pytest.raises(TypeError, match="records\\[0\\]"):
        vesk.breakdown([1], "keeper_y")


def page_data(path):
    text = path.read_text()
    found = re.search(r'<script type="application/json" id="vesk-data">(.*?)</script>', text, re.S)
    assert found and "http://" not in text.replace("http://www.w3.org/2000/svg", "")
    return json.loads(found.group(1))


def test_the_replay_page_of_a_run_and_of_files(penalties, standin, tmp_path):
    run, d = penalties
    run.write_html(tmp_path / "run.html")
    data = page_data(tmp_path / "run.html")
    assert data["title"] == "penalty" and data["outcomes"] == ["goal", "saved", "wide", "time_out"]
    assert len(data["records"]) == 80 and len(data["replays"]) == 80 and data["runs"] == 0
    assert data["values"] == ["keeper_y"]

    # two runs' files: each a run, their trajectories by run
    other = vesk.run(Penalty(), standin=PENALTY_SERVER, episodes=10, seed=5, progress="off",
                     results=tmp_path / "q.csv", trajectories=tmp_path / "q.jsonl", html=tmp_path / "own.html")
    assert len(page_data(tmp_path / "own.html")["replays"]) == 10
    vesk.write_html(results=[d / "p.csv", tmp_path / "q.csv"], trajectories=[d / "p.jsonl", tmp_path / "q.jsonl"],
                    path=tmp_path / "both.html", title="two runs")
    both = page_data(tmp_path / "both.html")
    assert both["title"] == "two runs" and both["runs"] == 2
    assert sorted({r[0] for r in both["records"]}) == [1, 2] and len(both["records"]) == 90
    assert sorted({t["run"] for t in both["replays"]}) == [1, 2] and len(both["replays"]) == 90
    assert other.episodes == 10

    with pytest.raises(FileNotFoundError):
        vesk.write_html(results=[tmp_path / "none.csv"], path=tmp_path / "x.html")
    with pytest.raises(ValueError, match="one file per results file"):
        vesk.write_html(results=[d / "p.csv"], trajectories=[d / "p.jsonl", d / "p.jsonl"], path=tmp_path / "x.html")
    with pytest.raises(TypeError, match="list of paths"):
        vesk.write_html(results=str(d / "p.csv"), path=tmp_path / "x.html")
    with pytest.raises(OSError):
        vesk.write_html(results=[d / "p.csv"], path=tmp_path / "no" / "such" / "x.html")
    assert not (tmp_path / "x.html").exists()
