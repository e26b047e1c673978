#!/usr/bin/python3
"""Runs a batch of penalty runs, one per shot spread of the stand-in's
kicking taker, and plots the outcome shares of each as stacked bars.

    /usr/bin/python3 plot_outcomes.py --episodes 500 --output penalty_shares.png

Needs matplotlib (Debian: python3-matplotlib); the drill itself does not.
"""

import argparse
import os
import sys

import matplotlib

matplotlib.use("Agg")  # no display: straight to the file
import matplotlib.pyplot as plt  # noqa: E402

import vesk  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from penalty_drill import PenaltyDrill  # noqa: E402

COLOURS = {"goal": "#2e8b57", "saved": "#4169e1", "wide": "#d2691e", "time_out": "#999999"}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--episodes", type=int, default=500, help="episodes per shot spread")
    parser.add_argument("--spreads", default="1,3,5,7,9", help="shot spreads in metres, comma separated")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--output", default="penalty_shares.png")
    args = parser.parse_args(argv)

    spreads = [float(s) for s in args.spreads.split(",")]
    shares = []
    for spread in spreads:
        run = vesk.run(PenaltyDrill(), episodes=args.episodes, seed=args.seed, progress="off",
                       standin=dict(sync=True, left_size=1, right_size=1, players="kick", shot_spread=spread))
        shares.append(run.summary.shares())
        counts = ", ".join(f"{label} {share:.1%}" for label, share in shares[-1].items())
        print(f"spread {spread:g} m: {run.episodes} episodes, {counts}")

    figure, axes = plt.subplots(figsize=(7, 4))
    labels = [f"{s:g}" for s in spreads]
    bottom = [0.0] * len(spreads)
    for outcome in shares[0]:
        values = [share[outcome] for share in shares]
        axes.bar(labels, values, bottom=bottom, label=outcome, color=COLOURS.get(outcome))
        bottom = [b + v for b, v in zip(bottom, values)]
    axes.set_xlabel("shot spread of the taker (m)")
    axes.set_ylabel("share of episodes")
    axes.set_ylim(0, 1)
    axes.set_title(f"Penalties against the stand-in, {args.episodes} per spread")
    axes.legend(loc="upper left", bbox_to_anchor=(1.0, 1.0))
    figure.tight_layout()
    figure.savefig(args.output, dpi=100)
    print(f"picture: {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
