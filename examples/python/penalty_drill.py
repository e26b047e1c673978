#!/usr/bin/python3
"""The penalty drill in Python: the ball on the penalty spot, the taker
right behind it, the defending goalie on its goal line.  Outcomes: goal,
saved (the goalie caught the ball), wide (it left the field), time_out.

The same drill as programs/drills/penalty_drill (C++): with the same
seed against a synchronous server it gives the same records.

    # against a server (its trainer port)
    /usr/bin/python3 penalty_drill.py --port 6001 --episodes 1000 --seed 1 --results penalty.csv
    # against a stand-in it starts itself, one kicking player a side
    /usr/bin/python3 penalty_drill.py --standin "--sync --left-size 1 --right-size 1 --players kick" --episodes 1000
"""

import argparse
import shlex
import sys

import vesk

HALF_LENGTH = 105.0 * 0.5
SPOT_DISTANCE = 11.0


class PenaltyDrill(vesk.Drill):
    """The taker shoots by itself (a player program, or the stand-in's
    kicking players); with shot='trainer' the trainer gives the ball the
    shot's velocity, aimed at a drawn point of the goal line."""

    def __init__(self, taker=1, keeper=1, shot="player"):
        super().__init__("penalty", cycle_limit=30)
        if shot not in ("player", "trainer"):
            raise ValueError(f"shot must be 'player' or 'trainer', not {shot!r}")
        self.taker = taker
        self.keeper = keeper
        self.shot = shot
        self.add_outcome(vesk.GoalTest("goal", vesk.Team.OURS))
        self.add_outcome(vesk.GoalieCatchTest("saved", vesk.Team.THEIRS))
        self.add_outcome(vesk.BallOutTest("wide"))

    def keeper_of(self, s):
        goalie = s.goalie(s.their_side)
        return goalie.unum if goalie is not None else self.keeper

    def setup(self, s):
        us, them = s.our_side, s.their_side
        direction = 1.0 if us == vesk.Side.LEFT else -1.0  # towards the goal we attack
        spot = vesk.Vector2D(direction * (HALF_LENGTH - SPOT_DISTANCE), 0.0)
        trainer_shot = self.shot == "trainer"

        s.recover()

        # everybody else well away from the penalty area, in the attacked
        # half: they must not interfere with the kick
        keeper = self.keeper_of(s)
        slot = 0
        for p in s.world.players:
            if (p.side == us and p.unum == self.taker) or (p.side == them and p.unum == keeper):
                continue
            s.move_player(p.side, p.unum, (direction * 20.0, -25.0 + 5.0 * (slot % 11)),
                          body=0.0 if direction > 0.0 else 180.0)
            slot += 1

        # the goalie on its line, somewhere in the middle of the goal
        keeper_y = s.draw("keeper_y", -1.5, 1.5)
        s.move_player(them, keeper, (direction * (HALF_LENGTH - 0.3), keeper_y),
                      body=180.0 if direction > 0.0 else 0.0)

        # the taker right behind the ball, facing it: close enough to kick
        # at once, unless the trainer takes the shot
        angle = s.draw("taker_angle", -30.0, 30.0)
        back = 3.0 if trainer_shot else 0.7
        taker = spot - vesk.Vector2D.from_polar(direction * back, angle)
        s.move_player(us, self.taker, taker, body=(spot - taker).direction())

        vel = (0.0, 0.0)
        if trainer_shot:
            aim_y = s.draw("aim_y", -9.0, 9.0)
            speed = s.draw("speed", 2.0, vesk.server_param("ball_speed_max"))
            aim = vesk.Vector2D(direction * HALF_LENGTH, aim_y)
            vel = vesk.Vector2D.from_polar(speed, (aim - spot).direction())
        s.move_ball(spot, vel)
        s.change_mode("play_on")
        # the trajectories and the picture follow these two
        s.track(us, self.taker)
        s.track(them, keeper)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="localhost")
    parser.add_argument("--port", type=int, default=6001)
    parser.add_argument("--standin", metavar="OPTIONS",
                        help="start a stand-in server with these options instead")
    parser.add_argument("--episodes", type=int, default=100)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--results", help="results file (.csv or .jsonl)")
    parser.add_argument("--svg", help="picture of the run")
    parser.add_argument("--trajectories", help="each episode's ball and players at every cycle (JSON Lines)")
    parser.add_argument("--html", help="the run's replay page")
    parser.add_argument("--team_name", default="MORVEL")
    parser.add_argument("--taker", type=int, default=1, help="uniform number of the penalty taker (our team)")
    parser.add_argument("--keeper", type=int, default=1,
                        help="uniform number of the goalie when the server marks none")
    parser.add_argument("--shot", choices=("player", "trainer"), default="player",
                        help="who shoots: the taker, or the trainer (drawn aim and speed)")
    args = parser.parse_args(argv)

    drill = PenaltyDrill(taker=args.taker, keeper=args.keeper, shot=args.shot)
    where = ({"standin": shlex.split(args.standin)} if args.standin is not None
             else {"host": args.host, "port": args.port})
    run = vesk.run(drill, episodes=args.episodes, seed=args.seed, results=args.results, svg=args.svg,
                   trajectories=args.trajectories, html=args.html, team_name=args.team_name, print_summary=True,
                   **where)
    return 0 if run.episodes > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
