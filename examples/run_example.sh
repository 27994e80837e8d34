#!/bin/sh
# Runs an example plan with velunka-cli test against pio-board-sim, wired as the plan's comment
# says (its "--wire ..."): it must pass. Then again with the first cable of that wiring left
# out: it must fail (exit status 1), or the plan does not test that cable.
#   run_example.sh PIO-BOARD-SIM VELUNKA-CLI PLAN
set -eu
sim=$1 cli=$2 plan=$3
dir=$(mktemp -d)
sim_pid=
trap '[ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

wiring=$(sed -n 's/.*--wire \([^ ]*\).*/\1/p' "$plan" | head -1)
[ -n "$wiring" ] || fail "$plan names no wiring (--wire ...) in its comment"

run() { # wiring, expected exit status
    "$sim" --link "$dir/tty" --wire "$1" >"$dir/sim.log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 50); do [ -L "$dir/tty" ] && break; sleep 0.1; done
    [ -L "$dir/tty" ] || fail "the simulator did not come up: $(cat "$dir/sim.log")"
    status=0
    "$cli" test "$plan" --port "$dir/tty" --junit "$dir/report.xml" >"$dir/out" 2>"$dir/err" || status=$?
    kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=
    cat "$dir/out"
    [ "$status" = "$2" ] || fail "wired $1: exit status $status, expected $2 ($(cat "$dir/err"))"
    [ -s "$dir/report.xml" ] || fail "wired $1: no JUnit report"
}

run "$wiring" 0
tail -1 "$dir/out" | grep -q '^BESTANDEN' || fail "the verdict is not BESTANDEN"
run "${wiring#*,}" 1
tail -1 "$dir/out" | grep -q '^NICHT BESTANDEN' || fail "without ${wiring%%,*} the verdict is not NICHT BESTANDEN"
echo "example $(basename "$plan"): passes wired $wiring, fails without ${wiring%%,*}"
