#!/bin/bash
# Plus twice during the first song, reached from the title on the default
# data: the gameplay state opens the pause menu (its page shown, its music
# heard), the song's score stops where it was (the "gameplayscore" digest
# stream stays still while the menu's music goes on), and the second Plus
# resumes the song from that beat, its pause symbol gone; the song then
# plays out to the recap.
#
# usage: QkPauseSong.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
# A leaves the strap and the menus lead to the song as the good replay's
# taps do (the score starts in frame QK_SCORE_START); Plus twice, 4 s apart, well
# inside the 16 s song (the menu score switches its music in on a beat, so the
# pause music starts up to a bar after the pause).
{
  echo 'rate 200 60'
  echo 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0'
  menu_to_song_taps
  echo 'frame 900: remote 0 tap PLUS'
  echo 'frame 1140: remote 0 tap PLUS'
  echo 'end 1980'
} > "$WORK/pause.txt"
"$REMOTE_SCRIPT" "$WORK/pause.txt" "$WORK/pause.qkrr" > /dev/null || fail "qk_remote_script"
mkdir -p "$WORK/frames"
"$QK" --nologos --no-help-screens --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 1980 --replay "$WORK/pause.qkrr" --verbose \
  --digest-every 30 --audio-out "$WORK/pause.wav" --screenshot-every 60 "$WORK/frames" > "$WORK/run.log" 2>&1 ||
  fail "qk exited (log: $WORK/run.log)"

# The HUD's pause symbol (white bars in the middle of the screen) shows while
# the song is paused and goes when it resumes: its own tape, not the pause
# menu buttons' tape of the same name, takes it out.
symbol() { convert-im6.q16 "$WORK/frames/frame_00$1.png" -crop 24x12+308+214 +repage -fx '(r>0.85&&g>0.85&&b>0.85)?1:0' \
  -format '%[fx:round(mean*w*h)]' info:-; }
before=$(symbol 0840) paused=$(symbol 1080) after=$(symbol 1200)
[ "$before" = 0 ] && [ "$paused" -ge 60 ] && [ "$after" = 0 ] ||
  fail "the pause symbol: $before white pixels playing, $paused paused, $after resumed (frames: $WORK/frames)"

# The steps, in this order.
python3 - "$WORK/run.log" "$WORK/pause.wav" "$(dirname "${BASH_SOURCE[0]}")" <<'PY' || fail "the song did not pause and resume as it should (log: $WORK/run.log)"
import re, sys
sys.path.insert(0, sys.argv[3])
from wav_onsets import read_onsets
log = open(sys.argv[1]).read().splitlines()
steps = ['title: PLAYER_0 validated', "gameplay: the song's score starts", "gameplay: the song's score pauses at beat",
         "menu music: 'music_pause'", 'pause: the pause menu waits for a choice', 'pause: back to the song',
         "gameplay: the song's score resumes at beat", "gameplay: the song's score has played out",
         'modules: current module Recap', 'recap: PLAYER_0 final score']
at, where = 0, {}
for step in steps:
    while at < len(log) and step not in log[at]:
        at += 1
    if at == len(log):
        sys.exit("missing in its place: " + step)
    where[step] = at
paused = re.search(r'pauses at beat ([0-9.]+)', log[where[steps[2]]]).group(1)
resumed = re.search(r'resumes at beat ([0-9.]+)', log[where[steps[6]]]).group(1)
if paused != resumed:
    sys.exit("paused at beat %s but resumed at %s" % (paused, resumed))
# The song's score stands still on every digest line while paused, and moves
# before and after.
def score(lo, hi):
    return [re.search(r' gameplayscore ([0-9a-f]+)', l).group(1) for l in log[lo:hi] if l.startswith('digest frame')]
during = score(where[steps[2]], where[steps[5]])
before = score(where[steps[1]], where[steps[2]])
after = score(where[steps[6]], where[steps[7]])
print("while paused:", during, "before:", before[-3:], "after:", after[:3])
if len(during) < 3 or len(set(during)) != 1:
    sys.exit("the song's score moved while paused")
if len(set(before[-3:])) < 2 or len(set(after[:3])) < 2:
    sys.exit("the song's score stood still while it played")
# The pause music: a 440 Hz tone every 0.6 s (100 beats per minute), heard
# between the pause and the second Plus, with none of the song's 880 Hz beats.
resume = float(re.findall(r'Remote 0 button 7 pressed at ([0-9.]+) s', '\n'.join(log))[-1])
pause = float(re.search(r' at ([0-9.]+) s', log[where[steps[3]]]).group(1))
rate, left, onsets = read_onsets(sys.argv[2])
def tone(o):
    part = left[o:o + int(0.03 * rate)]
    return sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0)) / 2 / 0.03
window = [(o / rate, tone(o)) for o in onsets if pause * rate <= o < resume * rate]
print("paused from", pause, "s to", resume, "s; onsets (s, Hz):", [(round(t, 3), round(f)) for t, f in window])
ours = [t for t, f in window if 400 < f < 480]
gaps = [round(b - a, 3) for a, b in zip(ours, ours[1:])]
if len(ours) < 3 or any(abs(g - 0.6) > 0.01 for g in gaps):
    sys.exit("the pause music is not heard")
if any(800 < f < 960 for t, f in window):
    sys.exit("the song's beats are heard while paused")
PY
echo "ok"
