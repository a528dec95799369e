#!/bin/bash
# The song HUD's karaoke meter and pause symbol in the real qk program, on
# the default data from the title: the same replay (the first song started,
# Plus at frame 900) with a microphone singing a tone file and without one.
#   - with the microphone the volume meter's frame shows at the right edge
#     of the screen, without one it stays hidden (log and pixels, frame 840);
#   - Plus shows the pause symbol behind the pause menu (frame 960);
#   - the "hudwidgets" stream of the digest stands still while the song
#     plays (the remote does not dance: nothing on the HUD moves), changes
#     once with the pause symbol, then stands still while paused;
#   - frames 840 and 960 of the microphone run equal the reference pictures,
#     and a second run (where two_runs holds: the release build) gives the
#     same digests and frames.
#
# usage: QkHudMicPause.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
FRAMES=1020
CONVERT=convert-im6.q16

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"
# As the pause tests: A leaves the strap, the menus lead to the song, Plus pauses the song at frame 900.
{
  echo 'rate 200 60'
  echo 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0'
  menu_to_song_taps
  echo 'frame 900: remote 0 tap PLUS'
  echo "end $FRAMES"
} > "$WORK/pause.txt"
"$REMOTE_SCRIPT" "$WORK/pause.txt" "$WORK/pause.qkrr" > /dev/null || fail "qk_remote_script"
sox -q -n -r 48000 -c 1 -b 16 -e signed-integer "$WORK/tone.wav" synth 20 sine 440 vol 0.5 || fail "sox"

run() { # NAME [QK OPTIONS...]
  local name=$1
  shift
  mkdir -p "$WORK/save_$name" "$WORK/frames_$name"
  "$QK" --nologos --no-help-screens --data "$WORK/data" --save-dir "$WORK/save_$name" --headless --frames $FRAMES --replay "$WORK/pause.qkrr" \
    --verbose --digest-every 30 --screenshot-every 60 "$WORK/frames_$name" "$@" > "$WORK/$name.log" 2>&1
}
names=(mic nomic)
run mic --mic "$WORK/tone.wav" & pid_mic=$!
if two_runs; then
  run again --mic "$WORK/tone.wav" & pid_again=$!
  names+=(again)
fi
run nomic & pid_nomic=$!
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

for name in mic nomic; do
  rest=$(cat "$WORK/$name.log")
  for step in "gameplay: the song's score starts" "gameplay: the song's score pauses at beat"; do
    case "$rest" in
    *"$step"*) rest=${rest#*"$step"} ;;
    *) fail "$name: the log misses '$step' in its place (log: $WORK/$name.log)" ;;
    esac
  done
done
grep -q '^hud: volume meter shown$' "$WORK/mic.log" || fail "the meter was not shown with a microphone"
grep -q '^hud: volume meter hidden$' "$WORK/mic.log" && fail "the meter was hidden with a microphone"
grep -q '^hud: volume meter hidden$' "$WORK/nomic.log" || fail "the meter was not hidden without a microphone"
grep -q '^hud: volume meter shown$' "$WORK/nomic.log" && fail "the meter was shown without a microphone"

# The meter's frame at the right edge (its level stays empty: the song has
# no notes to sing), the pause symbol's white bars in the middle, under the
# pause menu's "Resume".
meter() { "$CONVERT" "$1" -crop 30x80+605+215 +repage -fx '(b>0.6&&r>0.45&&r<0.8&&g>0.45&&g<0.8)?1:0' -format '%[fx:round(mean*w*h)]' info:-; }
symbol() { "$CONVERT" "$1" -crop 24x12+308+214 +repage -fx '(r>0.85&&g>0.85&&b>0.85)?1:0' -format '%[fx:round(mean*w*h)]' info:-; }
on=$(meter "$WORK/frames_mic/frame_000840.png")
off=$(meter "$WORK/frames_nomic/frame_000840.png")
[ "$on" -ge 40 ] && [ "$off" = 0 ] || fail "frame 840: meter pixels $on with the microphone, $off without"
before=$(symbol "$WORK/frames_mic/frame_000840.png")
paused=$(symbol "$WORK/frames_mic/frame_000960.png")
[ "$before" = 0 ] && [ "$paused" -ge 60 ] || fail "the pause symbol: $before white pixels playing, $paused paused"

# The HUD widgets' stream: the hash at each digest line, with the pause line.
# The remote stands still, so nothing on the HUD moves while the song plays
# (the race gauge stays empty); the pause symbol changes it once.
python3 - "$WORK/mic.log" <<'PY' || fail "the hudwidgets stream does not follow the HUD (log: $WORK/mic.log)"
import re, sys
log = open(sys.argv[1]).read().splitlines()
start = next(i for i, l in enumerate(log) if "the song's score starts" in l)
pause = next(i for i, l in enumerate(log) if "the song's score pauses at beat" in l)
def stream(lo, hi):
    return [re.search(r' hudwidgets ([0-9a-f]+)', l).group(1) for l in log[lo:hi] if l.startswith('digest frame')]
playing, paused = stream(start, pause), stream(pause, len(log))
print("playing:", playing, "paused:", paused)
if len(playing) < 3 or len(set(playing)) != 1:
    sys.exit("the stream moved while nothing on the HUD did")
if len(paused) < 3 or len(set(paused)) != 1 or paused[0] == playing[-1]:
    sys.exit("the pause symbol did not change the stream once")
PY

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/mic.log")" = "$(digests "$WORK/again.log")" ] || fail "two runs give other digests"
  for f in "$WORK"/frames_mic/*.png; do
    matches_reference "$f" "$WORK/frames_again/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi
for frame in 840 960; do
  matches_reference "$WORK/frames_mic/frame_000$frame.png" "$GOLDEN/hud_mic_pause_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/hud_mic_pause_$frame.png (see $WORK/frames_mic)"
done
echo "meter and pause symbol: OK"
