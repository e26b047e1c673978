#!/usr/bin/env bash
# zuno_pair: one server-and-trainer pair of a run of a drill.  Starts a
# server (the stand-in, or rcssserver on the pair's own ports), waits until
# it answers, starts each side's team (rcssserver), runs the drill against
# it with the pair's own seed and results file, then stops and reaps
# everything, also on Ctrl-C.  One line says how the pair went.
set -uo pipefail

usage() {
    cat <<'EOF'
Usage: zuno_pair [options] INDEX -- DRILL [drill options...]

Runs pair INDEX (1, 2, ...) of a run: a server, the teams and the drill,
each in a process group of its own.  Writes DIR/run_INDEX.csv (the
drill's results), DIR/run_INDEX.trajectories.jsonl with --trajectories,
and DIR/pair_INDEX/ (server.log, left.log, right.log, trainer.log,
status, the server's game log with --game-log).

Options (each also from the environment variable named after it):
  -d DIR               folder of the run (ZUNO_RUN_DIR; default: runs)
  -s SEED              the pair's seed is SEED + INDEX (ZUNO_SEED_BASE; default 1)
  --format csv|jsonl   results format (ZUNO_FORMAT; default csv)
  --standin PATH       run the stand-in server (ZUNO_STANDIN; default: the
                       standin_server beside this program)
  --rcssserver PATH    run the real server instead (ZUNO_RCSSSERVER)
  --server-args ARGS   the server's own options, as words (ZUNO_SERVER_ARGS):
                       the stand-in's (e.g. "--sync --players kick"), or
                       rcssserver's (e.g. "server::synch_mode=true")
  --port-base P        rcssserver: pair i takes the ports P + 10 i (players),
                       P + 10 i + 1 (trainer), P + 10 i + 2 (online coach)
                       (ZUNO_PORT_BASE; default 16000)
  --left CMD           the left team's start command (ZUNO_LEFT), run by
                       /bin/sh once the server answers, with the programs
                       beside this one first on its PATH; rcssserver only;
                       a command that starts with zuno_team gives the
                       server the parameters the sample team needs on its
                       side (zuno_team --server_params SIDE: full state)
  --right CMD          the right team's (ZUNO_RIGHT), started once the
                       left team's first player is on the field
  --left-name NAME     the left team's name (ZUNO_LEFT_NAME; default MORVEL)
  --right-name NAME    the right team's name (ZUNO_RIGHT_NAME; default RIVALS)
  --trajectories       the drill writes each episode's trajectory to
                       DIR/run_INDEX.trajectories.jsonl (ZUNO_TRAJECTORIES=1)
  --game-log           keep the server's game log (ZUNO_GAME_LOG=1):
                       pair_INDEX/game.rcg (rcssserver), game.log (stand-in);
                       the results file names it
  --start-wait S       longest wait for the server to answer and for each
                       team's first player (ZUNO_START_WAIT; default 30)

In a team command, {host} {port} {coach_port} {side} {team} {pair} {seed}
stand for the server's host, its player port, its online coach port, the
side (l or r), the team's name, INDEX and the pair's seed; for example
  --left "zuno_team --host {host} --port {port} --team {team} --players 11"

DRILL is a path, or a program beside this one or on the PATH; it gets
--host, --port, --seed, --results, --quiet on (and --game_log,
--trajectories) before
the drill options.  Exit status: 0 when the pair did what was asked;
the drill's own status when it failed (2: never taken by the server,
3: ended short, 4: a file could not be written); 10: the server did not
start; 11: a team did not start or connect; 1: bad usage; 130/143 after
SIGINT/SIGTERM.
EOF
}

here=$(cd "$(dirname "$0")" && pwd)
# standin_port: the port of the stand-in's ready line
. "$here/../share/vesk/standin_ready.sh" \
    || { echo "zuno_pair: no standin_ready.sh in $here/../share/vesk (zuno_pair runs from an install's bin/ or a build's)" >&2; exit 1; }

run_dir=${ZUNO_RUN_DIR:-runs}
seed_base=${ZUNO_SEED_BASE:-1}
format=${ZUNO_FORMAT:-csv}
standin=${ZUNO_STANDIN:-}
rcssserver=${ZUNO_RCSSSERVER:-}
server_args=${ZUNO_SERVER_ARGS:-}
port_base=${ZUNO_PORT_BASE:-16000}
left_cmd=${ZUNO_LEFT:-}
right_cmd=${ZUNO_RIGHT:-}
left_name=${ZUNO_LEFT_NAME:-MORVEL}
right_name=${ZUNO_RIGHT_NAME:-RIVALS}
game_log=${ZUNO_GAME_LOG:-}
trajectories=${ZUNO_TRAJECTORIES:-}
start_wait=${ZUNO_START_WAIT:-30}
host=127.0.0.1

die() {
    echo "zuno_pair: $*" >&2
    exit 1
}

need_value() {
    [ $# -ge 2 ] || die "$1 needs a value (zuno_pair --help lists the options)"
}

while [ $# -gt 0 ]; do
    case "$1" in
        -h|--help) usage; exit 0 ;;
        -d) need_value "$@"; run_dir=$2; shift 2 ;;
        -s) need_value "$@"; seed_base=$2; shift 2 ;;
        --format) need_value "$@"; format=$2; shift 2 ;;
        --standin) need_value "$@"; standin=$2; shift 2 ;;
        --rcssserver) need_value "$@"; rcssserver=$2; shift 2 ;;
        --server-args) need_value "$@"; server_args=$2; shift 2 ;;
        --port-base) need_value "$@"; port_base=$2; shift 2 ;;
        --left) need_value "$@"; left_cmd=$2; shift 2 ;;
        --right) need_value "$@"; right_cmd=$2; shift 2 ;;
        --left-name) need_value "$@"; left_name=$2; shift 2 ;;
        --right-name) need_value "$@"; right_name=$2; shift 2 ;;
        --game-log) game_log=1; shift ;;
        --trajectories) trajectories=1; shift ;;
        --start-wait) need_value "$@"; start_wait=$2; shift 2 ;;
        --) shift; break ;;
        -*) die "unknown option [$1] (zuno_pair --help lists the options)" ;;
        *) break ;;
    esac
