#!/usr/bin/env bash
# zuno_many: a drill run as many server-and-trainer pairs at once, through
# GNU parallel, each pair by zuno_pair; the pairs' results merged by
# episode_merge into one file with one summary (and a picture).
set -uo pipefail

usage() {
    cat <<'EOF'
Usage: zuno_many [options] -- DRILL [drill options...]

Runs PAIRS pairs of server, teams and drill (zuno_pair), JOBS at a time,
then merges their results.  Each pair has its own ports, seed (SEED + its
number), results file and logs (DIR/pair_N/); a run column marks each
record's pair in the merged file.

Options:
  -n PAIRS             number of pairs (default 2)
  -j JOBS              pairs at once (default: one per core)
  -o OUTPUT            merged results file (default merged.csv; .jsonl: JSON Lines)
  -d DIR               folder of the pairs' files (default: OUTPUT's name + .runs)
  -s SEED              pair i runs with seed SEED + i (default 1)
  --svg FILE           picture of the merged results
  --html FILE          replay page of the merged results (with --trajectories:
                       every episode can be replayed)
  --merge PATH         the episode_merge program (default: the one beside this one)
and those of zuno_pair, passed to every pair: --standin PATH, --rcssserver
PATH, --server-args ARGS, --port-base P, --left CMD, --right CMD,
--left-name NAME, --right-name NAME, --game-log, --trajectories,
--start-wait S (zuno_pair --help tells them).  With --trajectories the
merge draws each ball's path and the page replays each episode.

GNU parallel's own options go in the PARALLEL variable (for example
PARALLEL="--sshlogin 8/host1,8/host2 --workdir ." to spread the pairs over
machines that share the install).  SIGINT (Ctrl-C), SIGTERM or SIGHUP
stops every pair (each stops all it started) and merges what they
finished.  Exit status: 0 when every pair did what was asked and the
merge was written; 130, 143 or 129 after SIGINT, SIGTERM or SIGHUP; 1
otherwise (each failed pair is named with why).
EOF
}

here=$(cd "$(dirname "$0")" && pwd)
pairs=2
jobs=
output=merged.csv
dir=
svg=
html=
merge=
pair_args=()
export ZUNO_SEED_BASE=1

die() {
    echo "zuno_many: $*" >&2
    exit 1
}

need_value() {
    [ $# -ge 2 ] || die "$1 needs a value (zuno_many --help lists the options)"
}

while [ $# -gt 0 ]; do
    case "$1" in
        -h|--help) usage; exit 0 ;;
        -n) need_value "$@"; pairs=$2; shift 2 ;;
        -j) need_value "$@"; jobs=$2; shift 2 ;;
        -o) need_value "$@"; output=$2; shift 2 ;;
        -d) need_value "$@"; dir=$2; shift 2 ;;
        -s) need_value "$@"; ZUNO_SEED_BASE=$2; shift 2 ;;
        --svg) need_value "$@"; svg=$2; shift 2 ;;
        --html) need_value "$@"; html=$2; shift 2 ;;
        --merge) need_value "$@"; merge=$2; shift 2 ;;
        # zuno_pair's options reach every pair through its environment,
        # so that no text of theirs meets parallel's replacement strings
        --standin) need_value "$@"; export ZUNO_STANDIN=$2; shift 2 ;;
        --rcssserver) need_value "$@"; export ZUNO_RCSSSERVER=$2; shift 2 ;;
        --server-args) need_value "$@"; export ZUNO_SERVER_ARGS=$2; shift 2 ;;
        --port-base) need_value "$@"; export ZUNO_PORT_BASE=$2; shift 2 ;;
        --left) need_value "$@"; export ZUNO_LEFT=$2; shift 2 ;;
        --right) need_value "$@"; export ZUNO_RIGHT=$2; shift 2 ;;
        --left-name) need_value "$@"; export ZUNO_LEFT_NAME=$2; shift 2 ;;
        --right-name) need_value "$@"; export ZUNO_RIGHT_NAME=$2; shift 2 ;;
        --game-log) export ZUNO_GAME_LOG=1; shift ;;
        --trajectories) export ZUNO_TRAJECTORIES=1; shift ;;
        --start-wait) need_value "$@"; export ZUNO_START_WAIT=$2; shift 2 ;;
        --) shift; break ;;
        *) die "unknown option [$1] (zuno_many --help lists the options)" ;;
    esac
