#!/bin/bash
# The real qk program's tracking client against the project's local online
# server: two headless fixed-step runs (where two_runs holds: the release
# build; else one) on the default data, each with a server of its own, go
# online, and the tracking client logs in once with its five fields in
# order, the "Plovera" user agent and the service's basic authorisation; no
# log holds a credential. The two servers' tracking requests are the same,
# console times included. The save the run writes holds the offline
# clustering's 84-byte record (version 5, a fresh save: session 1, the
# control-group draw made on the title) and the three tracking tag records,
# which savedump reads back field by field.
#
# usage: QkTracking.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT SAVEDUMP DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 SAVEDUMP=$5 DEFAULT_DATA=$6 WORK=$7
FRAMES=${QK_TRACKING_FRAMES:-900}

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
cp -r "$DEFAULT_DATA/nand" "$WORK/data/" || fail "no banner palette in the default data"
press_a_replay "$REMOTE_SCRIPT" "$WORK"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

runs=(one)
two_runs && runs+=(two)
for run in "${runs[@]}"; do
  start_tracking_server "$SERVER" "$WORK" "$run"
  mkdir -p "$WORK/save_$run"
  QK_HTTP_CA_FILE="$WORK/$run/ca/ca.pem" "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$run" --headless \
    --replay "$WORK/press.qkrr" --frames "$FRAMES" --save-at $((FRAMES - 20)) --digest-every 60 \
    --online-config "$WORK/$run/online.cfg" > "$WORK/$run.log" 2>&1 &
  eval "qk_$run=$!"
done
wait "$qk_one" || fail "qk exited non-zero (log: $WORK/one.log)"
if two_runs; then
  wait "$qk_two" || fail "qk exited non-zero (log: $WORK/two.log)"
fi

tracking() { grep '"path": "/tracking"' "$WORK/$1/requests.log"; }
for run in "${runs[@]}"; do
  grep -q '^WiiNetwork: running$' "$WORK/$run.log" || fail "$run: never online (log: $WORK/$run.log)"
  logins=$(tracking "$run" | grep -c '\["action", "login"\]')
  [ "$logins" = 1 ] || fail "$run: $logins tracking logins (log: $WORK/$run/requests.log)"
  login=$(tracking "$run" | grep '\["action", "login"\]')
  echo "$login" | grep -q '"auth": "ok"' || fail "$run: the tracking login was not authorised: $login"
  echo "$login" | grep -q '"user_agent": "Plovera"' || fail "$run: not the tracking user agent: $login"
  echo "$login" | grep -q '"fields": \[\["product_code", "\*\*\*"\], \["product_password", "\*\*\*"\], \["env", "prod"\], \["action", "login"\], \["token", "\*\*\*"\]\]' ||
    fail "$run: the login's fields are not the five in order: $login"
  ! grep -q 'dummy\|0123456789abcdef' "$WORK/$run.log" "$WORK/$run/requests.log" || fail "$run: a credential was printed"
  grep -q "save asked at frame $((FRAMES - 20)): result 0" "$WORK/$run.log" || fail "$run: the save failed"
done
if two_runs; then
  [ "$(tracking one)" = "$(tracking two)" ] || fail "the two runs' tracking requests differ"
fi

save=$(find "$WORK/save_one" -type f -name QKSave_0.sav | head -n 1)
[ -n "$save" ] || fail "no save written"
"$SAVEDUMP" "$save" > "$WORK/dump.txt" || fail "savedump refused the save: $(cat "$WORK/dump.txt")"
expect() { grep -q -- "$1" "$WORK/dump.txt" || fail "savedump: no '$1' in $(cat "$WORK/dump.txt")"; }
expect "QK_OfflineClustering length 84 version 5$"
expect "^  session 1 drawn 1 \(control 0 cluster 0\|control 1 cluster 5\) best 0 sweat sessions 0$"
expect "^  history 0 0 0 0 0 0 0 0$"
expect "^  seconds sweat 0.000 solo 0.000 total 0.000$"
expect "QK_TrackingTag_LEVEL_STOP length 12 version 1$"
expect "^  GVXSONGNB=0$"
expect "QK_TrackingTag_PLAYER_RECAP length 432 version 16$"
expect "QK_TrackingTag_SHOP_ACTION length 16 version 4$"
expect "^  UNLOCKDANCETIME=0.000$"
[ "$(grep -A2 PLAYER_RECAP "$WORK/dump.txt" | tail -n 1 | wc -w)" = 71 ] ||
  fail "savedump: not 71 saved attributes in PLAYER_RECAP: $(grep -A2 PLAYER_RECAP "$WORK/dump.txt")"
echo "tracking: OK"
