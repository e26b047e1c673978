#!/usr/bin/env bash
# Runs each example drill against the stand-in server and checks that it
# leaves its results file, summary and picture; then runs two pairs in
# parallel and checks the merged results.
#
#   check_examples.sh STANDIN_SERVER BIN_DIR SOURCE_DIR
set -euo pipefail

standin=$1
bin=$2
src=$3
work=$(mktemp -d /tmp/episode_examples.XXXXXX)
trap 'rm -rf "$work"' EXIT


fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.log; do echo "== $f" >&2; tail -n 20 "$f" >&2; done
    exit 1
}

# check NAME EPISODES: results file with a header and EPISODES records,
# the summary in the trainer's output, a picture
check() {
    local name=$1 episodes=$2 dir=$work/$1
    local results=$dir/run_1.csv
    [ -f "$results" ] || fail "$name: no results file"
    [ "$(wc -l <"$results")" -eq $(( episodes + 1 )) ] || fail "$name: $(wc -l <"$results") lines in $results"
    head -n 1 "$results" | grep -q '^index,start_cycle,end_cycle,cycles,outcome,side,unum,' \
        || fail "$name: header $(head -n 1 "$results")"
    grep -q "^episodes: $episodes in " "$dir/trainer_1.log" || fail "$name: no summary"
    grep -q '^cycles: mean ' "$dir/trainer_1.log" || fail "$name: no lengths in the summary"
    grep -q '<svg' "$dir/picture.svg" || fail "$name: no picture"
    echo "$name: ok"
    sed -n '/^episodes:/,/^cycles:/p' "$dir/trainer_1.log"
}

# one pair: NAME EPISODES "STANDIN_ARGS" DRILL [options]
pair() {
    local name=$1 episodes=$2 server_args=$3 drill=$4
    shift 4
    mkdir -p "$work/$name"
    RUN_DIR=$work/$name STANDIN=$standin STANDIN_ARGS="--sync --game-length 100000 $server_args" \
        bash "$src/run_pair.sh" 1 "$bin/$drill" --episodes "$episodes" \
        --svg "$work/$name/picture.svg" "$@" || fail "$name: status $?"
    check "$name" "$episodes"
}

pair penalty_trainer_shot 20 "--left-size 1 --right-size 1" penalty_drill --shot trainer
pair penalty 20 "--left-size 1 --right-size 1 --players kick --shot-spread 6" penalty_drill
pair launch 20 "" launch_drill
pair two_on_one 20 "--players kick --shot-spread 5" two_on_one_drill

# two pairs in parallel, merged
bash "$src/run_many.sh" -n 2 -j 2 -o "$work/merged.csv" --svg "$work/merged.svg" \
    --standin "$standin" --standin-args "--sync --game-length 100000" \
    -- "$bin/launch_drill" --episodes 10 >"$work/many.log" 2>&1 || { cat "$work/many.log"; fail "run_many"; }
[ "$(wc -l <"$work/merged.csv")" -eq 21 ] || fail "merged: $(wc -l <"$work/merged.csv") lines"
head -n 1 "$work/merged.csv" | grep -q '^run,index,' || fail "merged: header"
[ "$(grep -c '^1,' "$work/merged.csv")" -eq 10 ] || fail "merged: run 1"
[ "$(grep -c '^2,' "$work/merged.csv")" -eq 10 ] || fail "merged: run 2"
grep -q '^episodes: 20' "$work/many.log" || fail "merged: summary"
grep -q '<svg' "$work/merged.svg" || fail "merged: picture"
echo "run_many: ok"
