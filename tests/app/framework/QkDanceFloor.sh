#!/bin/bash
# The online dance floor's client in the real qk program, against the
# project's local online server and its dance-floor service: two headless
# fixed-step runs on the default data (one where two_runs does not hold),
# each with a server of its own, check the console's token once (the service
# accepts it, the log says so), and the client's state in their digest lines
# ("gvx") is the same on every line. No credential reaches the logs.
#
# usage: QkDanceFloor.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 WORK=$6
FRAMES=${QK_FLOOR_FRAMES:-300}

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
press_a_replay "$REMOTE_SCRIPT" "$WORK"
names=(one)
two_runs && names+=(two)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

for run in "${names[@]}"; do
  start_online_server "$SERVER" "$WORK" "$run" account_user=console-qk account_password=dummy-account-pw \
    request_user=qk-requests request_password=dummy-request-pw
  printf 'gvx_url=https://127.0.0.1:%s/gvx/\n' "$PORT" >> "$WORK/$run/online.cfg"
  mkdir -p "$WORK/save_$run"
  QK_HTTP_CA_FILE="$WORK/$run/ca/ca.pem" "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$run" --headless \
    --replay "$WORK/press.qkrr" --frames "$FRAMES" --digest-every 30 --online-config "$WORK/$run/online.cfg" \
    > "$WORK/$run.log" 2>&1 &
  eval "qk_$run=$!"
done
wait "$qk_one" || fail "qk exited non-zero (log: $WORK/one.log)"
if two_runs; then
  wait "$qk_two" || fail "qk exited non-zero (log: $WORK/two.log)"
fi

for run in "${names[@]}"; do
  grep -q '^WiiNetwork: running$' "$WORK/$run.log" || fail "$run: never online (log: $WORK/$run.log)"
  [ "$(grep -c '^GVX: token check queued$' "$WORK/$run.log")" = 1 ] || fail "$run: not one token check queued"
  grep -q '^GVX: token valid$' "$WORK/$run.log" || fail "$run: the service did not accept the token"
  ! grep -q '^GVX: .*refused' "$WORK/$run.log" || fail "$run: a reply was refused"
  [ "$(grep -c '"path": "/gvx/?d=checkToken"' "$WORK/$run/requests.log")" = 1 ] || fail "$run: not one checkToken"
  grep '"path": "/gvx/?d=checkToken"' "$WORK/$run/requests.log" | grep -q '"auth": "ok".*\[\["token", "\*\*\*"\]\]' \
    || fail "$run: the checkToken request is not the console's, with its token"
  # The main menu follows the playlist but never joins the floor.
  ! grep -q '"path": "/gvx/?d=\(connectToGVX\|sendScore\|sendVote\|getMyRank\)"' "$WORK/$run/requests.log" ||
    fail "$run: session calls outside the mode"
  ! grep -q 'dummy-' "$WORK/$run.log" "$WORK/$run/requests.log" || fail "$run: a credential was printed"
done
lines=0 moved=0 first=
for f in $(seq 30 30 "$FRAMES"); do
  a=$(digest_stream "$WORK/one.log" gvx "$f")
  [ -n "$a" ] || fail "no gvx stream at frame $f"
  if two_runs; then
    b=$(digest_stream "$WORK/two.log" gvx "$f")
    [ -n "$b" ] || fail "no gvx stream at frame $f of the second run"
    [ "$a" = "$b" ] || fail "frame $f: the dance-floor streams differ"
  fi
  [ -z "$first" ] && first=$a
  [ "$a" != "$first" ] && moved=1
  lines=$((lines + 1))
done
[ "$lines" -gt 0 ] || fail "no digest lines"
[ "$moved" = 1 ] || fail "the client's state never changed (the token check did not show)"
echo "dance floor: OK"
