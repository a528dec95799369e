#!/bin/bash
# The real qk program going online against the project's local online server
# (HTTPS on 127.0.0.1, a throwaway CA): two headless fixed-step runs on the
# default data, each with a server of its own, log in, get their token and
# reach the running network on the same frame (the "network" stream of their
# digest lines is the same on every line); each server logs exactly one
# login and one token request; the verbose run prints no credential. With
# the server stopped, qk reaches the network error and runs on to a clean end.
#
# The game manager, which steps the network, runs once the strap has left:
# the remote presses A at frame 100.
#
# usage: QkOnline.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 WORK=$6
FRAMES=${QK_ONLINE_FRAMES:-600}

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
press_a_replay "$REMOTE_SCRIPT" "$WORK"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

for run in one two; do
  start_online_server "$SERVER" "$WORK" "$run" account_user=console-qk account_password=dummy-account-pw \
    request_user=qk-requests request_password=dummy-request-pw
  mkdir -p "$WORK/save_$run"
  verbose=
  [ "$run" = two ] && verbose=--verbose
  QK_HTTP_CA_FILE="$WORK/$run/ca/ca.pem" "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$run" --headless \
    --replay "$WORK/press.qkrr" --frames "$FRAMES" --digest-every 60 --online-config "$WORK/$run/online.cfg" $verbose > "$WORK/$run.log" 2>&1 &
  eval "qk_$run=$!"
done
wait "$qk_one" || fail "qk exited non-zero (log: $WORK/one.log)"
wait "$qk_two" || fail "qk exited non-zero (log: $WORK/two.log)"

stream() { grep "^digest frame $3 " "$WORK/$1.log" | grep -o " $2 [0-9a-f]*" | awk '{ print $2 }'; }
for run in one two; do
  grep -q '^Online services configured (network: host)$' "$WORK/$run.log" || fail "$run: no configuration line"
  grep -q '^WiiNetwork: running$' "$WORK/$run.log" || fail "$run: never running (log: $WORK/$run.log)"
  ! grep -q 'WiiNetwork: error' "$WORK/$run.log" || fail "$run: a network error"
  [ "$(grep -c '"path": "/login"' "$WORK/$run/requests.log")" = 1 ] || fail "$run: not one login"
  [ "$(grep -c '"path": "/token"' "$WORK/$run/requests.log")" = 1 ] || fail "$run: not one token request"
  [ "$(grep -c '"auth": "ok"' "$WORK/$run/requests.log")" = 2 ] || fail "$run: the account was not accepted"
  ! grep -q 'dummy-' "$WORK/$run.log" "$WORK/$run/requests.log" || fail "$run: a credential was printed"
done
lines=0
for f in $(seq 60 60 "$FRAMES"); do
  a=$(stream one network "$f") b=$(stream two network "$f")
  [ -n "$a" ] && [ -n "$b" ] || fail "no network stream at frame $f"
  [ "$a" = "$b" ] || fail "frame $f: the network streams differ"
  lines=$((lines + 1))
done
[ "$lines" -gt 0 ] || fail "no digest lines"
grep -q '^Start-up steps:' "$WORK/two.log" || fail "the second run was not verbose"

# The server gone, and no configuration at all: the error path, and each run
# goes on to its end (side by side).
kill "${pids[0]}"; wait "${pids[0]}" 2>/dev/null
QK_HTTP_CA_FILE="$WORK/one/ca/ca.pem" "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_one" --headless \
  --replay "$WORK/press.qkrr" --frames 160 --online-config "$WORK/one/online.cfg" > "$WORK/stopped.log" 2>&1 &
stopped=$!
env -u QK_ONLINE_CONFIG "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_two" --headless \
  --replay "$WORK/press.qkrr" --frames 160 > "$WORK/offline.log" 2>&1 || fail "qk exited non-zero offline"
wait "$stopped" || fail "qk exited non-zero with the server stopped"
grep -q '^WiiNetwork: error 20004$' "$WORK/stopped.log" || fail "no network error with the server stopped (log: $WORK/stopped.log)"
grep -q '^WiiNetwork: error 50050$' "$WORK/offline.log" || fail "no offline error (log: $WORK/offline.log)"
echo "online: OK"
