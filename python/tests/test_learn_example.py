"""The learning example: a short run learns to aim past the goalie, and
the same seed gives the same run."""

import json
import os
import subprocess
import sys

from conftest import EXAMPLES_DIR

EXAMPLE = os.path.join(EXAMPLES_DIR, "learn_to_shoot.py")


def run(tmp_path, name, *args):
    out = tmp_path / (name + ".json")
    subprocess.run([sys.executable, EXAMPLE, "--json", str(out), *map(str, args)], check=True,
                   capture_output=True, text=True, timeout=120, cwd=tmp_path)
    return json.loads(out.read_text())


def test_a_short_run_learns_to_score(tmp_path):
    result = run(tmp_path, "short", "--episodes", 500, "--eval", 100, "--seed", 1)
    # kicks in uniform directions score about one time in twenty-five; the
    # learnt aim, away from the goalie, more than one in three
    assert result["random"] < 0.15
    assert result["learnt"] > result["random"] + 0.2
    assert len(result["curve"]) == 10
    # shots at the middle of the goal are the goalie's: nearly all saved
    assert result["middle"] < 0.1 and result["outcomes"]["middle"].get("saved", 0) >= 80


def test_the_same_seed_gives_the_same_run(tmp_path):
    a = run(tmp_path, "a", "--episodes", 100, "--eval", 20, "--seed", 4)
    b = run(tmp_path, "b", "--episodes", 100, "--eval", 20, "--seed", 4)
    for key in ("random", "learnt", "middle", "outcomes", "curve", "w", "steps"):
        assert a[key] == b[key], key
