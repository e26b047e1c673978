#!/usr/bin/env bash
# CI mode: replays every seed corpus, then fuzzes each target briefly.
#
#   fuzz/replay.sh [SECONDS_PER_TARGET]   (default 15)
#
# Bounded: thirteen targets, one replay each plus SECONDS_PER_TARGET of fuzzing
# (about 3 minutes with the default, plus the build).  Fails on any crash.

set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SECS="${1:-15}"

"$HERE/run.sh" 0 || exit 1
"$HERE/run.sh" "$SECS" || exit 1
