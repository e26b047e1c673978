"""The learning environment against the real server (rcssserver): every
action shows in the server's own game log at the cycle of the observation
it answered and takes effect in the next; the same drill, seed and actions
give the same observations on the stand-in; the player's own view (the
sample team as opponents: test_opponents.py, on both servers).
Skips without a server binary (RCSSSERVER or rcssserver on the PATH)."""

import os
import re
import shutil

import numpy as np
import pytest

import vesk
from conftest import Field

RCSSSERVER = os.environ.get("RCSSSERVER") or shutil.which("rcssserver")
pytestmark = pytest.mark.skipif(not RCSSSERVER or not os.access(RCSSSERVER, os.X_OK),
                                reason="no rcssserver (set RCSSSERVER)")

L = vesk.OBSERVATION_LAYOUT
BALL, SELF = L["ball"], L["self"]
FIELD = {name: i for i, name in enumerate(L["player_fields"])}
VIEW = {name: i for i, name in enumerate(L["view"])}

#: no random noise on either server: the same actions then give the same play
QUIET_RCSSSERVER = ["server::player_rand=0", "server::ball_rand=0", "server::kick_rand=0",
                    "server::wind_force=0", "server::wind_rand=0", "server::wind_none=true"]
QUIET_STANDIN = ["--left-size", "1", "--right-size", "0", "--server-param", "player_rand=0",
                 "--server-param", "ball_rand=0", "--server-param", "kick_rand=0"]


#: a scripted sequence: (kind, arguments)
SCRIPT = [("kick", 30.0, 0.0), ("noop",), ("dash", 100.0, 0.0), ("turn", 45.0), ("noop",), ("dash", 80.0, 0.0),
          ("turn", -30.0), ("noop",), ("dash", 100.0, 30.0), ("noop",), ("turn", 90.0), ("dash", 60.0, 0.0),
          ("noop",), ("noop",)]

SHOW = re.compile(r"^\(show (\d+) ")
PLAYER = re.compile(r"\(\(l 1\) \d+ \S+ (\S+) (\S+) (\S+) (\S+) (\S+) (\S+).*?\(c ([\d ]+)\)")
BALL_RE = re.compile(r"\(\(b\) (\S+) (\S+) (\S+) (\S+)\)")


def read_rcg(path):
    """cycle -> (ball x, y, vx, vy), (l1 x, y, vx, vy, body), (kick, dash, turn counts); the last show of a cycle."""
    shows = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = SHOW.match(line)
            if not m:
                continue
            p = PLAYER.search(line)
            b = BALL_RE.search(line)
            if not p or not b:
                continue
            counts = [int(c) for c in p.group(7).split()]
            shows[int(m.group(1))] = (tuple(map(float, b.groups())), tuple(map(float, p.groups()[:5])),
                                      tuple(counts[:3]))
    return shows


def run_script(**server):
    """The script's observations (one per step, the first the episode's first) and each step's cycle."""
    observations, cycles = [], []
    with vesk.Env(Field(), actions="low_level", episodes=1, seed=1, **server) as env:
        obs, info = env.reset()
        observations.append(obs)
        for action in SCRIPT:
            cycles.append(info["cycle"])
            obs, _, term, trunc, info = env.step(action)
            assert not info["late"] and not term and not trunc
            observations.append(obs)
            assert info["cycle"] == cycles[-1] + 1
    return np.array(observations), cycles


