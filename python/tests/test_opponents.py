"""The sample team as the environment's opponents, on both servers: its
players move, its goalie saves shots aimed at it, a server without the
full state it needs shows the team's own warning, a team that cannot
register shows its own words; nothing the environment started is left.
The rcssserver cases skip without a server binary (RCSSSERVER or
rcssserver on the PATH)."""

import os
import shutil
import sys

import numpy as np
import pytest

import vesk
from conftest import EXAMPLES_DIR, Field, processes_left

sys.path.insert(0, EXAMPLES_DIR)
import learn_to_shoot as shot  # noqa: E402  (the example's drill)

RCSSSERVER = os.environ.get("RCSSSERVER") or shutil.which("rcssserver")
NEEDS_RCSSSERVER = pytest.mark.skipif(not RCSSSERVER or not os.access(RCSSSERVER, os.X_OK),
                                      reason="no rcssserver (set RCSSSERVER)")
#: the server of the environment: the stand-in or rcssserver it starts
SERVERS = [pytest.param(dict(standin=True), id="standin"),
           pytest.param(dict(rcssserver=True), id="rcssserver", marks=NEEDS_RCSSSERVER)]

OPP, BLOCK, F, KICK = shot.OPP, shot.BLOCK, shot.F, shot.KICK


def opponents(obs):
    """(present, x, y) of the 11 opponent slots."""
    return np.array([[obs[OPP + k * BLOCK + F[f]] for f in ("present", "x", "y")] for k in range(11)])


def play_out(env, first):
    """Steps with the first action, then no-ops, to the end: the last step's result."""
    out = env.step(first)
    while not (out[2] or out[3]):
        out = env.step(("noop",) if isinstance(first, dict) else 0)
    return out


@pytest.mark.parametrize("server", SERVERS)
def test_eleven_opponents_that_move(server):
    # (once in test_env_real_server.py, which only counted them)
    with vesk.Env(Field(limit=20), seed=1, opponents="zuno_team", **server) as env:
        obs, _ = env.reset()
        start = opponents(obs)
        assert start[:, 0].sum() == 11
        obs, _, _, _, info = play_out(env, 0)
        assert info["outcome"] is not None and not info["late"]
        end = opponents(obs)
        # the team takes its places for play: every field player runs
        moved = np.hypot(*(end[:, 1:] - start[:, 1:]).T)
        assert (moved[1:] > 5.0).sum() >= 9, moved
    assert processes_left() == []


@pytest.mark.parametrize("server", SERVERS)
def test_the_goalie_saves_shots_aimed_at_it(server):
    # the learning example's shots (the ball 12 to 25 m out, the goalie
    # within 4 m of the centre of its line), aimed at the middle of the
    # goal: a goalie that stands lets nearly every one in, the sample
    # team's catches most of them
    n = 30
    with vesk.Env(shot.Shot(), actions="low_level", seed=2, opponents="zuno_team", opponent_players=1,
                  **server) as env:
        outcomes, keeper_moves = [], []
        for _ in range(n):
            obs, _ = env.reset()
            keeper = opponents(obs)[0]
            at_middle = shot.relative_direction(obs, shot.GOAL_X, 0.0)
            obs, _, _, _, info = play_out(env, {"kind": KICK, "kick": [100.0, at_middle]})
            outcomes.append(info["outcome"])
            keeper_moves.append(np.hypot(*(opponents(obs)[0][1:] - keeper[1:])))
    counts = {o: outcomes.count(o) for o in set(outcomes)}
    assert counts.get("saved", 0) >= n // 2, counts
    assert counts.get("goal", 0) <= n // 4, counts
    assert np.median(keeper_moves) > 0.3, keeper_moves
    assert processes_left() == []


@pytest.mark.parametrize("kind", [pytest.param("standin", id="standin"),
                                  pytest.param("rcssserver", id="rcssserver", marks=NEEDS_RCSSSERVER)])
def test_a_server_without_full_state_shows_the_teams_warning(kind):
    # a server given is used as it is: the team says what it lacks, and the
    # user hears it
    server = vesk.StandIn("--sync", "--player-port", "0", "--players", "still", "--left-size", "1",
                          "--right-size", "1") if kind == "standin" else vesk.RcssServer()
    try:
        with pytest.warns(RuntimeWarning, match="no full state message within 20 cycles"):
            with vesk.Env(Field(limit=30), seed=1, opponents="zuno_team", opponent_players=1,
                          **{kind: server}) as env:
                for _ in range(2):
                    env.reset()
                    play_out(env, 0)
    finally:
        server.stop()
    assert processes_left() == []


def test_a_team_that_cannot_register_shows_its_own_words():
    # two opponents on a stand-in whose right side has one player: the
    # second is refused, and the error carries the team's line
    with pytest.raises(RuntimeError, match=r"zuno_team did not register:(.|\n)*no_more_player"):
        vesk.Env(Field(limit=20), seed=1, standin=["--right-size", "1"], opponents="zuno_team", opponent_players=2)
    assert processes_left() == []