done
[ $# -ge 1 ] || die "no drill (zuno_many --help)"

[[ $pairs =~ ^[0-9]+$ ]] && [ "$pairs" -ge 1 ] && [ ${#pairs} -le 6 ] || die "-n must be 1 or more, not [$pairs]"
[ -z "$jobs" ] || { [[ $jobs =~ ^[0-9]+$ ]] && [ "$jobs" -ge 1 ]; } || die "-j must be 1 or more, not [$jobs]"
command -v parallel >/dev/null || die "GNU parallel is needed (Debian package parallel)"
[ -n "$merge" ] || merge=$here/episode_merge
[ -x "$merge" ] || merge=$(command -v episode_merge) || die "no episode_merge beside $here or on the PATH"
[ -n "$dir" ] || dir="${output%.*}.runs"
[ -n "$jobs" ] || jobs=$(nproc)
case "$output" in
    *.jsonl|*.json|*.ndjson) export ZUNO_FORMAT=jsonl ;;
    *) export ZUNO_FORMAT=csv ;;
esac
mkdir -p "$dir" || die "cannot make the folder [$dir]"
export ZUNO_RUN_DIR
ZUNO_RUN_DIR=$(cd "$dir" && pwd)
for i in $(seq 1 "$pairs"); do
    rm -f "$ZUNO_RUN_DIR/run_$i.$ZUNO_FORMAT" "$ZUNO_RUN_DIR/run_$i.trajectories.jsonl" "$ZUNO_RUN_DIR/pair_$i/status"
done

envs=()
for v in ZUNO_RUN_DIR ZUNO_SEED_BASE ZUNO_FORMAT ZUNO_STANDIN ZUNO_RCSSSERVER ZUNO_SERVER_ARGS \
         ZUNO_PORT_BASE ZUNO_LEFT ZUNO_RIGHT ZUNO_LEFT_NAME ZUNO_RIGHT_NAME ZUNO_GAME_LOG ZUNO_TRAJECTORIES \
         ZUNO_START_WAIT; do
    [ -n "${!v+x}" ] && envs+=(--env "$v")
done

# Every pair runs to its end: a failed one does not stop the others.
# SIGINT (Ctrl-C), SIGTERM or SIGHUP stops parallel, which stops no more
# pairs than it must: each running pair gets SIGTERM and up to 30 s to stop
# everything it started (zuno_pair needs a few); then the pairs' results so
# far are merged all the same.  parallel runs in a session of its own, so
# that a Ctrl-C reaches it only through this script.
stopped_by=
parallel_pid=
on_signal() {
    stopped_by=$1
    if [ -n "$parallel_pid" ]; then kill -TERM "$parallel_pid" 2>/dev/null; fi
}
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap 'on_signal 129' HUP
started=$(date +%s.%N)
setsid parallel --termseq TERM,30000,KILL,25 -q -j "$jobs" --line-buffer "${envs[@]}" \
    "$here/zuno_pair" {} -- "$@" ::: $(seq 1 "$pairs") &
parallel_pid=$!
# a signal ends the wait early: wait again until parallel has ended
while :; do
    wait "$parallel_pid"
    parallel_status=$?
    kill -0 "$parallel_pid" 2>/dev/null || break
done
elapsed=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')

status=0
failed=()
inputs=()
traj_args=()
for i in $(seq 1 "$pairs"); do
    line=$(cut -d ' ' -f 2- "$ZUNO_RUN_DIR/pair_$i/status" 2>/dev/null)
    pair_status=$(cut -d ' ' -f 1 "$ZUNO_RUN_DIR/pair_$i/status" 2>/dev/null)
    if [ -z "$pair_status" ] && [ -n "$stopped_by" ]; then
        failed+=("pair $i: FAILED: it did not run to its end: the run was stopped by a signal")
    elif [ -z "$pair_status" ]; then
        failed+=("pair $i: FAILED: it did not run to its end (see $ZUNO_RUN_DIR/pair_$i/)")
    elif [ "$pair_status" != 0 ]; then
        failed+=("$line")
    fi
    if [ -f "$ZUNO_RUN_DIR/run_$i.$ZUNO_FORMAT" ]; then
        inputs+=("$ZUNO_RUN_DIR/run_$i.$ZUNO_FORMAT")
        # each input's trajectories beside it (an empty file for a pair that wrote none)
        if [ -n "${ZUNO_TRAJECTORIES:-}" ]; then
            t=$ZUNO_RUN_DIR/run_$i.trajectories.jsonl
            [ -f "$t" ] || : >"$t"
            traj_args+=(--trajectories "$t")
        fi
    fi
done
[ "$parallel_status" -eq 0 ] || [ ${#failed[@]} -gt 0 ] || failed+=("GNU parallel ended with status $parallel_status")

if [ ${#inputs[@]} -gt 0 ]; then
    merge_args=(-o "$output")
    [ -n "$svg" ] && merge_args+=(--svg "$svg")
    [ -n "$html" ] && merge_args+=(--html "$html")
    "$merge" "${merge_args[@]}" "${traj_args[@]}" "${inputs[@]}" || status=1
else
    echo "zuno_many: no results to merge" >&2
    status=1
fi

echo "zuno_many: $(( pairs - ${#failed[@]} )) of $pairs pairs ok in $elapsed s"
if [ ${#failed[@]} -gt 0 ]; then
    printf '%s\n' "${failed[@]}" >&2
    status=1
fi
if [ -n "$stopped_by" ]; then
    echo "zuno_many: stopped by a signal; the results the pairs finished are merged" >&2
    status=$stopped_by
fi
exit $status
