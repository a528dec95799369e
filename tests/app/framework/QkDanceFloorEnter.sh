#!/bin/bash
# Onto the online dance floor and off it in the real qk program, against the
# project's local online server and its scripted dance-floor service (two
# scripted peers). The pointer presses the floor button on the song
# selection (the floor was prepared as the song selection came); the
# loading finds no dancer card of the player's own, makes one and asks; Yes
# goes on through the name check (word list in the save root) to the main
# layer and the floor's home. Two runs (where two_runs holds: the release
# build), each with a server of its own, then press Back: the floor leaves
# for the song selection; their frames are alike and equal reference
# pictures (the highlighted button with the two
# dancers' count, the question over the loading, home in front of the club's
# world map at three times as it scrolls, with the ticker of the scenario's
# world figures). A third run stays on the floor and its
# server is stopped: the connection watch ends on the message for a server
# out of reach (902) and leaves for the song selection.
#
# usage: QkDanceFloorEnter.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7 KEEP=${8:-}
FRAMES=1300 CUT_FRAMES=2400

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
SONG=$(song_id DemoSongB 5) || fail "no song id"
cat > "$WORK/scenario.json" <<JSON
{"songs": [{"id": $SONG, "start": 0, "end": 200, "requestPlaylistTime": 400, "display_next_song_time": 10}],
 "world": {"countries": [[33, 12]], "stars_week": [[33, 400]], "weekly_stars": 400, "total_stars": 12000},
 "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500},
           {"name": "Bob", "avatar": 4, "country": 44, "onlinescore": 400}]}
JSON
# A leaves the strap, 2 the title; the pointer presses the floor button
# (right of "Dance"), then leaves the screen; right and A answer Yes; on
# home the pointer presses Back (top left).
floor_taps() {
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 3' 'frame 100: remote 0 press A' \
    'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  click 420 0.656 0.75
  printf '%s\n' 'frame 480: remote 0 pointer 0 3 1.5' 'frame 600: remote 0 tap RIGHT' 'frame 620: remote 0 tap A'
}
{ floor_taps; click 1100 -0.6875 -0.8333; printf 'frame 1160: remote 0 pointer 0 3 1.5\nend %s\n' $FRAMES; } > "$WORK/back.txt"
{ floor_taps; printf 'end %s\n' $CUT_FRAMES; } > "$WORK/stay.txt"
for name in back stay; do
  "$REMOTE_SCRIPT" "$WORK/$name.txt" "$WORK/$name.qkrr" > /dev/null || fail "qk_remote_script $name"
done
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

# run NAME REPLAY FRAMES: qk against the server NAME, in the background (pid
# in QK_PID, the server's in SERVER_PID).
run() {
  start_online_server "$SERVER" "$WORK" "$1" account_user=console-qk account_password=dummy-account-pw \
    request_user=qk-requests request_password=dummy-request-pw -- --gvx-scenario "$WORK/scenario.json"
  SERVER_PID=${pids[-1]}
  printf 'gvx_url=https://127.0.0.1:%s/gvx/\n' "$PORT" >> "$WORK/$1/online.cfg"
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  printf 'badword\n' > "$WORK/save_$1/profanity.txt"
  QK_HTTP_CA_FILE="$WORK/$1/ca/ca.pem" "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless \
    --verbose --replay "$WORK/$2.qkrr" --frames "$3" --digest-every 100 --online-config "$WORK/$1/online.cfg" \
    --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1 &
  QK_PID=$!
}
names=(one)
run one back $FRAMES; qk_one=$QK_PID
if two_runs; then
  run two back $FRAMES; qk_two=$QK_PID
  names+=(two)
fi
run cut stay $CUT_FRAMES; qk_cut=$QK_PID cut_server=$SERVER_PID
# The service goes away once the third run is on the floor's home (about
# frame 640); the floor's next call (the dancer count, 30 s after the last)
# finds it gone.
for _ in $(seq 1200); do
  grep -q '^flow: screen GVX_Home activated$' "$WORK/cut.log" && break
  kill -0 "$qk_cut" 2>/dev/null || break
  sleep 0.1
done
kill "$cut_server" 2>/dev/null
wait "$qk_one" || fail "qk exited non-zero (log: $WORK/one.log)"
if two_runs; then
  wait "$qk_two" || fail "qk exited non-zero (log: $WORK/two.log)"
fi
wait "$qk_cut" || fail "qk exited non-zero (log: $WORK/cut.log)"

for run in "${names[@]}"; do
  L=$WORK/$run.log
  in_order "$L" "widget 'gvx_button': MOUSE_UP" 'modules: current module GP_Gavelox' 'flow: screen GVX_Loading activated' \
    'system message 1054 shows' 'flow: screen GVX_MainLayer activated' 'GVX: loading done, entering by' \
    'flow: screen GVX_Home activated' 'modules: current module MainMenu' 'flow: screen Main_Coverflow activated' \
    > /dev/null || fail "$run: the way onto the floor and back broke at: $(in_order "$L" "widget 'gvx_button': MOUSE_UP" \
    'modules: current module GP_Gavelox' 'flow: screen GVX_Loading activated' 'system message 1054 shows' \
    'flow: screen GVX_MainLayer activated' 'GVX: loading done, entering by' 'flow: screen GVX_Home activated' \
    'modules: current module MainMenu' 'flow: screen Main_Coverflow activated')"
  ! grep -q 'GVX: loading failed' "$L" || fail "$run: $(grep 'GVX: loading failed' "$L")"
  grep -q "^widget 'gvx_button': 2 dancers shown$" "$L" || fail "$run: the button never showed the two dancers"
  grep -q '^GVX: ticker with [1-9][0-9]* messages$' "$L" || fail "$run: the club's ticker never started"
  grep -q '"path": "/gvx/?d=connectToGVX"' "$WORK/$run/requests.log" || fail "$run: the floor was never joined"
  ! grep -q 'dummy-' "$L" "$WORK/$run/requests.log" || fail "$run: a credential was printed"
done
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi
C=$WORK/cut.log
grep -q '^flow: screen GVX_Home activated$' "$C" || fail "cut: home never reached (log: $C)"
in_order "$C" 'flow: screen GVX_Home activated' 'GVX: leaving the floor' 'System message 902 raised' \
  'modules: current module MainMenu' > /dev/null ||
  fail "cut: no server-out-of-reach message after home: $(grep -i 'GVX: leaving\|System message' "$C" | head -5)"

for frame in 000440 000560 000800 000900 001000; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_enter_$frame.png"
    continue
  fi
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_enter_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/dance_floor_enter_$frame.png (see $WORK/frames_one)"
done
echo "dance floor entered and left: OK"