done

[ $# -ge 1 ] || die "no pair number (zuno_pair --help)"
index=$1
shift
[ "${1:-}" = "--" ] && shift
[ $# -ge 1 ] || die "no drill (zuno_pair --help)"
drill=$1
shift

# everything that goes into a command line or a file name is checked
is_count() { [[ $1 =~ ^[0-9]+$ ]] && [ ${#1} -le 9 ]; }
is_count "$index" && [ "$index" -ge 1 ] || die "the pair number must be 1 or more, not [$index]"
is_count "$seed_base" || die "-s must be a number 0 or more, not [$seed_base]"
is_count "$port_base" && [ "$port_base" -ge 1024 ] || die "--port-base must be a port from 1024, not [$port_base]"
[[ $start_wait =~ ^[0-9]+$ ]] && [ "$start_wait" -ge 1 ] || die "--start-wait must be a whole number of seconds, not [$start_wait]"
case "$format" in csv|jsonl) ;; *) die "--format must be csv or jsonl, not [$format]" ;; esac
for name in "$left_name" "$right_name"; do
    # the server takes team names of these characters only
    [[ $name =~ ^[A-Za-z0-9_+-]{1,15}$ ]] || die "a team name is 1 to 15 of A-Z a-z 0-9 _ + -, not [$name]"
done
[ "$left_name" != "$right_name" ] || die "the teams need names of their own, not both [$left_name]"

seed=$(( seed_base + index ))
[ "$seed" -le 4294967295 ] || die "the pair's seed $seed is beyond 4294967295"

if [ -n "$rcssserver" ]; then
    server_kind=rcssserver
    player_port=$(( port_base + 10 * index ))
    [ $(( player_port + 2 )) -le 65535 ] || die "pair $index has no ports below 65536 from --port-base $port_base"
    trainer_port=$(( player_port + 1 ))
    coach_port=$(( player_port + 2 ))
else
    server_kind=standin
    [ -n "$standin" ] || standin=$here/standin_server
    [ -z "$left_cmd$right_cmd" ] || die "the stand-in plays its own teams: --left and --right need --rcssserver"
fi

# the drill: a path, a program beside this one, or one on the PATH
case "$drill" in
    */*) ;;
    *) if [ -x "$here/$drill" ]; then drill=$here/$drill
       else drill=$(command -v "$drill") || die "no drill [$1] beside $here or on the PATH"; fi ;;
esac
[ -x "$drill" ] || die "the drill [$drill] is not a program"

mkdir -p "$run_dir" || die "cannot make the folder [$run_dir]"
run_dir=$(cd "$run_dir" && pwd)
pair_dir=$run_dir/pair_$index
mkdir -p "$pair_dir" || die "cannot make the folder [$pair_dir]"
results=$run_dir/run_$index.$format
trajectories_file=$run_dir/run_$index.trajectories.jsonl
server_log=$pair_dir/server.log
trainer_log=$pair_dir/trainer.log
status_file=$pair_dir/status
rm -f "$status_file" "$results" "$trajectories_file" "$pair_dir"/game.rcg "$pair_dir"/game.log

# the pair's processes, each the leader of a process group of its own
server_pid=
left_pid=
right_pid=
drill_pid=

start_group() {
    # start_group LOG COMMAND...: COMMAND in a new session (its own process group)
    local log=$1
    shift
    setsid "$@" >"$log" 2>&1 </dev/null &
    started_pid=$!
}

alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

stop_group() {
    # stop_group PID SIGNAL: SIGNAL to its group, then SIGKILL after 5 s; reaped
    local pid=$1 sig=$2
    alive "$pid" || { [ -n "$pid" ] && wait "$pid" 2>/dev/null; return 0; }
    kill -s "$sig" -- "-$pid" 2>/dev/null || kill -s "$sig" "$pid" 2>/dev/null
    for _ in $(seq 1 50); do
        alive "$pid" || break
        sleep 0.1
    done
    if alive "$pid"; then
        kill -s KILL -- "-$pid" 2>/dev/null || kill -s KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    # what the group left behind (a team's players started by its script)
    kill -s KILL -- "-$pid" 2>/dev/null
    return 0
}

repair_game_log() {
    # rcssserver closes its game log from its SIGINT handler: a signal
    # while it writes a step leaves that step cut, with the log's closing
    # lines right after it.  The cut step is dropped.
    local log=$1
    [ -f "$log" ] || return 0
    grep -q '^(show .*(msg ' "$log" || [ -n "$(tail -c 1 "$log")" ] || return 0
    awk '/^\(show / { i = index($0, "(msg "); if (i > 1) { print substr($0, i); next } } { print }' "$log" \
        | sed '$ { /)$/!d }' >"$log.tmp" && mv "$log.tmp" "$log"
}

stop_all() {
    # the drill first (it leaves the server), then the teams, then the
    # server (rcssserver closes its game log on SIGINT)
    stop_group "$drill_pid" TERM
    stop_group "$left_pid" TERM
    stop_group "$right_pid" TERM
    if [ "$server_kind" = rcssserver ]; then
        stop_group "$server_pid" INT
        [ -n "$game_log" ] && repair_game_log "$game_log"
    else
        stop_group "$server_pid" TERM
    fi
    drill_pid= left_pid= right_pid= server_pid=
}

report() {
    # report STATUS TEXT: the pair's one line, on standard output (ok) or
    # standard error (failed), and in its status file
    local status=$1 text=$2 line
    if [ "$status" -eq 0 ]; then
        line="pair $index: ok: $text"
        echo "$line"
    else
        line="pair $index: FAILED: $text"
        echo "$line" >&2
    fi
    echo "$status $line" >"$status_file"
}

on_signal() {
    local status=$1
    trap - INT TERM
    stop_all
    report "$status" "stopped by a signal"
    exit "$status"
}
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap 'stop_all' EXIT

last_line() { [ -s "$1" ] && tail -n 1 "$1" | cut -c 1-200; }

server_failed() {
    report 10 "the server did not start (see $server_log: $(last_line "$server_log"))"
    exit 10
}

team_params() {
    # team_params SIDE COMMAND: to args, server::NAME=VALUE for each line of
    # "zuno_team --server_params SIDE" when COMMAND starts with zuno_team
    local side=$1 first p word
    read -r first _ <<<"$2"
    [ "${first##*/}" = zuno_team ] || return 0
    case "$first" in
        */*) ;;
        *) first=$(PATH="$here:$PATH" command -v zuno_team) || return 0 ;;
    esac
    p=$("$first" --server_params "$side" 2>&1) \
        || { report 11 "team $side: [$first --server_params $side] failed: $(printf '%s' "$p" | tail -n 1 | cut -c 1-200)"; return 1; }
    for word in $p; do args+=("server::$word"); done
}

# the server
if [ "$server_kind" = standin ]; then
    [ -x "$standin" ] || { report 10 "the server did not start: no stand-in at [$standin]"; exit 10; }
    args=(--port 0 --no-svg --seed "$seed")
    [ -n "$game_log" ] && args+=(--game-log "$pair_dir/game.log")
    # shellcheck disable=SC2206  # the server's options are words on purpose
    args+=($server_args)
    start_group "$server_log" "$standin" "${args[@]}"
    server_pid=$started_pid
    trainer_port=$(standin_port "$server_log" "$start_wait" "$server_pid") || server_failed
    [ -n "$game_log" ] && game_log=$pair_dir/game.log
else
    [ -x "$rcssserver" ] || { report 10 "the server did not start: no rcssserver at [$rcssserver]"; exit 10; }
    work=$pair_dir/server
    mkdir -p "$work/conf"
    args=(server::port=$player_port server::coach_port=$trainer_port server::olcoach_port=$coach_port
          server::coach=true server::text_logging=false server::keepaway_logging=false
          server::text_log_dir="$work" server::game_log_dir="$work")
    if [ -n "$game_log" ]; then
        # text format 6, with the referee's announcements (a catch that
        # changes no play mode in coach mode is only there)
        args+=(server::game_logging=true server::game_log_fixed=true server::game_log_fixed_name=game
               server::game_log_dated=false server::game_log_compression=0 server::game_log_version=6
               server::record_messages=true server::game_log_dir="$pair_dir")
    else
        args+=(server::game_logging=false)
    fi
    # a team that starts the sample team gets the server parameters it
    # needs on its side (its full state); --server-args come after them
    team_params l "$left_cmd" && team_params r "$right_cmd" || exit 11
    # shellcheck disable=SC2206  # the server's options are words on purpose
    args+=($server_args)
    ( cd "$work" && RCSS_CONF_DIR="$work/conf" HOME="$work" exec setsid "$rcssserver" "${args[@]}" ) \
        >"$server_log" 2>&1 </dev/null &
    server_pid=$!
    # it answers once it reads its sockets: an unknown command to the
    # online coach port gets an error back
    answered=
    deadline=$(( $(date +%s) + start_wait ))
    while [ "$(date +%s)" -lt "$deadline" ] && alive "$server_pid"; do
        if exec {probe}<>"/dev/udp/$host/$coach_port" 2>/dev/null; then
            printf '(ready?)\0' >&"$probe" 2>/dev/null
            reply=
            IFS= read -r -t 0.2 -n 1 reply <&"$probe" 2>/dev/null
            exec {probe}>&-
            [ -n "$reply" ] && { answered=1; break; }
        fi
        sleep 0.1
    done
    [ -n "$answered" ] || server_failed
    [ -n "$game_log" ] && game_log=$pair_dir/game.rcg
fi

# the teams: the left one first (the first team on the field plays left)
team_command() {
    # team_command TEMPLATE SIDE NAME: the command with its placeholders
    local cmd=$1
    cmd=${cmd//\{host\}/$host}
    cmd=${cmd//\{port\}/$player_port}
    cmd=${cmd//\{coach_port\}/$coach_port}
    cmd=${cmd//\{side\}/$2}
    cmd=${cmd//\{team\}/$3}
    cmd=${cmd//\{pair\}/$index}
    cmd=${cmd//\{seed\}/$seed}
    printf '%s' "$cmd"
}

wait_team() {
    # wait_team NAME PID SIDE: until the server shows the team's first player
    local name=$1 pid=$2 side=$3
    for _ in $(seq 1 $(( start_wait * 10 ))); do
        grep -qF "player ($name " "$server_log" && return 0
        if ! alive "$pid"; then
            local status=0
            wait "$pid" 2>/dev/null || status=$?
            report 11 "team $side ($name) ended with status $status before a player connected (see $pair_dir/$side.log: $(last_line "$pair_dir/$side.log"))"
            exit 11
        fi
        alive "$server_pid" || { report 10 "the server ended while team $side connected (see $server_log)"; exit 10; }
        sleep 0.1
    done
    report 11 "team $side ($name) did not connect within $start_wait s (see $pair_dir/$side.log: $(last_line "$pair_dir/$side.log"))"
    exit 11
}

# a team command finds the programs installed with this one (zuno_team) first
if [ -n "$left_cmd" ]; then
    start_group "$pair_dir/left.log" env PATH="$here:$PATH" /bin/sh -c "$(team_command "$left_cmd" l "$left_name")"
    left_pid=$started_pid
    wait_team "$left_name" "$left_pid" left
fi
if [ -n "$right_cmd" ]; then
    start_group "$pair_dir/right.log" env PATH="$here:$PATH" /bin/sh -c "$(team_command "$right_cmd" r "$right_name")"
    right_pid=$started_pid
    wait_team "$right_name" "$right_pid" right
fi

# the drill
drill_args=(--host "$host" --port "$trainer_port" --seed "$seed" --results "$results" --quiet on)
[ -n "$game_log" ] && drill_args+=(--game_log "$game_log")
[ -n "$trajectories" ] && drill_args+=(--trajectories "$trajectories_file")
"$drill" "${drill_args[@]}" "$@" >"$trainer_log" 2>&1 </dev/null &
drill_pid=$!
status=0
wait "$drill_pid" || status=$?
drill_pid=

summary=$(grep -m1 '^episodes:' "$trainer_log" || true)
where="port $trainer_port, seed $seed"
# a team that ended on its own while the drill ran is news
teams_ended=
for side in left right; do
    pid_var=${side}_pid
    pid=${!pid_var}
    if [ -n "$pid" ] && ! alive "$pid"; then
        team_status=0
        wait "$pid" 2>/dev/null || team_status=$?
        printf -v "$pid_var" '%s' ''
        teams_ended+="; team $side ended early with status $team_status (see $pair_dir/$side.log)"
    fi
done
stop_all

if [ "$status" -eq 0 ]; then
    report 0 "${summary:-no summary} ($where)$teams_ended"
    exit 0
fi
why=$(grep -m1 -e '\*\*\*ERROR\*\*\*' "$trainer_log" || echo "see $trainer_log")
report "$status" "the drill ended with status $status: $why ($where)$teams_ended"
exit "$status"
