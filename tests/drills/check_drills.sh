#!/usr/bin/env bash
# Runs each drill (programs/drills) against the stand-in server and checks
# that it leaves its results file, summary and picture; then runs two pairs
# in parallel and checks the merged results.
#
#   check_drills.sh STANDIN_SERVER BIN_DIR SOURCE_DIR TOOLS_DIR
# (BIN_DIR: where the drills and episode_merge are; TOOLS_DIR: the build's
# bin/, with zuno_pair and zuno_many)
set -euo pipefail

standin=$1
bin=$2
src=$3
tools=$4
work=$(mktemp -d /tmp/episode_examples.XXXXXX)
# standin_port: the port of the stand-in's ready line
. "$src/programs/standin_ready.sh"
trap 'rm -rf "$work"' EXIT


fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.log; do echo "== $f" >&2; tail -n 20 "$f" >&2; done
    exit 1
}

# check NAME EPISODES: results file with a header and EPISODES records,
# the summary in the trainer's output, a picture
check() {
    local name=$1 episodes=$2 name_drill=$3 dir=$work/$1
    local results=$dir/run_1.csv log=$dir/pair_1/trainer.log
    [ -f "$results" ] || fail "$name: no results file"
    # the drill and its outcomes (two lines starting with #), the header, the records
    head -n 1 "$results" | grep -q "^#drill,$name_drill\$" || fail "$name: first line $(head -n 1 "$results")"
    [ "$(grep -vc '^#' "$results")" -eq $(( episodes + 1 )) ] || fail "$name: $(wc -l <"$results") lines in $results"
    grep -v '^#' "$results" | head -n 1 | grep -q '^index,start_cycle,end_cycle,cycles,outcome,side,unum,' \
        || fail "$name: header $(grep -v '^#' "$results" | head -n 1)"
    grep -q "^episodes: $episodes in " "$log" || fail "$name: no summary"
    grep -q '^cycles: mean ' "$log" || fail "$name: no lengths in the summary"
    grep -q '<svg' "$dir/picture.svg" || fail "$name: no picture"
    # a trajectory per episode after the head line; the picture draws their paths
    local trajectories=$dir/run_1.trajectories.jsonl
    head -n 1 "$trajectories" | grep -q "^{\"drill\":\"$name_drill\",\"trajectory_format\":1," \
        || fail "$name: trajectories head $(head -c 200 "$trajectories")"
    [ "$(grep -c '^{"index":' "$trajectories")" -eq "$episodes" ] || fail "$name: $(wc -l <"$trajectories") trajectory lines"
    grep -q '<polyline points="[0-9.]*,[0-9.]* [0-9.]*,[0-9.]*' "$dir/picture.svg" || fail "$name: no paths in the picture"
    echo "$name: ok"
    sed -n '/^episodes:/,/^cycles:/p' "$log"
}

# one pair: NAME EPISODES "STANDIN_ARGS" DRILL [options]
pair() {
    local name=$1 episodes=$2 server_args=$3 drill=$4
    shift 4
    mkdir -p "$work/$name"
    "$tools/zuno_pair" -d "$work/$name" --standin "$standin" --server-args "--sync --game-length 100000 $server_args" \
        --trajectories 1 -- "$bin/$drill" --episodes "$episodes" --svg "$work/$name/picture.svg" "$@" || fail "$name: status $?"
    check "$name" "$episodes" "${drill%_drill}"
}

pair penalty_trainer_shot 20 "--left-size 1 --right-size 1" penalty_drill --shot trainer
pair penalty 20 "--left-size 1 --right-size 1 --players kick --shot-spread 6" penalty_drill
pair launch 20 "" launch_drill
pair two_on_one 20 "--players kick --shot-spread 5" two_on_one_drill

# a pair whose game ends before its episodes fails, and says why
mkdir -p "$work/short"
short_status=0
"$tools/zuno_pair" -d "$work/short" --standin "$standin" --server-args "--sync --game-length 40" \
    1 -- launch_drill --episodes 1000 2>"$work/short/pair.err" || short_status=$?
