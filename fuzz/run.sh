#!/usr/bin/env bash
# Builds the libFuzzer targets and runs them.
#
#   fuzz/run.sh SECONDS [TARGET...]
#
# Every target (or the ones named, e.g. "see_global") runs for SECONDS with
# its seed corpus fuzz/corpus/<target>/ and the dictionary fuzz/protocol.dict.
# New inputs go to fuzz/corpus-out/<target>/ (not checked in), crash and
# timeout inputs to fuzz/corpus-out/artifacts/<target>/.  With SECONDS=0 the
# seed corpora are only replayed (-runs=0).  The script fails if any target
# reports a crash, leak, timeout or sanitizer error.
#
# Environment: BUILD_DIR (default build-fuzz), JOBS (default: the cores),
# FUZZ_LOG_DIR (default fuzz/corpus-out/logs), FUZZ_ARGS (extra flags).

set -u

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(dirname "$HERE")"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-fuzz}"
JOBS="${JOBS:-$(nproc)}"
OUT="$HERE/corpus-out"
LOG_DIR="${FUZZ_LOG_DIR:-$OUT/logs}"
ALL_TARGETS="trainer_dispatch player_dispatch player_view see_global see_global_diff sim_param player_type rcss_param_parser game_mode conf_file cmd_line gz_decompress episode_files"

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 SECONDS [TARGET...]" >&2
    exit 2
fi
SECONDS_PER_TARGET="$1"
shift
TARGETS="${*:-$ALL_TARGETS}"

for t in $TARGETS; do
    case " $ALL_TARGETS " in
        *" $t "*) ;;
        *) echo "unknown target: $t (known: $ALL_TARGETS)" >&2; exit 2 ;;
    esac
done

echo "== building fuzz targets in $BUILD_DIR"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD_DIR" -DVESK_FUZZ=ON \
    -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF >/dev/null || exit 1
build_targets=""
for t in $TARGETS; do build_targets="$build_targets --target ${t}_fuzz"; done
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" -j"$JOBS" $build_targets >/dev/null || {
    echo "build failed" >&2
    exit 1
}

mkdir -p "$LOG_DIR"
failed=""
for t in $TARGETS; do
    bin="$BUILD_DIR/fuzz/${t}_fuzz"
    seeds="$HERE/corpus/$t"
    log="$LOG_DIR/$t.log"
    artifacts="$OUT/artifacts/$t"
    mkdir -p "$artifacts"

    # quiet targets: the library's diagnostics go to closed descriptors
    common=( -close_fd_mask=3 -dict="$HERE/protocol.dict" -timeout=10 -rss_limit_mb=2048
             -artifact_prefix="$artifacts/" )
    if [ "$SECONDS_PER_TARGET" -eq 0 ]; then
        echo "== $t: replaying $(ls "$seeds" | wc -l) seeds"
        # shellcheck disable=SC2086
        "$bin" "${common[@]}" -runs=0 ${FUZZ_ARGS:-} "$seeds" >"$log" 2>&1
    else
        new="$OUT/$t"
        mkdir -p "$new"
        echo "== $t: fuzzing for ${SECONDS_PER_TARGET}s (new units in $new)"
        # shellcheck disable=SC2086
        "$bin" "${common[@]}" -max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 \
            ${FUZZ_ARGS:-} "$new" "$seeds" >"$log" 2>&1
    fi
    rc=$?
    # the final status line (cov/ft/corpus) and the execution count
    grep -E '^#[0-9]+.*(DONE|INITED)' "$log" | tail -n 1
    grep -E '^stat::number_of_executed_units' "$log" || true
    if [ $rc -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|==[0-9]+==ERROR' "$log"; then
        echo "!! $t FAILED (exit $rc), see $log" >&2
        grep -E 'ERROR|runtime error|Test unit written|SUMMARY' "$log" | head -n 20 >&2
        failed="$failed $t"
    fi
done

if [ -n "$failed" ]; then
    echo "FAILED:$failed" >&2
    exit 1
fi
echo "all fuzz targets clean"
