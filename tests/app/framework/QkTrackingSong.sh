#!/bin/bash
# The game's tracking tags on the way from the title through the first song
# of the default data to its recap, received by the project's local online
# server. Two headless fixed-step runs (where two_runs holds: the release
# build; else one), each with a fresh save and a server of its own, play
# the same remote recording (qk_remote_script): remote 0 validates every
# second and moves the D-pad half a second later, which takes it from the
# title through the song selection, the pre-lobby and the lobby into the
# song; after the recap a validate goes on.
#   - the server receives PLAYER_RECAP and GAME_START from the title (a
#     fresh save has no cluster yet: no GAME_CLUSTER), then DANCER_CARD and
#     LEVEL_STOP when the recap is left, in that order, nothing else;
#   - each tag's attribute text equals the golden file, the build date and
#     the two version numbers masked (they change with every build);
#   - both runs' servers (where two_runs holds) received the same texts.
#
# usage: QkTrackingSong.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA GOLDEN WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7
FRAMES=3600
STRAP=100
TITLE=1000

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"
pack_bundles "$DEFAULT_DATA" "$WORK/data"
{
  printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0\n'
  printf 'frame %d: remote 0 press A\nframe %d: remote 0 release A\n' $STRAP $((STRAP + 2))
  for frame in $(seq $TITLE 60 $((TITLE + 660))); do
    printf 'frame %d: remote 0 tap 2\nframe %d: remote 0 tap DOWN\n' "$frame" $((frame + 30))
  done
  printf 'frame %d: remote 0 tap 2\nend %d\n' $((TITLE + 2000)) "$FRAMES"
} > "$WORK/remote.txt"
"$REMOTE_SCRIPT" "$WORK/remote.txt" "$WORK/remote.qkrr" > /dev/null || fail "qk_remote_script"

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT
runs=(one)
two_runs && runs+=(two)
for run in "${runs[@]}"; do
  start_tracking_server "$SERVER" "$WORK" "$run"
  mkdir -p "$WORK/save_$run"
  QK_HTTP_CA_FILE="$WORK/$run/ca/ca.pem" "$QK" --no-help-screens --data "$WORK/data" \
    --save-dir "$WORK/save_$run" --headless --replay "$WORK/remote.qkrr" --frames "$FRAMES" --verbose \
    --online-config "$WORK/$run/online.cfg" > "$WORK/$run.log" 2>&1 &
  eval "qk_$run=$!"
done
wait "$qk_one" || fail "qk exited non-zero (log: $WORK/one.log)"
if two_runs; then
  wait "$qk_two" || fail "qk exited non-zero (log: $WORK/two.log)"
fi

# One line a tag: its name and its attribute text as sent, the build's own
# values masked.
texts() {
  python3 - "$1" <<'EOF'
import json, re, sys
for line in open(sys.argv[1]):
    record = json.loads(line)
    text = re.sub(r'(^|&)(BUILDDATE|VERSIONENGINE|VERSIONDATA)=[^&]*', r'\1\2=*', record["attributes"])
    print(record["tag"] + " " + text)
EOF
}
for run in "${runs[@]}"; do
  grep -q '^WiiNetwork: running$' "$WORK/$run.log" || fail "$run: never online (log: $WORK/$run.log)"
  grep -q 'title: first showing' "$WORK/$run.log" || fail "$run: no title (log: $WORK/$run.log)"
  grep -q 'modules: current module Recap' "$WORK/$run.log" || fail "$run: no recap (log: $WORK/$run.log)"
  grep -q 'modules: current module MainMenu' "$WORK/$run.log" || fail "$run: the recap was not left (log: $WORK/$run.log)"
  texts "$WORK/$run/tags.log" > "$WORK/$run.tags" || fail "$run: the server's tags are not JSON lines"
done
names=$(cut -d' ' -f1 "$WORK/one.tags" | tr '\n' ' ')
[ "$names" = "PLAYER_RECAP GAME_START DANCER_CARD LEVEL_STOP " ] || fail "tags received: '$names' ($WORK/one/tags.log)"
diff "$GOLDEN/tracking_song_tags.txt" "$WORK/one.tags" > "$WORK/golden.diff" ||
  fail "the tags' texts are not the golden file's: $(cat "$WORK/golden.diff")"
if two_runs; then
  cmp -s "$WORK/one.tags" "$WORK/two.tags" || fail "the two runs sent different texts: $(diff "$WORK/one.tags" "$WORK/two.tags")"
fi
echo "tracking song: OK"
