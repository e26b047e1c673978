#!/usr/bin/env bash
# Runs a drill as many server-and-trainer pairs in parallel, each on its
# own free ports with its own seed and results file, and merges the
# results into one file with one summary (and a picture).  GNU parallel
# does the fan-out; its options (for example --sshlogin to spread the
# pairs over several machines) can be given in the PARALLEL variable.
#
#   run_many.sh [options] -- DRILL [drill options...]
#
#   -n PAIRS        number of pairs (default 2)
#   -j JOBS         pairs at once (default: one per core)
#   -o OUTPUT       merged results file (default merged.csv; .jsonl: JSON Lines)
#   -d DIR          folder for each pair's files (default: OUTPUT's name + .runs)
#   -s SEED         pair i runs with seed SEED + i (default 1)
#   --svg FILE      picture of the merged results
#   --standin PATH  run the stand-in server (default: build/tools/standin_server)
#   --standin-args "ARGS"   its options, e.g. "--sync --players kick"
#   --rcssserver PATH       run the real server instead (ports from --port-base)
#   --port-base P   first port of the real servers (default 16000; pair i: P + 10 i ...)
#   --merge PATH    the episode_merge program (default: beside DRILL)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
pairs=2
jobs=
output=merged.csv
dir=
seed=1
svg=
standin=
standin_args=
rcssserver=
port_base=16000
merge=

while [ $# -gt 0 ]; do
    case "$1" in
        -n) pairs=$2; shift 2 ;;
        -j) jobs=$2; shift 2 ;;
        -o) output=$2; shift 2 ;;
        -d) dir=$2; shift 2 ;;
        -s) seed=$2; shift 2 ;;
        --svg) svg=$2; shift 2 ;;
        --standin) standin=$2; shift 2 ;;
        --standin-args) standin_args=$2; shift 2 ;;
        --rcssserver) rcssserver=$2; shift 2 ;;
        --port-base) port_base=$2; shift 2 ;;
        --merge) merge=$2; shift 2 ;;
        --) shift; break ;;
        *) echo "run_many: unknown option [$1]" >&2; exit 1 ;;
    esac
done

if [ $# -lt 1 ]; then
    sed -n '2,22p' "$0" >&2
    exit 1
fi
drill=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
if ! command -v parallel >/dev/null; then
    echo "run_many: GNU parallel is needed (Debian package parallel)" >&2
    exit 1
fi

[ -n "$merge" ] || merge=$(dirname "$drill")/episode_merge
[ -n "$dir" ] || dir="${output%.*}.runs"
[ -n "$jobs" ] || jobs=$(nproc)
case "$output" in
    *.jsonl|*.json|*.ndjson) ext=jsonl ;;
    *) ext=csv ;;
esac

mkdir -p "$dir"
rm -f "$dir"/run_*."$ext"
export RUN_DIR SEED_BASE RESULTS_EXT STANDIN STANDIN_ARGS RCSSSERVER PORT_BASE RCSSSERVER_ARGS
RUN_DIR=$(cd "$dir" && pwd)
SEED_BASE=$seed
RESULTS_EXT=$ext
PORT_BASE=$port_base
RCSSSERVER_ARGS=${RCSSSERVER_ARGS:-}
if [ -n "$rcssserver" ]; then
    RCSSSERVER=$rcssserver
    STANDIN=
else
    RCSSSERVER=
    STANDIN=${standin:-$here/../../build/tools/standin_server}
fi
STANDIN_ARGS=$standin_args

status=0
parallel -q -j "$jobs" --halt soon,fail=1 --line-buffer \
    bash "$here/run_pair.sh" {} "$drill" "$@" ::: $(seq 1 "$pairs") || status=$?

inputs=()
for i in $(seq 1 "$pairs"); do
    [ -f "$dir/run_$i.$ext" ] && inputs+=("$dir/run_$i.$ext")
done
if [ ${#inputs[@]} -eq 0 ]; then
    echo "run_many: no results to merge" >&2
    exit 1
fi
merge_args=(-o "$output")
[ -n "$svg" ] && merge_args+=(--svg "$svg")
"$merge" "${merge_args[@]}" "${inputs[@]}" || status=$?
exit $status
