#!/usr/bin/env bash
# Installs, builds, starts the stand-in server on a free port and runs the
# trainer's drill against it for a short game.  The stand-in prints a drill
# summary and leaves a picture of the run (standin_run.svg).
#
#   bash scripts/demo.sh [STEP_MS] [CYCLES]      (defaults: 50 ms, 400 cycles)
set -euo pipefail
cd "$(dirname "$0")/.."
STEP_MS=${1:-50}
CYCLES=${2:-400}
# parallel jobs: the machine's cores, or JOBS
JOBS=${JOBS:-$(nproc)}

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS" --target zuno_trainer standin_server >/dev/null

OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT
./build/standin/standin_server --port 0 --step "$STEP_MS" --game-length "$CYCLES" \
    --svg standin_run.svg --record standin_record.txt >"$OUT" 2>&1 &
SERVER=$!
. programs/standin_ready.sh
PORT=$(standin_port "$OUT" 5 "$SERVER") \
    || { kill "$SERVER" 2>/dev/null; cat "$OUT" >&2; echo "demo: the stand-in did not start" >&2; exit 1; }

echo "== zuno_trainer --port $PORT (the drill, ${CYCLES} cycles of ${STEP_MS} ms)"
./build/zuno_trainer --port "$PORT" --use_ear on | grep -E 'actionImpl|OK send command \[\((recover|say)' || true
wait "$SERVER" || true

echo "== stand-in server"
grep -E 'summary|launch [0-9]+ |svg' "$OUT" | head -20
echo "== picture of the run: $(pwd)/standin_run.svg (commands the trainer sent: standin_record.txt)"
