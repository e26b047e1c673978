#!/usr/bin/python3
"""Learns where to aim a shot: a linear Gaussian policy in numpy, trained
with REINFORCE on the environment vesk.Env, against the stand-in (or the
real server with --rcssserver).

Each episode puts the ball at a random spot 12 to 25 m from the goal,
the shooter (l1) right behind it facing a random way, and the right
team's goalie at a random place on its goal line; the goalie catches
every ball it can reach in its penalty area (on the stand-in its own
goalie; on rcssserver the sample team's, zuno_team with one player).  The shooter decides once:
the direction of a full-power kick, relative to its body.  The episode
then plays out (noop actions) until a goal, a catch, a ball out or the
cycle limit.  Reward 1 for a goal, 0 otherwise.

The policy: the point of the goal line to aim at, y = w . features +
N(0, sigma), with the features the goalie's side of the goal (+1 or -1),
its place on the line and a constant; it starts at w = 0 (the centre of
the goal, where the goalie stands between the posts).  A random policy
(kicks in uniform directions) scores seldom; the learnt one aims at the
part of the goal the goalie cannot reach.  Last, shots at the middle of the
goal show what the goalie saves.

    /usr/bin/python3 learn_to_shoot.py --episodes 3000 --plot learning_curve.png
    /usr/bin/python3 learn_to_shoot.py --rcssserver            # the real server ($RCSSSERVER)
"""

import argparse
import json
import math
import sys
import time
from collections import Counter

import numpy as np

import vesk

L = vesk.OBSERVATION_LAYOUT
BALL, SELF, OPP, BLOCK = L["ball"], L["self"], L["opponents"], L["player_block"]
F = {name: i for i, name in enumerate(L["player_fields"])}
KICK = vesk.LOW_LEVEL_ACTIONS.index("kick")
GOAL_X, POST_Y = 52.5, 7.01


class Shot(vesk.Drill):
    def __init__(self):
        super().__init__("shot", cycle_limit=40)
        self.add_outcome(vesk.GoalTest("goal", vesk.Team.OURS))
        self.add_outcome(vesk.GoalieCatchTest("saved", vesk.Team.THEIRS))
        self.add_outcome(vesk.BallOutTest("wide"))

    def setup(self, s):
        x = s.draw("ball_x", GOAL_X - 25.0, GOAL_X - 12.0)
        y = s.draw("ball_y", -12.0, 12.0)
        body = s.draw("body", -90.0, 90.0)
        keeper = s.draw("keeper_y", -4.0, 4.0)
        back = vesk.Vector2D.from_polar(0.55, body)
        # every player fresh: a goalie that played thousands of episodes
        # without a rest would have spent its stamina (rcssserver)
        s.recover()
        s.move_ball((x, y))
        s.move_player(s.our_side, 1, (x - back.x, y - back.y), body=body)
        s.move_player(s.their_side, 1, (GOAL_X - 1.0, keeper), body=180)
        s.change_mode("play_on")


def relative_direction(obs, x, y):
    """The direction of (x, y) from the ball, relative to the shooter's body, in degrees."""
    body = math.degrees(math.atan2(obs[SELF + F["sin_body"]], obs[SELF + F["cos_body"]]))
    d = math.degrees(math.atan2(y - obs[BALL + 1], x - obs[BALL])) - body
    return (d + 180.0) % 360.0 - 180.0


def features(obs):
    """The goalie's side of the goal (+1 towards the left post, -1 towards the
    right one), where on its line it stands (in units of 4 m), and a constant."""
    keeper_y = float(obs[OPP + F["y"]]) if obs[OPP + F["present"]] else 0.0
    return np.array([1.0 if keeper_y >= 0.0 else -1.0, keeper_y / 4.0, 1.0])


class Policy:
    """Where on the goal line to aim: y = w . features + N(0, sigma) metres."""

    def __init__(self, rng, sigma=3.0):
        self.w = np.zeros(3)
        self.sigma = sigma
        self.rng = rng

    def act(self, phi, explore=True):
        mean = float(self.w @ phi)
        return mean + (self.rng.normal(0.0, self.sigma) if explore else 0.0), mean


def episode(env, aim_of):
    """One episode: a full-power kick at the point (52.5, aim) of the goal line, then nothing;
    the outcome, the features of the first observation and the aim."""
    obs, _ = env.reset()
    phi = features(obs)
    aim = aim_of(phi, obs)
    direction = relative_direction(obs, GOAL_X, aim) if aim is not None else obs_random_direction(env)
    out = env.step({"kind": KICK, "kick": [100.0, float(np.clip(direction, -180.0, 180.0))]})
    STEPS[0] += 1
    while not (out[2] or out[3]):
        out = env.step(("noop",))
        STEPS[0] += 1
    return out[4]["outcome"], phi, aim


#: the environment's steps so far (every one a cycle of the server)
STEPS = [0]


_RNG = np.random.default_rng(12345)


def obs_random_direction(env):
    return _RNG.uniform(-180.0, 180.0)


def counted(outcomes):
    """'goal 3, saved 5' for a list of outcomes."""
    return ", ".join("%s %d" % (o, n) for o, n in sorted(Counter(outcomes).items()))


