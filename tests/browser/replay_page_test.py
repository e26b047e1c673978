"""The replay page in a real browser: four stand-in pairs of the penalty
drill through zuno_many with trajectories, their merged page loaded in a
headless Chromium over its DevTools protocol.  The page loads without a
console error; a replay shows the ball and the players where the
trajectories files have them, at every cycle, by seeking, stepping and
playing; the list filters by outcome; the chart's bins count what
episode_merge --by counts; screenshots of the chart and of a replay frame
go to the folder given.

    replay_page_test.py BIN_DIR SHOTS_DIR

BIN_DIR holds zuno_many, zuno_pair, episode_merge, standin_server and
penalty_drill (the build's bin/).  Exit status 77 (skipped, one line)
without Chromium: CHROMIUM names one, else chromium on the PATH
(scripts/install-test-deps.sh installs Debian's).
"""

import csv
import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser, find_chromium  # noqa: E402

PAIRS = 4
EPISODES = 25
SERVER = "--sync --left-size 1 --right-size 1 --players kick --shot-spread 7"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(args, cwd):
    p = subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=300)
    if p.returncode != 0:
        sys.exit("FAIL: %s ended with %d:\n%s\n%s" % (" ".join(args), p.returncode, p.stdout[-3000:], p.stderr[-3000:]))
    return p.stdout


def read_records(path):
    with open(path, newline="") as f:
        rows = [line for line in f if not line.startswith("#")]
    return list(csv.DictReader(rows))


def read_trajectories(path, run_number):
    out = {}
    with open(path) as f:
        for line in f:
            t = json.loads(line)
            if "index" in t:
                out[(run_number, t["index"])] = t
    return out


def same_point(a, b):
    if a is None or b is None:
        return a is None and b is None
    return a[0] == b[0] and a[1] == b[1]


