"""The learning environment on the stand-in: Gymnasium's contract, the
spaces, observations and actions, several agents, determinism, bad
arguments and the vector environments."""

import math

import numpy as np
import pytest

import vesk
from conftest import csv_lines

L = vesk.OBSERVATION_LAYOUT
BALL = L["ball"]
SELF = L["self"]
BLOCK = L["player_block"]
FIELD = {name: i for i, name in enumerate(L["player_fields"])}
OPP = L["opponents"]
MATES = L["teammates"]


class Kick(vesk.Drill):
    """Player 1 of the left team behind the ball, 12.5 m from the goal."""

    def __init__(self, limit=30, spot=(40.0, 0.0), body=0.0):
        super().__init__("kick", cycle_limit=limit)
        self.spot, self.body = spot, body
        self.add_outcome(vesk.GoalTest("goal", vesk.Team.OURS))
        self.add_outcome(vesk.GoalieCatchTest("saved", vesk.Team.THEIRS))
        self.add_outcome(vesk.BallOutTest("wide"))

    def setup(self, s):
        x, y = self.spot
        s.move_player(s.our_side, 1, (x, y), body=self.body)
        s.move_ball((x + 0.5, y))
        s.change_mode("play_on")


class Roll(vesk.Drill):
    """The ball rolls at the right team's goalie, which catches it."""

    def __init__(self):
        super().__init__("roll", cycle_limit=60)
        self.add_outcome(vesk.GoalTest("goal", vesk.Team.OURS))
        self.add_outcome(vesk.GoalieCatchTest("saved", vesk.Team.THEIRS))
        self.add_outcome(vesk.BallOutTest("wide"))

    def setup(self, s):
        s.move_player(s.our_side, 1, (30.0, 10.0), body=0)
        s.move_player(s.their_side, 1, (50.0, 0.0), body=180)
        s.move_ball((42.0, 0.0), (1.6, 0.0))
        s.change_mode("play_on")


def standin(*extra):
    return ["--left-size", "1", "--right-size", "0", *extra]


def play(env, first, then=0):
    """Steps with `first`, then `then`, until the episode ends; the last step's results."""
    out = env.step(first)
    while not (out[2] or out[3]):
        out = env.step(then)
    return out


class TestSpaces:
    def test_box_discrete_dict(self):
        box = vesk.Box(-1.0, 2.0, shape=(3,), seed=4)
        assert box.shape == (3,) and box.dtype == np.float32
        for _ in range(20):
            x = box.sample()
            assert x.dtype == np.float32 and box.contains(x) and x in box
        assert not box.contains(np.array([0.0, 3.0, 0.0]))
        assert not box.contains(np.zeros(2))
        assert not box.contains("no")
        unbounded = vesk.Box(-np.inf, np.inf, shape=(2,))
        assert unbounded.contains([1e30, -5]) and not unbounded.contains([np.nan, 0])

        d = vesk.Discrete(6, seed=1)
        assert d.n == 6 and d.shape == () and all(d.contains(d.sample()) for _ in range(20))
        for bad in (6, -1, 1.0, True, "1"):
            assert not d.contains(bad)
        assert d.contains(np.int64(5))

        p = vesk.Dict({"kind": vesk.Discrete(2), "kick": vesk.Box(0.0, 100.0, shape=(2,))}, seed=3)
        s = p.sample()
        assert set(s) == {"kind", "kick"} and p.contains(s) and p["kind"] == vesk.Discrete(2)
        assert not p.contains({"kind": 0})
        # seeded spaces repeat
        a, b = vesk.Box(0, 1, shape=(4,), seed=9), vesk.Box(0, 1, shape=(4,), seed=9)
        assert np.array_equal(a.sample(), b.sample())

    def test_gymnasium_is_not_needed(self):
        try:
            import gymnasium  # noqa: F401
        except ImportError:
            with pytest.raises(ImportError):
                vesk.Discrete(2).to_gymnasium()