def evaluate(env, direction_of, n):
    outcomes = [episode(env, direction_of)[0] for _ in range(n)]
    return sum(o == "goal" for o in outcomes) / n, outcomes


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--episodes", type=int, default=3000, help="training episodes")
    ap.add_argument("--eval", type=int, default=300, help="evaluation episodes, each policy")
    ap.add_argument("--batch", type=int, default=50, help="episodes per update")
    ap.add_argument("--lr", type=float, default=30.0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--rcssserver", action="store_true", help="the real server ($RCSSSERVER) instead of the stand-in")
    ap.add_argument("--plot", default=None, help="the learning curve as a PNG")
    ap.add_argument("--json", default=None, help="the numbers as JSON")
    args = ap.parse_args(argv)

    rng = np.random.default_rng(args.seed)
    server = dict(rcssserver=True, opponents="zuno_team", opponent_players=1) if args.rcssserver else dict(
        standin=["--left-size", "1", "--right-size", "1", "--right-players", "chase", "--seed", str(args.seed)])
    start = time.monotonic()
    with vesk.Env(Shot(), actions="low_level", seed=args.seed, **server) as env:
        random_rate, randoms = evaluate(env, lambda phi, obs: None, args.eval)  # kicks in uniform directions
        print("random policy: %.1f %% goals over %d episodes (%s)" % (100 * random_rate, args.eval, counted(randoms)),
              flush=True)

        policy = Policy(rng)
        curve = []          # (episodes so far, goal rate of the batch)
        batch = []
        baseline = 0.0
        for k in range(1, args.episodes + 1):
            # less exploration as it learns: sigma from 3 m down to 1 m
            policy.sigma = 3.0 - 2.0 * (k - 1) / max(1, args.episodes - 1)
            outcome, phi, aim = episode(env, lambda p, obs: policy.act(p)[0])
            batch.append((phi, aim, 1.0 if outcome == "goal" else 0.0))
            if len(batch) == args.batch:
                rewards = np.array([r for _, _, r in batch])
                grad = np.zeros_like(policy.w)
                for phi_i, y_i, r_i in batch:
                    # REINFORCE: (reward - baseline) d log N(y; w . phi, sigma) / dw
                    grad += (r_i - baseline) * (y_i - float(policy.w @ phi_i)) / policy.sigma ** 2 * phi_i
                # the step scaled by sigma^2 (as a natural gradient would): it
                # shrinks with the exploration instead of growing as 1 / sigma^2
                policy.w += args.lr / 9.0 * policy.sigma ** 2 * grad / len(batch)
                baseline = 0.8 * baseline + 0.2 * rewards.mean() if curve else rewards.mean()
                curve.append((k, float(rewards.mean())))
                if len(curve) % 10 == 0:
                    print("episodes %5d: goal rate %.2f (last %d), w %s" % (k, np.mean([c[1] for c in curve[-10:]]),
                          10 * args.batch, np.round(policy.w, 2)), flush=True)
                batch = []

        learnt_rate, outcomes = evaluate(env, lambda phi, obs: policy.act(phi, explore=False)[1], args.eval)
        print("learnt policy: %.1f %% goals over %d episodes (%s)" % (100 * learnt_rate, args.eval, counted(outcomes)))
        # the shot a goalie that plays is there for: at the centre of the goal
        middle_rate, middle = evaluate(env, lambda phi, obs: 0.0, args.eval)
        print("shots at the middle: %.1f %% goals over %d episodes (%s)" % (100 * middle_rate, args.eval,
                                                                           counted(middle)))
        steps = STEPS[0]
    seconds = time.monotonic() - start
    print("%d episodes, %d steps in %.1f s (%.0f steps/s)" % (args.episodes + 3 * args.eval, steps, seconds,
                                                              steps / seconds))
    result = {"random": random_rate, "learnt": learnt_rate, "middle": middle_rate,
              "outcomes": {"random": dict(Counter(randoms)), "learnt": dict(Counter(outcomes)), "middle": dict(Counter(middle))},
              "episodes": args.episodes, "eval": args.eval, "seconds": seconds, "steps": steps, "curve": curve,
              "w": policy.w.tolist()}
    if args.json:
        with open(args.json, "w") as f:
            json.dump(result, f)
    if args.plot:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        xs = [c[0] for c in curve]
        rates = [c[1] for c in curve]
        ys = [np.mean(rates[max(0, i - 4):i + 1]) for i in range(len(rates))]
        fig, ax = plt.subplots(figsize=(7, 4))
        ax.plot(xs, [c[1] for c in curve], color="0.8", label="goal rate per batch of %d" % args.batch)
        ax.plot(xs, ys, color="C0", label="mean of the last 5 batches (with exploration)")
        ax.axhline(random_rate, color="C3", linestyle="--", label="random policy (%.0f %%)" % (100 * random_rate))
        ax.axhline(middle_rate, color="0.4", linestyle=":", label="shots at the middle (%.0f %%)" % (100 * middle_rate))
        ax.axhline(learnt_rate, color="C2", linestyle="--", label="learnt policy, no noise (%.0f %%)" % (100 * learnt_rate))
        ax.set_xlabel("training episodes")
        ax.set_ylabel("goal rate")
        ax.set_ylim(0, 1)
        ax.set_title("learning to shoot past a goalie (%s)" % ("rcssserver" if args.rcssserver else "stand-in"))
        ax.legend(loc="lower right", fontsize=8)
        fig.tight_layout()
        fig.savefig(args.plot, dpi=100)
        print("plot:", args.plot)
    return result


if __name__ == "__main__":
    main()
    sys.exit(0)