def printed_breakdown(text, name):
    """episode_merge --by's lines: (episodes, [counts]) per bin, and the outcomes' order"""
    lines = text.splitlines()
    head = next(i for i, line in enumerate(lines) if line.startswith("by %s:" % name))
    order = lines[head + 1].split()[2:]
    bins = []
    for line in lines[head + 2:]:
        if not line.startswith("  ["):
            break
        numbers = line[re.search(r"[)\]]", line).end():].split()
        bins.append((int(numbers[0]), [int(n) for n in numbers[1::2]]))
    return order, bins


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bin_dir, shots = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    chromium = find_chromium()
    if not chromium:
        print("SKIP: no Chromium (scripts/install-test-deps.sh installs Debian's; CHROMIUM names another)")
        return 77
    os.makedirs(shots, exist_ok=True)
    started = time.monotonic()

    with tempfile.TemporaryDirectory(prefix="vesk_page_") as work:
        run([os.path.join(bin_dir, "zuno_many"), "-n", str(PAIRS), "-j", "2", "-o", "merged.csv",
             "--svg", "merged.svg", "--html", "page.html", "--trajectories", "--server-args", SERVER,
             "--", "penalty_drill", "--episodes", str(EPISODES)], work)
        runs = os.path.join(work, "merged.runs")
        records = read_records(os.path.join(work, "merged.csv"))
        trajectories = {}
        for i in range(1, PAIRS + 1):
            trajectories.update(read_trajectories(os.path.join(runs, "run_%d.trajectories.jsonl" % i), i))
        check(len(records) == PAIRS * EPISODES and len(trajectories) == len(records),
              "%d records, %d trajectories" % (len(records), len(trajectories)))
        by_text = run([os.path.join(bin_dir, "episode_merge"), "-o", "again.csv", "--by", "keeper_y", "--bins", "4"]
                      + [os.path.join(runs, "run_%d.csv" % i) for i in range(1, PAIRS + 1)], work)
        merged_at = time.monotonic()

        with Browser(chromium, os.path.join(work, "profile")) as browser:
            page = browser.open("file://" + os.path.join(work, "page.html"))
            page.wait_for("window.veskPage && window.veskPage.ready")
            loaded_at = time.monotonic()
            check(page.errors == [], "errors on loading: %s" % page.errors)

            # the page holds every record and every replay, the outcomes in the drill's order
            data = page.evaluate("({records: veskPage.data.records.length, replays: veskPage.data.replays.length,"
                                 " outcomes: veskPage.data.outcomes, runs: veskPage.data.runs})")
            check(data == {"records": len(records), "replays": len(records), "outcomes": ["goal", "saved", "wide",
                                                                                           "time_out"], "runs": PAIRS},
                  "the page's data: %s" % data)

            # replays: one episode of each outcome of each run, every cycle sought,
            # the ball and players where the trajectories have them, in the state and in the drawing
            chosen = {}
            for r in records:
                chosen.setdefault((r["run"], r["outcome"]), r)
            for r in sorted(chosen.values(), key=lambda r: (int(r["run"]), int(r["index"]))):
                run_number, index = int(r["run"]), int(r["index"])
                t = trajectories[(run_number, index)]
                seen = page.evaluate(
                    "(function () { var p = veskPage.replay; if (!p.load(%d, %d)) return null;"
                    " return %s.map(function (c) { p.seekCycle(c); var b = document.getElementById('replay-ball');"
                    " return {state: p.state(), cx: b.getAttribute('cx'), cy: b.getAttribute('cy'),"
                    " shown: b.getAttribute('visibility')}; }); }())" % (run_number, index, json.dumps(t["cycles"])))
                name = "run %d episode %d (%s)" % (run_number, index, r["outcome"])
                if not check(seen is not None, name + ": no replay"):
                    continue
                for i, (c, s) in enumerate(zip(t["cycles"], seen)):
                    first = t["cycles"].index(c)
                    st = s["state"]
                    check(st["cycle"] == c and st["frame"] == first, "%s: cycle %d shows %s" % (name, c, st))
                    check(same_point(st["ball"], t["ball"][first]), "%s: cycle %d ball %s, not %s"
                          % (name, c, st["ball"], t["ball"][first]))
                    if t["ball"][first] is not None:
                        check([float(s["cx"]), float(s["cy"])] == t["ball"][first] and s["shown"] == "visible",
                              "%s: cycle %d the ball drawn at %s, %s" % (name, c, s["cx"], s["cy"]))
                    for k, p in enumerate(t["players"]):
                        check(same_point(st["players"][k]["pos"], p["pos"][first])
                              and st["players"][k]["unum"] == p["unum"],
                              "%s: cycle %d player %s" % (name, c, st["players"][k]))
                # where it ended: the record's ball
                end = [float(r["ball_end_x"]), float(r["ball_end_y"])]
                check(same_point(seen[-1]["state"]["ball"], end), "%s: ends at %s, not %s"
                      % (name, seen[-1]["state"]["ball"], end))

            # step, play at ten times the speed to the end, pause
            goal = next(r for r in records if r["outcome"] == "goal")
            g = trajectories[(int(goal["run"]), int(goal["index"]))]
            stepped = page.evaluate(
                "(function () { var p = veskPage.replay; p.load(%s, %s); p.seek(0);"
                " return [p.step(1), p.step(1), p.step(-1), p.step(-5), p.step(99)]; }())" % (goal["run"], goal["index"]))
            check(stepped == [1, 2, 1, 0, len(g["cycles"]) - 1], "steps: %s" % stepped)
            page.evaluate("veskPage.replay.seek(0); veskPage.replay.setSpeed(10); veskPage.replay.play()")
            check(page.evaluate("veskPage.replay.state().playing"), "not playing after play()")
            page.wait_for("!veskPage.replay.state().playing", timeout=20.0)
            played = page.evaluate("veskPage.replay.state()")
            check(played["frame"] == len(g["cycles"]) - 1 and same_point(played["ball"], g["ball"][-1]),
                  "playing ended at %s" % played)
            trail = page.evaluate("document.getElementById('replay-trail').getAttribute('points').split(' ').length")
            check(trail == 1 + sum(1 for b in g["ball"] if b is not None), "the trail has %d points" % trail)
            page.evaluate("veskPage.replay.seek(1); veskPage.replay.play(); veskPage.replay.pause()")
            check(page.evaluate("veskPage.replay.state()")["frame"] == 1, "pause did not hold the frame")

            # the list by outcome: as many rows as the results have
            for outcome in ["", "goal", "saved", "wide", "time_out"]:
                expected = sum(1 for r in records if not outcome or r["outcome"] == outcome)
                shown = page.evaluate(
                    "(function () { var n = veskPage.list.filter(%s); var rows = document.querySelectorAll('#list tbody tr');"
                    " return {n: n, rows: rows.length, outcomes: Array.prototype.map.call(rows, function (r) {"
                    " return r.children[2].textContent; })}; }())" % json.dumps(outcome))
                check(shown["n"] == expected and shown["rows"] == min(200, expected)
                      and all(not outcome or o == outcome for o in shown["outcomes"]),
                      "filter %r: %s of %d" % (outcome, {k: shown[k] for k in ("n", "rows")}, expected))

            # the chart counts what episode_merge --by counts
            order, bins = printed_breakdown(by_text, "keeper_y")
            chart = page.evaluate("veskPage.chart.draw('keeper_y', 4)")
            check(chart["outcomes"] == order, "chart outcomes %s, merge %s" % (chart["outcomes"], order))
            check([(b["episodes"], b["counts"]) for b in chart["bins"]] == bins,
                  "chart %s, merge %s" % ([(b["episodes"], b["counts"]) for b in chart["bins"]], bins))
            check(page.evaluate("document.querySelectorAll('#chart-svg g.bar').length") == 4, "not four bars drawn")
            check(page.evaluate("veskPage.chart.compute('cycles', 3).episodes") == len(records), "cycles not charted")

            # the screenshots: the chart, and a replay frame in the middle of a goal
            chart_size = page.screenshot_element("#chart", os.path.join(shots, "chart.png"))
            page.evaluate("veskPage.replay.load(%s, %s); veskPage.replay.seek(%d)"
                          % (goal["run"], goal["index"], len(g["cycles"]) // 2))
            replay_size = page.screenshot_element("#replay", os.path.join(shots, "replay.png"))
            for name in ("chart.png", "replay.png"):
                with open(os.path.join(shots, name), "rb") as f:
                    check(f.read(8) == b"\x89PNG\r\n\x1a\n", name + " is not a PNG")
            check(page.errors == [], "errors: %s" % page.errors)
        done_at = time.monotonic()

    print("replay page: %d pairs, %d episodes; merged in %.1f s, loaded in %.1f s, checked in %.1f s"
          % (PAIRS, len(records), merged_at - started, loaded_at - merged_at, done_at - loaded_at))
    print("screenshots: %s/chart.png (%dx%d), %s/replay.png (%dx%d)"
          % (shots, chart_size[0], chart_size[1], shots, replay_size[0], replay_size[1]))
    if failures:
        print("FAIL: %d checks" % len(failures))
        for f in failures[:40]:
            print("  " + f)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
