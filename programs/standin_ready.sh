# The stand-in's ready line, "standin: trainer port N", read from its
# output.  Sourced, not run (installed in share/vesk): by the
# scripts that start a stand-in, and by the tests.

# standin_port LOG [SECONDS [PID]]: prints the port of the ready line in
# the file LOG, waiting up to SECONDS (whole seconds; default: no wait) for
# the line while the process PID, when given, lives.  Status 1, printing
# nothing, when no such line came.
standin_port() {
    local log=$1 tenths=$(( ${2:-0} * 10 )) pid=${3:-} port
    while :; do
        port=$(sed -n 's/^standin: trainer port \([0-9][0-9]*\)$/\1/p' "$log" 2>/dev/null | head -n 1)
        if [ -n "$port" ]; then
            printf '%s\n' "$port"
            return 0
        fi
        [ "$tenths" -gt 0 ] || return 1
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then return 1; fi
        tenths=$(( tenths - 1 ))
        sleep 0.1
    done
}