[ "$short_status" -eq 3 ] || fail "short: status $short_status"
grep -q '^pair 1: FAILED: the drill ended with status 3: episode: \*\*\*ERROR\*\*\* the run ended after [0-9]* of 1000 episodes: the game is over' \
    "$work/short/pair.err" || fail "short: $(cat "$work/short/pair.err")"
grep -q '^3 pair 1: FAILED: ' "$work/short/pair_1/status" || fail "short: status file $(cat "$work/short/pair_1/status")"
echo "short: ok"

# a server that does not start is named as the pair's failure
no_server_status=0
"$tools/zuno_pair" -d "$work/no_server" --standin "$standin" --server-args "--no-such-option" \
    1 -- launch_drill --episodes 10 2>"$work/no_server.err" || no_server_status=$?
[ "$no_server_status" -eq 10 ] || fail "no_server: status $no_server_status"
grep -q '^pair 1: FAILED: the server did not start (see .*/pair_1/server.log: ' "$work/no_server.err" \
    || fail "no_server: $(cat "$work/no_server.err")"
echo "no_server: ok"

# the drill's own options are in the help
"$bin/penalty_drill" --help >"$work/help.txt" || true
grep -q '^Episode options:' "$work/help.txt" || fail "help: no episode options"
grep -q -- '--shot <Value>' "$work/help.txt" || fail "help: no drill options"

# A run stopped by a signal, and one whose server falls silent, keep every
# finished episode: complete lines, as many as the summary counts.
stopped() {
    local name=$1 server_args=$2 how=$3
    local dir=$work/$name
    mkdir -p "$dir"
    "$standin" --port 0 --no-svg --step 10 --game-length 100000 $server_args >"$dir/server.log" 2>&1 &
    local server=$!
    local port=
    port=$(standin_port "$dir/server.log" 5 "$server") \
        || { kill "$server" 2>/dev/null; fail "$name: the stand-in did not start"; }
    "$bin/launch_drill" --port "$port" --episodes 0 --quiet on --server_wait_seconds 1 \
        --results "$dir/results.csv" >"$dir/trainer.log" 2>&1 &
    local trainer=$!
    if [ "$how" = signal ]; then
        sleep 2
        kill -INT "$trainer"
    fi
    local status=0
    wait "$trainer" || status=$?
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    local expected_status=0
    [ "$how" = signal ] && expected_status=1
    [ "$status" -eq "$expected_status" ] || fail "$name: status $status"
    local episodes
    episodes=$(sed -n 's/^episodes: \([0-9]*\) in .*/\1/p' "$dir/trainer.log")
    [ -n "$episodes" ] && [ "$episodes" -gt 0 ] || fail "$name: no episodes in the summary"
    [ "$(grep -vc '^#' "$dir/results.csv")" -eq $(( episodes + 1 )) ] || fail "$name: $(wc -l <"$dir/results.csv") lines for $episodes episodes"
    [ -z "$(tail -c 1 "$dir/results.csv")" ] || fail "$name: the last line is cut"
    echo "$name: ok ($episodes episodes kept)"
}
stopped signal "" signal
stopped silent "--silent-after 150" silence

# two pairs in parallel, merged
"$tools/zuno_many" -n 2 -j 2 -o "$work/merged.csv" --svg "$work/merged.svg" --game-log \
    --standin "$standin" --server-args "--sync --game-length 100000" \
    -- launch_drill --episodes 10 >"$work/many.log" 2>&1 || { cat "$work/many.log"; fail "zuno_many"; }
[ "$(grep -vc '^#' "$work/merged.csv")" -eq 21 ] || fail "merged: $(wc -l <"$work/merged.csv") lines"
# the drill and its order survive the merge, and each run names its game log
head -n 4 "$work/merged.csv" | tr '\n' ' ' | grep -q "^#drill,launch #outcomes,reached,intercepted,out,time_out #run,1,game_log,$work/merged.runs/pair_1/game.log #run,2,game_log,$work/merged.runs/pair_2/game.log \$" \
    || fail "merged: $(head -n 4 "$work/merged.csv")"