class TestEnv:
    def test_gymnasium_contract_and_the_last_observation(self):
        with vesk.Env(Kick(), episodes=2, seed=1, standin=standin()) as env:
            assert env.agent == "l1"
            assert env.action_space == vesk.Discrete(len(vesk.DISCRETE_ACTIONS))
            assert env.observation_space.shape == (len(L["state"]),)
            for episode in (1, 2):
                obs, info = env.reset()
                assert isinstance(obs, np.ndarray) and obs.dtype == np.float32
                assert env.observation_space.contains(obs)
                assert info["episode"] == episode and info["episode_cycles"] == 1 and info["outcome"] is None
                assert obs[BALL] == pytest.approx(40.5) and obs[SELF + FIELD["kickable"]] == 1.0
                cycle = info["cycle"]
                obs, reward, terminated, truncated, info = env.step(vesk.DISCRETE_ACTIONS.index("kick_to_goal"))
                assert info["cycle"] == cycle + 1 and not info["late"]
                obs, reward, terminated, truncated, info = play(env, 0)
                assert terminated and not truncated and reward == 1.0
                assert info["outcome"] == "goal" and info["record"]["outcome"] == "goal"
                # the state in which the goal was decided: the ball beyond the goal line
                assert obs[BALL] > 52.5
                assert (obs[BALL], obs[BALL + 1]) == pytest.approx(info["record"]["ball_end"], abs=1e-4)
                assert info["episode_cycles"] == info["record"]["cycles"]
                with pytest.raises(RuntimeError, match="reset"):
                    env.step(0)
            # exactly the episodes asked for: no extra trial
            with pytest.raises(RuntimeError, match="all 2 episodes"):
                env.reset()
            assert [r["outcome"] for r in env.records] == ["goal", "goal"]

    def test_a_catch_ends_with_the_goalie_holding_the_ball(self):
        with vesk.Env(Roll(), episodes=1, seed=1,
                      standin=["--left-size", "1", "--right-size", "1", "--right-players", "chase"]) as env:
            obs, info = env.reset()
            obs, reward, terminated, truncated, info = play(env, 0)
            assert terminated and info["outcome"] == "saved" and reward == 0.0
            goalie = OPP + 0 * BLOCK
            assert obs[goalie + FIELD["present"]] == 1.0 and obs[goalie + FIELD["goalie"]] == 1.0
            ball = np.array([obs[BALL], obs[BALL + 1]])
            keeper = np.array([obs[goalie + FIELD["x"]], obs[goalie + FIELD["y"]]])
            assert np.linalg.norm(ball - keeper) < 2.0
            assert tuple(ball) == pytest.approx(info["record"]["ball_end"], abs=1e-4)

    def test_low_level_actions_and_the_cycle_limit(self):
        with vesk.Env(Kick(limit=12, spot=(0.0, 0.0)), actions="low_level", seed=1,
                      standin=standin()) as env:
            space = env.action_space
            assert set(space.spaces) == {"kind", "dash", "turn", "kick", "tackle", "catch"}
            assert space["dash"].high[0] == 100.0 and space["turn"].low[0] == -180.0
            assert space.contains(space.sample())
            obs, _ = env.reset()
            x0 = obs[SELF + FIELD["x"]]
            # a dash forward, then, once at rest, a turn of 90 degrees
            obs, *_ = env.step({"kind": "dash", "dash": [100.0, 0.0]})
            obs, *_ = env.step(("noop",))
            assert obs[SELF + FIELD["x"]] > x0 + 0.5
            for _ in range(4):
                obs, *_ = env.step(("noop",))
            obs, *_ = env.step({"kind": 2, "turn": [90.0]})
            assert obs[SELF + FIELD["sin_body"]] == pytest.approx(1.0, abs=0.05)
            obs, reward, terminated, truncated, info = play(env, (0,), (0,))
            assert truncated and not terminated and info["outcome"] == "time_out"
            assert info["episode_cycles"] == 12

    def test_relative_frame(self):
        with vesk.Env(Kick(body=90.0), frame="relative", seed=1, standin=standin()) as env:
            obs, _ = env.reset()
            assert obs[SELF + FIELD["x"]] == 0.0 and obs[SELF + FIELD["y"]] == 0.0
            assert obs[SELF + FIELD["cos_body"]] == pytest.approx(1.0)
            # the ball is 0.5 m along +x of the field: to the player's right when it faces +y
            assert obs[BALL] == pytest.approx(0.0, abs=1e-5) and obs[BALL + 1] == pytest.approx(-0.5, abs=1e-5)

    def test_the_same_seed_and_actions_give_the_same_observations(self):
        class Random(Kick):
            def setup(self, s):
                self.spot = (s.draw("x", 20.0, 40.0), s.draw("y", -10.0, 10.0))
                super().setup(s)

        def run():
            seen = []
            with vesk.Env(Random(), seed=7, standin=standin("--seed", "3")) as env:
                rng = np.random.default_rng(0)
                for _ in range(3):
                    obs, _ = env.reset()
                    seen.append(obs)
                    done = False
                    while not done:
                        obs, r, term, trunc, _ = env.step(int(rng.integers(6)))
                        seen.append(obs)
                        done = term or trunc
            return np.array(seen)
        a, b = run(), run()
        assert a.shape == b.shape and np.array_equal(a, b)

    def test_a_reset_before_the_end_gives_the_episode_up(self):
        with vesk.Env(Kick(limit=50), episodes=2, seed=1, standin=standin()) as env:
            env.reset()
            env.step(0)
            obs, info = env.reset()
            assert info["episode"] == 2 and info["episode_cycles"] == 1
            assert env.counters["abandoned_episodes"] == 1
            play(env, 4)
            # the episode given up does not count: two more are played
            obs, info = env.reset()
            assert info["episode"] == 3
            play(env, 4)
            assert [r["index"] for r in env.records] == [2, 3]
            with pytest.raises(RuntimeError, match="all 2 episodes"):
                env.reset()

    def test_the_run_options_pass_through_and_its_files_are_written(self, tmp_path):
        files = {name: tmp_path / ("run." + name) for name in ("csv", "svg", "html", "jsonl")}
        with vesk.Env(Kick(), episodes=2, seed=1, standin=standin(), results=files["csv"], svg=files["svg"],
                      html=files["html"], trajectories=files["jsonl"], setup_rounds=5) as env:
            for _ in range(2):
                env.reset()
                play(env, 4)
        assert len(csv_lines(files["csv"])) == 3
        assert len(files["jsonl"].read_text().splitlines()) == 3
        assert files["svg"].read_text().rstrip().endswith("</svg>")
        assert files["html"].read_text().rstrip().endswith("</html>")

    def test_a_custom_reward(self):
        calls = []

        def reward(prev, obs, outcome):
            calls.append(outcome)
            return float(obs[BALL] - prev[BALL])
        with vesk.Env(Kick(), reward=reward, seed=1, standin=standin()) as env:
            env.reset()
            _, r, *_ = env.step(4)
            assert r > 0.0
            play(env, 0)
        assert calls[-1] == "goal" and calls[:-1] == [None] * (len(calls) - 1)


