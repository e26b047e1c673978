#!/usr/bin/python3
"""The cost of Python in a drill, beside the C++ drill.

The penalty drill against the synchronous stand-in (one kicking player a
side, shot spread 7), each variant against a fresh stand-in with the same
options and the same seed:

  C++             programs/drills/penalty_drill, the C++ drill
  Python          examples/python/penalty_drill.py: setup() in Python, the
                  library's outcome tests, no Python during an episode
  + empty hook    the same with an on_cycle() that does nothing
  + reading hook  an on_cycle() that reads the ball and the kickable players

Rates are the runs' own (the summary's episodes per second, from the first
episode's start to the last one's end, times the mean length); the
trainer's CPU time per cycle is its process's (user and system) over the
whole run, divided by the cycles of all episodes.  Medians of the
repetitions, the variants interleaved.  A hook's cost per cycle is the
time the run spent in its on_cycle() calls (Run.python_profile: taking the
GIL, the call, giving the GIL back) over their number; its share of a
cycle is that cost over the C++ drill's wall-clock time per cycle.

    /usr/bin/python3 bench/python_drill_bench.py [--build build-bench] [--episodes 3000] [--repeat 5]
"""

import argparse
import os
import re
import resource
import statistics
import time
import subprocess
import sys

from bench_support import ROOT, use_build

SERVER = ["--sync", "--left-size", "1", "--right-size", "1", "--players", "kick", "--shot-spread", "7"]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=None, help="build tree (default: build-bench, else build)")
    parser.add_argument("--episodes", type=int, default=3000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)

    build = use_build(args.build, "python_drill_bench")
    sys.path.insert(0, os.path.join(ROOT, "examples", "python"))
    import vesk
    from penalty_drill import PenaltyDrill

    standin_path = os.path.join(build, "bin", "standin_server")
    cpp_drill = os.path.join(build, "bin", "penalty_drill")

    class EmptyHook(PenaltyDrill):
        def on_cycle(self, c):
            pass

    class ReadingHook(PenaltyDrill):
        def __init__(self):
            super().__init__()
            self.near = 0

        def on_cycle(self, c):
            if c.ball_pos.x > 50.0 and c.kickable:
                self.near += 1

    def children_cpu():
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        return usage.ru_utime + usage.ru_stime

    def cpp():
        with vesk.StandIn(*SERVER, path=standin_path) as server:
            cpu = children_cpu()
            out = subprocess.run([cpp_drill, "--port", str(server.port), "--episodes", str(args.episodes),
                                  "--seed", str(args.seed), "--quiet", "on"],
                                 check=True, capture_output=True, text=True).stdout
            cpu = children_cpu() - cpu  # the drill's process only: the server is not reaped yet
        rate = float(re.search(r"^episodes: \d+ in \S+ s \(([\d.]+) episodes/s\)", out, re.M).group(1))
        mean = float(re.search(r"^cycles: mean ([\d.]+)", out, re.M).group(1))
        return rate, rate * mean, cpu / (mean * args.episodes), 0, None

    def python(cls):
        def measure():
            with vesk.StandIn(*SERVER, path=standin_path) as server:
                cpu = time.process_time()
                run = vesk.run(cls(), host=server.host, port=server.port, episodes=args.episodes,
                               seed=args.seed, progress="off")
                cpu = time.process_time() - cpu
            s = run.summary
            return (s.rate, s.rate * s.mean_cycles, cpu / (s.mean_cycles * s.episodes), run.python_calls,
                    run.python_profile)
        return measure

    variants = [("C++ penalty_drill", cpp),
                ("Python drill, no per-cycle hook", python(PenaltyDrill)),
                ("Python drill + empty on_cycle", python(EmptyHook)),
                ("Python drill + on_cycle reading the view", python(ReadingHook))]
    samples = {name: [] for name, _ in variants}
    for _ in range(args.repeat):
        for name, measure in variants:
            samples[name].append(measure())

    print(f"penalty drill, synchronous stand-in ({' '.join(SERVER[1:])}), {args.episodes} episodes, "
          f"seed {args.seed}, median of {args.repeat}")
    print(f"{'what':42} {'episodes/s':>11} {'cycles/s':>10} {'vs C++':>7} {'CPU us/cycle':>13} {'Python calls':>13}")
    medians = {}
    for name, _ in variants:
        rate, cycles, cpu = (statistics.median(s[i] for s in samples[name]) for i in range(3))
        calls = samples[name][0][3]
        medians[name] = (rate, cycles, cpu)
        base = medians["C++ penalty_drill"][1]
        print(f"{name:42} {rate:11.0f} {cycles:10.0f} {cycles / base:7.0%} {1e6 * cpu:13.2f} {calls:13d}")
    def per_call(name, kind):
        return statistics.median(s[4][kind][1] / s[4][kind][0] for s in samples[name])

    cpp_cycle = 1.0 / medians["C++ penalty_drill"][1]
    print(f"setup() in Python: {1e6 * per_call('Python drill, no per-cycle hook', 'setup'):.1f} us per episode "
          "(its commands' datagrams included)")
    for name in ("Python drill + empty on_cycle", "Python drill + on_cycle reading the view"):
        cost = per_call(name, "on_cycle")
        print(f"cost of the hook ({name.split('+ ')[1]}): {1e6 * cost:.2f} us per cycle, "
              f"{cost / cpp_cycle:.1%} of the C++ drill's cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