for i in 1 2; do
    [ -s "$work/merged.runs/pair_$i/game.log" ] || fail "merged: no game log of pair $i"
done
grep -q '^zuno_many: 2 of 2 pairs ok in ' "$work/many.log" || fail "merged: no pairs line"
grep -v '^#' "$work/merged.csv" | head -n 1 | grep -q '^run,index,' || fail "merged: header"
[ "$(grep -c '^1,' "$work/merged.csv")" -eq 10 ] || fail "merged: run 1"
[ "$(grep -c '^2,' "$work/merged.csv")" -eq 10 ] || fail "merged: run 2"
grep -q '^episodes: 20' "$work/many.log" || fail "merged: summary"
# titled with the drill's name, every outcome in the drill's order, those that never happened too
grep -q '^episode: launch, 2 runs$' "$work/many.log" || fail "merged: title"
[ "$(sed -n '/^  outcome/,/^cycles:/p' "$work/many.log" | awk 'NR > 1 && ! /^cycles/ { printf "%s ", $1 }')" \
    = "reached intercepted out time_out " ] || fail "merged: outcomes $(cat "$work/many.log")"
grep -q '<svg' "$work/merged.svg" || fail "merged: picture"
echo "zuno_many: ok"

# a fan-out whose pair fails says which and why, merges the others and fails
many_status=0
"$tools/zuno_many" -n 2 -j 2 -o "$work/part.csv" --standin "$standin" --server-args "--sync --game-length 100000" \
    -- launch_drill --episodes 10 --wait_players 5 --wait_seconds 1 >"$work/part.log" 2>&1 || many_status=$?
[ "$many_status" -eq 1 ] || fail "part: status $many_status"
grep -q '^pair 2: FAILED: the drill ended with status 3: .*players' "$work/part.log" || fail "part: $(cat "$work/part.log")"
grep -q '^zuno_many: 0 of 2 pairs ok in ' "$work/part.log" || fail "part: $(cat "$work/part.log")"
echo "part: ok"

# a merge that cannot write what it was asked to: a non-zero status and a
# line naming the file; what it could write is written and reported
for bad in "-o $work --svg $work/again.svg" "-o $work/again.csv --svg $work/no/such/dir/m.svg"; do
    # shellcheck disable=SC2086
    if "$bin/episode_merge" $bad "$work/merged.csv" >"$work/bad_merge.out" 2>"$work/bad_merge.err"; then
        fail "merge to [$bad]: exit status 0"
    fi
    grep -q "^episode_merge: \*\*\*ERROR\*\*\* cannot write \[$work" "$work/bad_merge.err" \
        || fail "merge to [$bad]: $(cat "$work/bad_merge.err")"
done
grep -q '^episode: svg' "$work/bad_merge.out" && fail "merge: a picture reported that was not written"
grep -q '^episode: results' "$work/bad_merge.out" || fail "merge: the results not reported"
[ -f "$work/again.svg" ] || fail "merge: the picture not written beside a failed output"
grep -q 'episodes/s' "$work/bad_merge.out" && fail "merge: a rate without a time"
# trajectories name one file per input, in their order
if "$bin/episode_merge" -o "$work/t.csv" --trajectories "$work/merged.runs/run_1.trajectories.jsonl" \
       "$work/merged.runs/run_1.csv" "$work/merged.runs/run_2.csv" >/dev/null 2>"$work/bad_merge.err"; then
    fail "merge with one trajectories file for two inputs: exit status 0"
fi
grep -q '^episode_merge: \*\*\*ERROR\*\*\* 1 trajectories files for 2 inputs' "$work/bad_merge.err" \
    || fail "merge with one trajectories file for two inputs: $(cat "$work/bad_merge.err")"
echo "episode_merge errors: ok"