class TestParallelEnv:
    def test_several_agents_of_both_sides(self):
        class TwoOnOne(vesk.Drill):
            def __init__(self):
                super().__init__("two_on_one", cycle_limit=40)
                self.add_outcome(vesk.GoalTest("goal", vesk.Team.OURS))
                self.add_outcome(vesk.GoalieCatchTest("saved", vesk.Team.THEIRS))
                self.add_outcome(vesk.BallOutTest("wide"))

            def setup(self, s):
                s.move_player(s.our_side, 1, (38.0, 5.0), body=0)
                s.move_player(s.our_side, 2, (40.0, -5.0), body=0)
                s.move_player(s.their_side, 1, (51.0, 0.0), body=180)
                s.move_ball((40.5, -5.0))
                s.change_mode("play_on")

        env = vesk.ParallelEnv(TwoOnOne(), ["l", "l", "r:goalie"], seed=1,
                               standin=["--left-size", "2", "--right-size", "1"])
        try:
            assert env.possible_agents == ["l1", "l2", "r1"]
            obs, infos = env.reset()
            assert set(obs) == set(infos) == {"l1", "l2", "r1"} and env.agents == env.possible_agents
            # l2 sees l1 in its first teammate slot, and the goalie among its opponents
            o = obs["l2"]
            assert o[MATES + FIELD["present"]] == 1.0 and o[MATES + FIELD["x"]] == pytest.approx(38.0)
            assert o[OPP + FIELD["goalie"]] == 1.0 and o[OPP + FIELD["x"]] == pytest.approx(51.0)
            assert obs["r1"][SELF + FIELD["goalie"]] == 1.0
            kick = vesk.DISCRETE_ACTIONS.index("kick_to_goal")
            obs, rewards, terms, truncs, infos = env.step({"l1": 0, "l2": kick, "r1": 0})
            while not any(terms.values()) and not any(truncs.values()):
                obs, rewards, terms, truncs, infos = env.step({"r1": 0})  # missing agents do nothing
            assert infos["l1"]["outcome"] == "goal"
            assert rewards == {"l1": 1.0, "l2": 1.0, "r1": -1.0}
            assert env.agents == []
            assert env.observation_space("r1").shape == env.observation_space("l1").shape
            with pytest.raises(ValueError, match="no agent named"):
                env.reset()
                env.step({"l9": 0})
        finally:
            env.close()