def test_every_action_is_executed_in_the_cycle_whose_observation_it_answered(tmp_path):
    log = str(tmp_path / "game.rcg")
    server = vesk.RcssServer(game_log=log)
    try:
        observations, cycles = run_script(rcssserver=server)
    finally:
        server.stop()
    shows = read_rcg(log)
    names = ("kick", "dash", "turn")
    for step, (action, cycle) in enumerate(zip(SCRIPT, cycles)):
        before, after = shows[cycle], shows[cycle + 1]
        # the commands the server took in cycle t show in the counts from cycle t + 1 on
        taken = [a - b for a, b in zip(after[2], before[2])]
        assert taken == [int(action[0] == n) for n in names], "step %d (%s) at cycle %d" % (step, action, cycle)
        # and their effect in the next cycle's positions
        ball0, ball1 = before[0], after[0]
        me0, me1 = before[1], after[1]
        if action[0] == "kick":
            assert np.hypot(ball0[2], ball0[3]) == 0.0 and np.hypot(ball1[2], ball1[3]) > 0.3
        if action[0] == "turn":
            assert abs((me1[4] - me0[4] + 180) % 360 - 180) > 5.0
        else:
            assert me1[4] == pytest.approx(me0[4], abs=1e-3)
        if action[0] == "dash":
            # faster than the decay of the last speed alone (player_decay 0.4)
            assert np.hypot(me1[2], me1[3]) > 0.4 * np.hypot(me0[2], me0[3]) + 0.1
        # the next observation is that cycle, as the log shows it
        obs = observations[step + 1]
        assert obs[SELF + FIELD["x"]] == pytest.approx(me1[0], abs=2e-3)
        assert obs[SELF + FIELD["y"]] == pytest.approx(me1[1], abs=2e-3)
        assert obs[BALL] == pytest.approx(ball1[0], abs=2e-3)
        # (the see_global gives bodies in whole degrees, the log with decimals)
        body = np.degrees(np.arctan2(obs[SELF + FIELD["sin_body"]], obs[SELF + FIELD["cos_body"]]))
        assert abs((body - me1[4] + 180) % 360 - 180) <= 0.5 + 1e-3


def test_the_stand_in_moves_as_the_real_server_does():
    # Without noise both servers run the same models on the same state, so
    # the observations differ only by how each prints its see_global and
    # by float rounding.  Positions and velocities are printed with 4
    # decimals: within 0.005 over the script's 14 cycles.  Bodies are
    # printed in whole degrees, so a body whose true values differ by a
    # hundredth of a degree may read one degree apart: cos and sin of the
    # body within 0.02 (sin 1 degree = 0.0175).  Everything else (flags,
    # play mode, cycles, absent slots) is equal.
    real, _ = run_script(rcssserver=vesk.RcssServer(params=QUIET_RCSSSERVER))
    standin, _ = run_script(standin=QUIET_STANDIN)
    assert real.shape == standin.shape
    body = [SELF + FIELD["cos_body"], SELF + FIELD["sin_body"]]
    rest = [j for j in range(real.shape[1]) if j not in body]
    np.testing.assert_allclose(standin[:, rest], real[:, rest], atol=5e-3)
    np.testing.assert_allclose(standin[:, body], real[:, body], atol=0.02)


def test_the_players_own_view():
    with vesk.Env(Field(), observation="both", seed=1, rcssserver=True) as env:
        obs, _ = env.reset()
        for _ in range(3):
            obs, *_ = env.step(0)
        view = obs["view"]
        assert view[VIEW["see_age"]] >= 0 and view[VIEW["ball_seen"]] == 1.0
        assert view[VIEW["ball_dist"]] == pytest.approx(0.5, abs=0.2)
        assert view[VIEW["ball_dir"]] == pytest.approx(0.0, abs=15.0)
        assert obs["state"][BALL] == pytest.approx(10.5)


def test_agents_of_both_sides():
    class Duel(vesk.Drill):
        def __init__(self):
            super().__init__("duel", cycle_limit=30)
            self.add_outcome(vesk.GoalTest("goal", vesk.Team.OURS))
            self.add_outcome(vesk.GoalieCatchTest("saved", vesk.Team.THEIRS))
            self.add_outcome(vesk.BallOutTest("out"))

        def setup(self, s):
            s.move_ball((40.5, 0.0))
            s.move_player(s.our_side, 1, (40.0, 0.0), body=0)
            s.move_player(s.their_side, 1, (51.0, 5.0), body=180)
            s.change_mode("play_on")

    env = vesk.ParallelEnv(Duel(), ["l", "r:goalie"], seed=1, rcssserver=True)
    try:
        assert env.possible_agents == ["l1", "r1"]
        obs, _ = env.reset()
        assert obs["r1"][SELF + FIELD["goalie"]] == 1.0 and obs["r1"][SELF + FIELD["x"]] == pytest.approx(51.0)
        kick = vesk.DISCRETE_ACTIONS.index("kick_to_goal")
        obs, rewards, terms, truncs, infos = env.step({"l1": kick, "r1": 0})
        while not terms["l1"] and not truncs["l1"]:
            obs, rewards, terms, truncs, infos = env.step({"l1": 0, "r1": 0})
        assert infos["l1"]["outcome"] == "goal" and rewards == {"l1": 1.0, "r1": -1.0}
    finally:
        env.close()
