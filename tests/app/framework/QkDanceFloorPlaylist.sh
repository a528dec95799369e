#!/bin/bash
# The online dance floor's playlist in the real qk program on the main menu,
# against the project's local online server and a scripted dance-floor
# service: after the token, the service's time is asked first, then the
# playlist of the current song (a song of the default data, so it is taken
# with the database's length), then the time again every 120 s of console
# time; the next song's playlist is asked once the first runs out. Two
# headless fixed-step runs (where two_runs holds: the release build), each
# with a server of its own, give the same "gvx" digest lines (client,
# playlist loop, song and its phase times).
#
# usage: QkDanceFloorPlaylist.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 WORK=$6
FRAMES=${QK_FLOOR_FRAMES:-9600}

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"


disc_with_logos "$DEFAULT_DATA" "$WORK"
press_a_replay "$REMOTE_SCRIPT" "$WORK"
SONG=$(song_id DemoSongB 5) || fail "no song id"
# Console times: the first song runs from 70 s to 100 s and its playlist
# expires at 110 s; the second starts at 130 s.
cat > "$WORK/scenario.json" <<JSON
{"songs": [{"id": $SONG, "start": 70, "end": 100, "requestPlaylistTime": 110, "display_next_song_time": 10},
           {"id": $SONG, "start": 130, "end": 190, "requestPlaylistTime": 400, "display_next_song_time": 10}]}
JSON
names=(one)
two_runs && names+=(two)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

for run in "${names[@]}"; do
  start_online_server "$SERVER" "$WORK" "$run" account_user=console-qk account_password=dummy-account-pw \
    request_user=qk-requests request_password=dummy-request-pw -- --gvx-scenario "$WORK/scenario.json"
  printf 'gvx_url=https://127.0.0.1:%s/gvx/\n' "$PORT" >> "$WORK/$run/online.cfg"
  mkdir -p "$WORK/save_$run"
  QK_HTTP_CA_FILE="$WORK/$run/ca/ca.pem" "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$run" --headless \
    --replay "$WORK/press.qkrr" --frames "$FRAMES" --digest-every 600 --online-config "$WORK/$run/online.cfg" \
    > "$WORK/$run.log" 2>&1 &
  eval "qk_$run=$!"
done
wait "$qk_one" || fail "qk exited non-zero (log: $WORK/one.log)"
if two_runs; then
  wait "$qk_two" || fail "qk exited non-zero (log: $WORK/two.log)"
fi

for run in "${names[@]}"; do
  log=$WORK/$run.log requests=$WORK/$run/requests.log
  grep -q '^GVX: token valid$' "$log" || fail "$run: the service did not accept the token"
  ! grep -q '^GVX: .*refused' "$log" || fail "$run: a reply was refused"
  # The service's calls in order, player counts (their own 30 s beat) and
  # world statistics (refused outside the mode) left out.
  calls=$(sed -n 's/.*"path": "\/gvx\/?d=\([A-Za-z0-9]*\)".*/\1/p' "$requests" | grep -v '^getCommunityStats$\|^getVantors2$' |
    tr '\n' ' ')
  expected="checkToken getServerTime getPlayListPos getPlayListPos getServerTime "
  [ "$calls" = "$expected" ] || fail "$run: calls '$calls', expected '$expected'"
  # The time requests, 120 s of console time apart.
  times=$(grep '"path": "/gvx/?d=getServerTime"' "$requests" | sed -n 's/.*"time": \([0-9]*\).*/\1/p')
  set -- $times
  [ $# = 2 ] && [ $(($2 - $1)) -ge 120000 ] && [ $(($2 - $1)) -le 120100 ] ||
    fail "$run: time requests at $times ms"
  # Both songs taken, with the database's song and its length (not the
  # service's end), each asked after its predecessor ran out.
  [ "$(grep -c '^GVX: playlist song '"$SONG"' "DemoSongB" start ' "$log")" = 2 ] || fail "$run: the two playlists not taken"
  grep '^GVX: playlist song ' "$log" | awk '{ if ($9 - $7 < 1 || ($9 - $7) == 30) exit 1 }' ||
    fail "$run: a song's end is not start plus the database's length"
  second=$(grep '"path": "/gvx/?d=getPlayListPos"' "$requests" | sed -n '2s/.*"time": \([0-9]*\).*/\1/p')
  [ "$second" -gt 110000 ] || fail "$run: the second playlist asked at $second ms, before the first ran out"
  ! grep -q 'dummy-' "$log" "$requests" || fail "$run: a credential was printed"
done
lines=0 moved=0 first=
for f in $(seq 600 600 "$FRAMES"); do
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
[ "$lines" -gt 0 ] && [ "$moved" = 1 ] || fail "the playlist's digest never moved"
echo "dance-floor playlist: OK"