class TestErrors:
    @pytest.mark.parametrize("kwargs, error, match", [
        (dict(actions="fancy"), ValueError, "actions"),
        (dict(observation="pixels"), ValueError, "observation"),
        (dict(frame="polar"), ValueError, "frame"),
        (dict(episodes=-1), ValueError, "episodes"),
        (dict(episodes=True), TypeError, "episodes must be an int, not bool"),
        (dict(think_timeout=0), ValueError, "think_timeout"),
        (dict(standin=True, port=6001), ValueError, "one server"),
        (dict(opponents="zuno_team", port=6001), ValueError, "zuno_team"),
        (dict(standin=3.5), TypeError, "standin"),
    ])
    def test_bad_options(self, kwargs, error, match):
        with pytest.raises(error, match=match):
            vesk.Env(Kick(), **kwargs)

    @pytest.mark.parametrize("agent, error", [("q", ValueError), ("l:keeper", ValueError), (3, TypeError),
                                               (("l", 1), TypeError)])
    def test_bad_agents(self, agent, error):
        with pytest.raises(error, match="agents"):
            vesk.Env(Kick(), agent, standin=True)

    def test_bad_drill_and_no_server(self):
        with pytest.raises(TypeError, match="drill"):
            vesk.Env(object(), standin=standin())
        with pytest.raises(ConnectionError):
            vesk.Env(Kick(), host="127.0.0.1", port=9, player_port=9, server_wait_seconds=1.0)

    def test_bad_actions_and_calls(self):
        with vesk.Env(Kick(), seed=1, standin=standin()) as env:
            with pytest.raises(RuntimeError, match="reset"):
                env.step(0)
            with pytest.raises(ValueError, match="seed"):
                env.reset(seed=5)
            env.reset()
            for bad, error in ((6, ValueError), (-1, ValueError), (1.5, TypeError), (True, TypeError),
                               ("dash", TypeError)):
                with pytest.raises(error, match="action of l1"):
                    env.step(bad)
            with pytest.raises(ValueError, match="seed"):
                env.reset(seed=2)
        with vesk.Env(Kick(), actions="low_level", seed=1, standin=standin()) as env:
            env.reset()
            for bad, error in (({"dash": [1, 2]}, ValueError), ({"kind": "fly"}, ValueError),
                               ({"kind": "dash", "dash": [1.0]}, ValueError), (("kick", math.nan, 0), ValueError),
                               ((9, 1, 2), ValueError), (3.0, TypeError)):
                with pytest.raises(error, match="action of l1"):
                    env.step(bad)
            # nothing was sent: the environment goes on in lockstep
            obs, _, _, _, info = env.step(("noop",))
            assert not info["late"] and info["episode_cycles"] == 2

    def test_one_environment_at_a_time_in_a_process(self):
        with vesk.Env(Kick(), standin=standin()):
            with pytest.raises(RuntimeError, match="one at a time"):
                vesk.Env(Kick(), standin=standin())
        # closed: the next one is taken
        with vesk.Env(Kick(), standin=standin()) as env:
            env.reset()


def make_kick_env(seed):
    def make():
        return vesk.Env(Kick(), seed=seed, standin=standin())
    return make


