#!/usr/bin/python3
"""Steps per second of the learning environment, beside each server's floor.

For the stand-in (--sync with a player port, its own players still) and,
when there is one ($RCSSSERVER or rcssserver on the PATH), the real
server in synchronous mode, each on a fresh server per measurement:

  floor          the server's own cycle rate with a trainer and one player
                 that only answer (think) with (done) on raw sockets
                 (vesk._core._bare_cycles, C++)
  env, C++       the environment's core stepping no-op actions in C++
                 alone: the episode trainer, one player client, lockstep
  vesk.Env.step  the same from Python: one step() per cycle with a
                 discrete action, the observation as a numpy array, the
                 reward and the info
  module cost    what vesk.Env.step adds to the C++ step, per step: its
                 time less the time inside the C++ step (counted by the
                 core, the GIL given back): the action's conversion, the
                 GIL, the observation into numpy, the reward, the info
  VectorEnv      two and four environments, each in its own process with
                 its own server: environment steps per second over all

Medians of the repetitions, the variants interleaved.

    /usr/bin/python3 bench/python_env_bench.py [--build build-bench] [--steps 20000] [--repeat 3]
"""

import argparse
import os
import shutil
import statistics
import time

from bench_support import use_build


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=None, help="build tree (default: build-bench, else build)")
    parser.add_argument("--steps", type=int, default=20000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args(argv)

    build = use_build(args.build, "python_env_bench")
    import numpy as np
    import vesk
    from vesk import _core

    class Still(vesk.Drill):
        """An episode nobody ends: the ball far from the player, nothing happens."""

        def __init__(self):
            super().__init__("still", cycle_limit=10 ** 7)
            self.add_outcome(vesk.GoalTest("goal"))

        def setup(self, s):
            s.move_ball((-20.0, 0.0))
            s.move_player(s.our_side, 1, (10.0, 5.0), body=0)
            s.change_mode("play_on")

    standin_opts = ["--left-size", "1", "--right-size", "0"]
    servers = {"stand-in": lambda: dict(standin=standin_opts)}
    rcss = os.environ.get("RCSSSERVER") or shutil.which("rcssserver")
    if rcss:
        servers["rcssserver"] = lambda: dict(rcssserver=True)

    def floor(name):
        if name == "stand-in":
            server = vesk.StandIn("--sync", "--player-port", "0", "--players", "still", *standin_opts)
            host, tport, pport = server.host, server.port, server.player_port
        else:
            server = vesk.RcssServer()
            host, tport, pport = server.host, server.trainer_port, server.port
        try:
            return _core._bare_cycles(host, tport, pport, "MORVEL", args.steps, 200)
        finally:
            server.stop()

    def env_cpp(name):
        with vesk.Env(Still(), **servers[name]()) as env:
            env.reset()
            env._env._core._bench_steps(200)
            return args.steps / env._env._core._bench_steps(args.steps)

    def env_python(name):
        with vesk.Env(Still(), **servers[name]()) as env:
            env.reset()
            for _ in range(200):
                env.step(0)
            core = env.counters["core_seconds"]
            start = time.perf_counter()
            for _ in range(args.steps):
                env.step(0)
            seconds = time.perf_counter() - start
            module_cost[name].append(1e6 * (seconds - (env.counters["core_seconds"] - core)) / args.steps)
            return args.steps / seconds

    def make(name):
        def build_env():
            return vesk.Env(Still(), **servers[name]())
        return build_env

    def vector(count):
        def measure(name):
            with vesk.VectorEnv([make(name)] * count) as venv:
                venv.reset()
                actions = np.zeros(count, dtype=np.int64)
                for _ in range(200):
                    venv.step(actions)
                n = args.steps // count
                start = time.perf_counter()
                for _ in range(n):
                    venv.step(actions)
                return count * n / (time.perf_counter() - start)
        return measure

    module_cost = {name: [] for name in servers}
    variants = [("floor", floor), ("env_cpp", env_cpp), ("env_python", env_python),
                ("vector2", vector(2)), ("vector4", vector(4))]
    results = {name: {v: [] for v, _ in variants} for name in servers}
    for _ in range(args.repeat):
        for name in servers:
            for v, f in variants:
                results[name][v].append(f(name))

    print("learning environment, %d steps, medians of %d (steps or cycles per second)" % (args.steps, args.repeat))
    for name, r in results.items():
        m = {v: statistics.median(x) for v, x in r.items()}
        cost = statistics.median(module_cost[name])
        print("%-10s floor %8.0f cycles/s | env C++ %8.0f steps/s (%3.0f %% of the floor) | "
              "vesk.Env.step %8.0f steps/s (%3.0f %%) | module %5.1f us/step | VectorEnv(2) %8.0f, "
              "VectorEnv(4) %8.0f steps/s in all"
              % (name, m["floor"], m["env_cpp"], 100 * m["env_cpp"] / m["floor"], m["env_python"],
                 100 * m["env_python"] / m["floor"], cost, m["vector2"], m["vector4"]))
    return results


if __name__ == "__main__":
    main()
