#!/usr/bin/env bash
# One server-and-trainer pair of a parallel run (see run_many.sh, which
# exports the settings below): starts a server on free ports, runs the
# drill against it with its own seed and results file, stops the server.
#
#   run_pair.sh INDEX DRILL [drill options...]
#
# Settings (environment): RUN_DIR, SEED_BASE, RESULTS_EXT, and either
# STANDIN (the stand-in server; STANDIN_ARGS its options) or RCSSSERVER
# (the real server; PORT_BASE, pair i uses PORT_BASE + 10 i and the next
# two ports).
set -euo pipefail

index=$1
shift
drill=$1
shift

: "${RUN_DIR:?}" "${SEED_BASE:=1}" "${RESULTS_EXT:=csv}"
seed=$(( SEED_BASE + index ))
results="$RUN_DIR/run_$index.$RESULTS_EXT"
server_log="$RUN_DIR/server_$index.log"
trainer_log="$RUN_DIR/trainer_$index.log"

server_pid=
stop_server() {
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap stop_server EXIT

if [ -n "${STANDIN:-}" ]; then
    # shellcheck disable=SC2086  # the options are words on purpose
    "$STANDIN" --port 0 --no-svg --seed "$seed" ${STANDIN_ARGS:-} >"$server_log" 2>&1 &
    server_pid=$!
    port=
    for _ in $(seq 1 100); do
        port=$(sed -n 's/^standin: trainer port \([0-9]*\)$/\1/p' "$server_log" | head -n 1)
        [ -n "$port" ] && break
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$port" ]; then
        echo "run_pair $index: the stand-in did not start; see $server_log" >&2
        exit 1
    fi
elif [ -n "${RCSSSERVER:-}" ]; then
    base=$(( ${PORT_BASE:-16000} + 10 * index ))
    port=$(( base + 1 ))
    work="$RUN_DIR/server_$index"
    mkdir -p "$work"
    ( cd "$work" && RCSS_CONF_DIR="$work/conf" HOME="$work" exec "$RCSSSERVER" \
        server::port=$base server::coach_port=$port server::olcoach_port=$(( base + 2 )) \
        server::coach=true server::game_logging=false server::text_logging=false \
        server::keepaway_logging=false ${RCSSSERVER_ARGS:-} ) >"$server_log" 2>&1 &
    server_pid=$!
    sleep 1
else
    echo "run_pair: set STANDIN or RCSSSERVER" >&2
    exit 1
fi

status=0
"$drill" --port "$port" --seed "$seed" --results "$results" --quiet on "$@" >"$trainer_log" 2>&1 || status=$?
echo "pair $index: port $port, seed $seed, $(grep -m1 '^episodes:' "$trainer_log" || echo 'no summary')"
if [ "$status" -ne 0 ]; then
    # the drill's own line says why (status 3: ended short, 4: a file could not be written)
    echo "pair $index: FAILED with status $status: $(grep -m1 -e '\*\*\*ERROR\*\*\*' "$trainer_log" || echo "see $trainer_log")" >&2
fi
exit $status
