#!/usr/bin/env bash
# The README's Slurm recipe, run for real on a throwaway single-node
# cluster (cluster.sh): a job array of two tasks, each one pair of stand-in
# server and penalty drill with the task id as the pair's number, and a
# job that depends on the array and merges the two results files.
#
#   slurm_test.sh BUILD_DIR SOURCE_DIR
#
# Exits 77 with one line when Slurm or munge is missing or the cluster
# does not come up.  Environment: SLURM_TEST_SECONDS bounds the wait for
# the jobs (180).
set -euo pipefail

skip=77
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
here=$src/tests/slurm
episodes=20

missing=
for p in slurmctld slurmd munged mungekey sbatch squeue scontrol sinfo; do
    command -v "$p" >/dev/null || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "SKIP: not installed:$missing (scripts/install-test-deps.sh installs them)"
    exit $skip
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the throwaway Slurm cluster needs root"
    exit $skip
fi

# the build's programs, as an install has them in its bin/
bin=$build/bin
for p in zuno_pair standin_server penalty_drill episode_merge; do
    [ -x "$bin/$p" ] || { echo "FAIL: not built: $bin/$p" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vesk_slurm.XXXXXX)
cluster=$work/cluster
runs=$work/runs
mkdir -p "$runs"
ok=
finish() {
    trap '' PIPE
    bash "$here/cluster.sh" stop "$cluster" >/dev/null || true
    if [ -z "$ok" ]; then
        for f in "$work"/*.out "$runs"/pair_*/*.log "$cluster"/log/*.log; do
            [ -f "$f" ] && { echo "== $f" >&2; tail -n 15 "$f" >&2; }
        done
    fi
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if ! reason=$(bash "$here/cluster.sh" start "$cluster" 2>&1); then
    echo "SKIP: the Slurm cluster does not come up: $(echo "$reason" | tail -n 1)"
    ok=1   # nothing to show: a skip
    exit $skip
fi
export SLURM_CONF=$cluster/slurm.conf

# The recipe's sbatch file, with this build's bin/ for the install's.
server_args="--sync --left-size 1 --right-size 1 --players kick"
cat >"$work/penalty.sbatch" <<EOF
#!/bin/bash
#SBATCH --job-name=penalty
#SBATCH --array=1-2
#SBATCH --cpus-per-task=1
#SBATCH --time=00:05:00
#SBATCH --output=$work/penalty_%a.out
# penalty.sbatch: one server-and-trainer pair per task
$bin/zuno_pair -d $runs -s 1000 --server-args "$server_args" "\$SLURM_ARRAY_TASK_ID" -- penalty_drill --episodes $episodes
EOF

cd "$work"
job=$(sbatch --parsable "$work/penalty.sbatch") || fail "sbatch: $job"
job=${job%%;*}
merge_job=$(sbatch --parsable --dependency=afterany:"$job" --job-name=penalty-merge \
    --output="$work/merge.out" --wrap \
    "$bin/episode_merge -o $work/penalty.csv --svg $work/penalty.svg $runs/run_*.csv") || fail "sbatch merge: $merge_job"
merge_job=${merge_job%%;*}

# JOB: one "TASK STATE EXIT" line per task (one line for a job without tasks)
states() {
    scontrol -o show job "$1" 2>/dev/null \
        | sed -n 's/^JobId=\([0-9]*\) .*JobState=\([A-Z_]*\) .*ExitCode=\([0-9:]*\).*/\1 \2 \3/p'
}
# the array tasks, by task id
task_state() {
    scontrol -o show job "$job" 2>/dev/null \
        | sed -n "s/.*ArrayTaskId=$1 .*JobState=\([A-Z_]*\) .*ExitCode=\([0-9:]*\).*/\1 \2/p"
}

bound=${SLURM_TEST_SECONDS:-180}
deadline=$(( $(date +%s) + bound ))
while :; do
    pending=$(states "$job"; states "$merge_job")
    if [ -n "$pending" ] && ! echo "$pending" | grep -qE ' (PENDING|RUNNING|CONFIGURING|COMPLETING|SUSPENDED|REQUEUED|RESIZING) '; then
        break
    fi
    [ "$(date +%s)" -lt "$deadline" ] || fail "the jobs are not done after $bound s: $(echo "$pending" | tr "\n" " ")"
    sleep 1
done

# every task and the merge finished well
for task in 1 2; do
    [ "$(task_state $task)" = "COMPLETED 0:0" ] || fail "task $task: $(task_state $task)"
done
[ "$(states "$merge_job" | cut -d' ' -f2-)" = "COMPLETED 0:0" ] || fail "merge job: $(states "$merge_job")"

# each task: its own pair (number, seed), the episodes asked for in its results file
for task in 1 2; do
    out=$work/penalty_$task.out
    grep -q "^pair $task: ok: episodes: $episodes in .* (port [0-9]*, seed $(( 1000 + task )))\$" "$out" \
        || fail "task $task: output $(cat "$out" 2>/dev/null)"
    results=$runs/run_$task.csv
    [ -f "$results" ] || fail "task $task: no results file"
    [ "$(grep -vc '^#' "$results")" -eq $(( episodes + 1 )) ] || fail "task $task: $(wc -l <"$results") lines in $results"
    grep -v '^#' "$results" | head -n 1 | grep -q '^index,' || fail "task $task: header"
done

# the merge: a run column with both runs, all their records; the summary
merged=$work/penalty.csv
[ -f "$merged" ] || fail "no merged file"
grep -v '^#' "$merged" | head -n 1 | grep -q '^run,index,' || fail "merged: header $(grep -v '^#' "$merged" | head -n 1)"
[ "$(grep -vc '^#' "$merged")" -eq $(( 2 * episodes + 1 )) ] || fail "merged: $(wc -l <"$merged") lines"
for task in 1 2; do
    [ "$(grep -c "^$task," "$merged")" -eq $episodes ] || fail "merged: run $task has $(grep -c "^$task," "$merged") records"
done
grep -q '^episode: penalty, 2 runs$' "$work/merge.out" || fail "merged: title $(cat "$work/merge.out")"
grep -q "^episodes: $(( 2 * episodes ))\$" "$work/merge.out" || fail "merged: summary $(cat "$work/merge.out")"
grep -q '<svg' "$work/penalty.svg" || fail "merged: no picture"

ok=1
echo "slurm: array $job (2 pairs) and merge $merge_job: ok"
