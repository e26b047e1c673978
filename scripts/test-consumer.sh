#!/usr/bin/env bash
# Uses vesk the ways a user's project does and runs what it built against
# the stand-in server:
#   1. installed from BUILD_DIR (static library): only the public headers
#      (no internal/), <vesk/vesk.h> compiling on its own, the examples as an
#      outside project with find_package(vesk), and one example with
#      pkg-config alone
#   2. built as a shared library (-DBUILD_SHARED_LIBS=ON) and installed: the
#      examples with find_package(vesk), and the installed zuno_trainer and zuno_team
#   3. add_subdirectory of this checkout
#   4. FetchContent from this clone (its committed HEAD)
# The installed zuno_many must run pairs with the programs installed beside
# it (in 1; with RCSSSERVER also four real-server pairs of the sample team).
# Every trainer must leave the stand-in by itself with status 0.  When the
# build has the Python module, the installed module must import (under
# every python3 of its ABI) and run the Python penalty drill against the
# stand-in installed beside it, in 1 and in 2.
#
#   bash scripts/test-consumer.sh [BUILD_DIR]      (default: build, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-build}
JOBS=${JOBS:-$(nproc)}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vesk-consumer.XXXXXX")
SERVER_PID=""
cleanup() {
    if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT

CMAKE_ARGS=()
if command -v ccache >/dev/null; then
    CMAKE_ARGS+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # the same sources in another build directory may reuse the objects
    export CCACHE_NOHASHDIR=1
fi

fail() { echo "test-consumer: FAILED: $*" >&2; exit 1; }
# standin_port: the port of the stand-in's ready line
. programs/standin_ready.sh

# run_trainer SERVER_BIN EXPECTED_LINE_REGEX TRAINER [ARGS...]
run_trainer() {
    local server=$1 expected=$2
    shift 2
    "$server" --port 0 --step 20 --no-svg --time-limit 60 >"$WORK/standin.out" 2>&1 &
    SERVER_PID=$!
    local port
    port=$(standin_port "$WORK/standin.out" 5 "$SERVER_PID") || fail "no stand-in port"
    local status=0
    timeout 60 "$@" --port "$port" >"$WORK/trainer.out" 2>"$WORK/trainer.err" || status=$?
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
    [ "$status" -eq 0 ] || { cat "$WORK/trainer.err" >&2; fail "$* exited with $status"; }
    grep -Eq "$expected" "$WORK/trainer.out" || { cat "$WORK/trainer.out" >&2; fail "$*: no line /$expected/"; }
    echo "   $(basename "$1") -> $(grep -E "$expected" "$WORK/trainer.out")"
}

# check_python PREFIX: the module installed under PREFIX imports and runs
check_python() {
    local prefix=$1 dir py suffix found built
    dir=$(find "$prefix" -path '*/vesk/_core.cpython-*.so' -printf '%h\n' | head -n 1)
    [ -n "$dir" ] || fail "no Python package installed under $prefix"
    for f in __init__.py env.py _core.pyi py.typed _build.py; do [ -e "$dir/$f" ] || fail "no $f in $dir"; done
    built=$(sed -n 's/^INTERPRETER = "\(.*\)"$/\1/p' "$dir/_build.py")
    dir=$(dirname "$dir")
    for py in /usr/bin/python3 "$(command -v python3)"; do
        [ -x "$py" ] || continue
        suffix=$("$py" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
        if [ ! -e "$dir/vesk/_core$suffix" ]; then
            echo "   $py: loads $suffix modules; skipped"
            continue
        fi
        if [ "$(realpath "$py")" != "$(realpath "$built")" ] && ! "$py" -c 'import numpy' 2>/dev/null; then
            # another interpreter without numpy: the import names the one to run
            ! (cd "$WORK" && PYTHONPATH="$dir" "$py" -c 'import vesk' 2>"$WORK/import.err") \
                && grep -q "^    $built your_script.py\$" "$WORK/import.err" \
                || { cat "$WORK/import.err" >&2; fail "$py without numpy: no ImportError naming $built"; }
            echo "   $py (no numpy) is told to run $built"
            continue
        fi
        found=$(cd "$WORK" && PYTHONPATH="$dir" "$py" -c 'import vesk; print(vesk.standin_path())') \
            || fail "$py cannot import the installed module"
        [ "$found" = "$prefix/bin/standin_server" ] || fail "$py: the module finds the stand-in at [$found]"
        echo "   $py imports vesk from $dir"
    done
    (cd "$WORK" && PYTHONPATH="$dir" /usr/bin/python3 "$ROOT/examples/python/penalty_drill.py" \
        --standin "--sync --left-size 1 --right-size 1 --players kick" --episodes 20 --seed 1 >"$WORK/python.out" 2>&1) \
        || { cat "$WORK/python.out" >&2; fail "the Python penalty drill against the installed module"; }
    grep -q '^episodes: 20 in ' "$WORK/python.out" || { cat "$WORK/python.out" >&2; fail "no Python summary"; }
    echo "   penalty_drill.py -> $(grep '^episodes:' "$WORK/python.out")"
}
# check_fan_out PREFIX: the installed zuno_many runs pairs with what is
# installed beside it: two stand-in pairs; with a real server (RCSSSERVER)
# four synchronous pairs of the penalty drill with the sample team on both
# sides, each pair's game log kept
check_fan_out() {
    local prefix=$1 runs=$WORK/fan-out
    (cd "$WORK" && PATH=/usr/bin:/bin "$prefix/bin/zuno_many" -n 2 -j 2 -o "$runs/standin.csv" \
        --server-args "--sync --left-size 1 --right-size 1 --players kick" \
        -- penalty_drill --episodes 20 >"$WORK/many.out" 2>&1) \
        || { cat "$WORK/many.out" >&2; fail "the installed zuno_many against the stand-in"; }
    grep -q '^episodes: 40$' "$WORK/many.out" || { cat "$WORK/many.out" >&2; fail "zuno_many: no merged summary"; }
    echo "   installed zuno_many -> $(grep '^zuno_many:' "$WORK/many.out")"
    if [ -z "${RCSSSERVER:-}" ] || [ ! -x "$RCSSSERVER" ]; then
        echo "   (no real server: RCSSSERVER is not set; its fan-out is skipped)"
        return 0
    fi
    [ -x "$prefix/bin/zuno_team" ] || fail "no zuno_team installed"
    local team="zuno_team --host {host} --port {port} --team {team} --players 1"
    (cd "$WORK" && PATH=/usr/bin:/bin "$prefix/bin/zuno_many" -n 4 -j 2 -o "$runs/real.csv" --svg "$runs/real.svg" \
        --game-log --rcssserver "$RCSSSERVER" --port-base "$(( 20000 + RANDOM % 20000 ))" \
        --server-args "server::synch_mode=true server::fullstate_l=true server::fullstate_r=true" \
        --left "$team --goalie off" --right "$team" \
        -- penalty_drill --episodes 25 --wait_players 1 --wait_seconds 20 >"$WORK/many-real.out" 2>&1) \
        || { cat "$WORK/many-real.out" >&2; fail "the installed zuno_many against the real server"; }
    local out=$WORK/many-real.out
    grep -q '^zuno_many: 4 of 4 pairs ok in ' "$out" || { cat "$out" >&2; fail "real pairs: not all ok"; }
    grep -q '^episode: penalty, 4 runs$' "$out" && grep -q '^episodes: 100$' "$out" \
        || { cat "$out" >&2; fail "real pairs: no merged summary of 100 episodes"; }
    [ "$(sed -n '/^  outcome/,/^cycles:/p' "$out" | awk 'NR > 1 && ! /^cycles/ { printf "%s ", $1 }')" \
        = "goal saved wide time_out " ] || { cat "$out" >&2; fail "real pairs: not the drill's outcomes in its order"; }
    for i in 1 2 3 4; do
        [ -s "$runs/real.runs/pair_$i/game.rcg" ] || fail "real pairs: no game log of pair $i"
        grep -q "^#run,$i,game_log,$runs/real.runs/pair_$i/game.rcg\$" "$runs/real.csv" \
            || fail "real pairs: the merged file does not name pair $i's game log"
        ! grep -q 'is not on the field' "$runs/real.runs/pair_$i/trainer.log" \
            || fail "real pairs: pair $i ran with a player missing"
    done
    echo "   installed zuno_many, 4 real-server pairs with zuno_team -> $(grep '^zuno_many:' "$out")"
}

PYTHON_BUILT=""
if compgen -G "$BUILD/python/vesk/_core.cpython-*.so" >/dev/null; then PYTHON_BUILT=1; fi

FIRST='^first_trainer: [0-9]+ resets in 100 cycles$'
DRILL='^pass_drill: 2 launches, [0-9]+ reached$'

echo "== 1. cmake --install $BUILD, then find_package(vesk) and pkg-config"
cmake --install "$BUILD" --prefix "$WORK/static" >/dev/null
# the public headers only, and <vesk/vesk.h> needs nothing else
[ ! -e "$WORK/static/include/vesk/internal" ] || fail "internal/ headers installed"
[ -z "$(find "$WORK/static/include/vesk" -name '*.css' -o -name '*.js')" ] || fail "the page's style or script installed"
printf '#include <vesk/vesk.h>\nint main() { return 0; }\n' >"$WORK/umbrella.cpp"
g++ -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$WORK/static/include" "$WORK/umbrella.cpp" \
    || fail "the installed <vesk/vesk.h> does not compile on its own"
echo "   installed headers: public only, <vesk/vesk.h> compiles alone"
cmake -S examples -B "$WORK/examples-static" -DCMAKE_PREFIX_PATH="$WORK/static" "${CMAKE_ARGS[@]}" >/dev/null
cmake --build "$WORK/examples-static" -j"$JOBS" >/dev/null
run_trainer "$WORK/static/bin/standin_server" "$FIRST" "$WORK/examples-static/first_trainer"
run_trainer "$WORK/static/bin/standin_server" "$DRILL" "$WORK/examples-static/pass_drill" --launches 2
# shellcheck disable=SC2046
g++ -std=c++17 -o "$WORK/pc_first_trainer" examples/first_trainer/first_trainer.cpp \
    $(PKG_CONFIG_PATH="$WORK/static/lib/pkgconfig" pkg-config --cflags --libs vesk)
run_trainer "$WORK/static/bin/standin_server" "$FIRST" "$WORK/pc_first_trainer"
check_fan_out "$WORK/static"
if [ -n "$PYTHON_BUILT" ]; then check_python "$WORK/static"; fi

echo "== 2. shared library: -DBUILD_SHARED_LIBS=ON, installed, find_package(vesk)"
cmake -S . -B "$WORK/shared-build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF -DVESK_BUILD_EXAMPLES=OFF "${CMAKE_ARGS[@]}" >/dev/null
cmake --build "$WORK/shared-build" -j"$JOBS" >/dev/null
cmake --install "$WORK/shared-build" --prefix "$WORK/shared" >/dev/null
[ -e "$WORK/shared/lib/libvesk.so" ] || fail "no libvesk.so installed"
cmake -S examples -B "$WORK/examples-shared" -DCMAKE_PREFIX_PATH="$WORK/shared" "${CMAKE_ARGS[@]}" >/dev/null
cmake --build "$WORK/examples-shared" -j"$JOBS" >/dev/null
libs=$(ldd "$WORK/examples-shared/first_trainer")
grep -q "$WORK/shared/lib/libvesk.so" <<<"$libs" || fail "first_trainer does not use the shared library"
run_trainer "$WORK/shared/bin/standin_server" "$FIRST" "$WORK/examples-shared/first_trainer"
status=0
"$WORK/shared/bin/zuno_trainer" --help >"$WORK/help.out" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q '^Trainer options:$' "$WORK/help.out" || fail "installed zuno_trainer --help (status $status)"
echo "   installed zuno_trainer runs with the installed libvesk.so"
status=0
"$WORK/shared/bin/zuno_team" --help >"$WORK/team_help.out" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q '^Team options:$' "$WORK/team_help.out" || fail "installed zuno_team --help (status $status)"
lib=$(ldd "$WORK/shared/bin/zuno_team" | awk '/libvesk\.so/ {print $3}')
[ -n "$lib" ] && [ "$(realpath "$lib")" = "$(realpath "$WORK/shared/lib/libvesk.so")" ] \
    || fail "the installed zuno_team does not use the shared library ($lib)"
echo "   installed zuno_team runs with the installed libvesk.so"
if [ -n "$PYTHON_BUILT" ]; then
    module=$(find "$WORK/shared" -path '*/vesk/_core.cpython-*.so' | head -n 1)
    [ -n "$module" ] || fail "no Python module installed with the shared library"
    lib=$(ldd "$module" | awk '/libvesk\.so/ {print $3}')
    [ -n "$lib" ] && [ "$(realpath "$lib")" = "$(realpath "$WORK/shared/lib/libvesk.so")" ] \
        || fail "the module does not use the shared library ($lib)"
    check_python "$WORK/shared"
fi

echo "== 3. add_subdirectory"
cmake -S tests/consumer -B "$WORK/subdirectory" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVESK_FROM=subdirectory -DVESK_SOURCE_DIR="$ROOT" "${CMAKE_ARGS[@]}" >/dev/null
cmake --build "$WORK/subdirectory" -j"$JOBS" >/dev/null
run_trainer "$WORK/static/bin/standin_server" "$FIRST" "$WORK/subdirectory/my_trainer"

echo "== 4. FetchContent from this clone"
COMMIT=$(git -C "$ROOT" rev-parse HEAD)
if [ -n "$(git -C "$ROOT" status --porcelain)" ]; then
    echo "   (uncommitted changes are not part of what FetchContent gets)"
fi
cmake -S tests/consumer -B "$WORK/fetchcontent" -DCMAKE_BUILD_TYPE=Release \
    -DVESK_FROM=fetchcontent -DVESK_GIT_REPOSITORY="$ROOT" -DVESK_GIT_TAG="$COMMIT" "${CMAKE_ARGS[@]}" >/dev/null
cmake --build "$WORK/fetchcontent" -j"$JOBS" >/dev/null
run_trainer "$WORK/static/bin/standin_server" "$FIRST" "$WORK/fetchcontent/my_trainer"

echo "test-consumer: 4 ways passed"