class TestVectorEnv:
    @pytest.mark.parametrize("mode", ["next_step", "same_step"])
    def test_batched_steps_and_automatic_reset(self, mode):
        kick = vesk.DISCRETE_ACTIONS.index("kick_to_goal")
        with vesk.VectorEnv([make_kick_env(1), make_kick_env(2)], autoreset_mode=mode) as venv:
            assert venv.num_envs == 2 and venv.single_action_space == vesk.Discrete(6)
            obs, infos = venv.reset()
            assert obs.shape == (2, len(L["state"])) and obs.dtype == np.float32
            assert list(infos["episode"]) == [1, 1] and infos["_episode"].all()
            ended = np.zeros(2, dtype=bool)
            for _ in range(40):
                obs, rewards, terms, truncs, infos = venv.step(np.array([kick, kick]))
                if terms.any():
                    ended |= terms
                    assert set(infos["outcome"][terms]) == {"goal"} and (rewards[terms] == 1.0).all()
                    if mode == "same_step":
                        # already the next episode, the last one's state in final_obs
                        assert (infos["final_obs"][terms][0][BALL] > 52.5)
                        assert (obs[terms, BALL] == pytest.approx(40.5))
                    break
            assert ended.all()
            obs, rewards, terms, truncs, infos = venv.step(np.array([0, 0]))
            if mode == "next_step":
                # the step after the end was the reset: the next episode's first observation
                assert list(infos["episode"]) == [2, 2] and not terms.any() and (rewards == 0).all()
                assert obs[:, BALL] == pytest.approx(40.5)
            records = venv.records()
            assert [len(r) for r in records] == [1, 1]

    def test_a_failing_environment_is_reported(self):
        def broken():
            raise ValueError("no such field")
        with pytest.raises(RuntimeError, match="environment 1: ValueError: no such field"):
            vesk.VectorEnv([make_kick_env(1), broken])


def test_a_drill_that_stops_the_run_ends_the_environment():
    class Stopping(Kick):
        def on_episode_end(self, record):
            self.stop()

    with vesk.Env(Stopping(), seed=1, standin=standin()) as env:
        env.reset()
        _, _, terminated, _, info = play(env, 4)
        assert terminated and info["outcome"] == "goal"
        with pytest.raises(RuntimeError, match="the drill stopped the run"):
            env.reset()


def test_an_exception_in_the_drill_is_raised_again():
    class Broken(Kick):
        def setup(self, s):
            raise KeyError("no such spot")

    with pytest.raises(KeyError, match="no such spot"):
        env = vesk.Env(Broken(), seed=1, standin=standin())
        try:
            env.reset()
        finally:
            env.close()


def test_a_late_step_sends_nothing_and_says_so():
    import time
    with vesk.Env(Kick(limit=100, spot=(0.0, 0.0)), actions="low_level", seed=1, think_timeout=0.3,
                  standin=standin()) as env:
        obs, info = env.reset()
        dash = ("dash", 100.0, 0.0)
        obs, _, _, _, info = env.step(dash)
        assert not info["late"]
        x, cycle = obs[SELF + FIELD["x"]], info["cycle"]
        time.sleep(0.5)  # longer than the stand-in waits (--think-timeout 300)
        obs, _, _, _, info = env.step(dash)
        assert info["late"] and info["missed_steps"] >= 2
        assert info["cycle"] == cycle + info["missed_steps"]
        assert env.counters["late_steps"] == 1
        # the player only drifted: the late dash was not executed
        drift = obs[SELF + FIELD["vx"]]
        assert drift < 0.4 * 0.6 + 1e-3
        obs, _, _, _, info = env.step(dash)
        # the next one in time is: faster than the drift's decay alone (player_decay 0.4)
        assert not info["late"] and obs[SELF + FIELD["vx"]] > 0.4 * drift + 0.1


def test_a_server_that_goes_away_is_a_connection_error():
    server = vesk.StandIn("--sync", "--player-port", "0", "--players", "still", *standin())
    with vesk.Env(Kick(), seed=1, standin=server, server_wait_seconds=1.0) as env:
        env.reset()
        server.stop()
        with pytest.raises(ConnectionError, match="no step of the server|off the server|session"):
            env.step(0)
        with pytest.raises(ConnectionError):
            env.reset()
