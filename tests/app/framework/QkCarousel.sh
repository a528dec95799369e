#!/bin/bash
# The song selection's carousel in the real qk program, on the default data
# (its game configuration lists the carousel's covers): the
# remote leaves the title for the song selection, then the D-pad turns the
# ring (RIGHT, RIGHT: a group to the disc's songs; RIGHT x 3: on to the shop
# group; LEFT x 3: back onto "Step One"), a held RIGHT turns it fast; a
# shake brings the pointer back: validate (2) on the left arrow turns the
# ring back a group, the pointer rests on "Step One", then validate there
# chooses it (the covers the D-pad focused before no longer count as under
# the pointer), and the pre-lobby shows it.
#   - the log goes: the song selection, the D-pad focus on each cover in
#     turn, a fast step, the left arrow pressed, the news ticker's first
#     news ten seconds after the song selection came in, the "Step One"
#     cover pressed and chosen in the classic mode, the pre-lobby;
#   - frames 480 (the home group: the recommended song lit between the two
#     home covers, the arrows either side), 540 (the disc's songs after the
#     scroll tape, "Step One" lit), 640 (the shop group, its first cover
#     lit), 760 (back on "Step One"), 840 (as the fast turn begins)
#     920 (where the fast turn stopped, the focused cover lit), 940 (the
#     pointer on the lit left arrow) and 1050 (the pointer resting on "Step
#     One", lit, the news crossing the foot of the screen) match the
#     reference pictures, each with the extras button at the top left;
#   - the recommended song's preview is heard in the mix (--audio-out): its
#     880 Hz clicks every half second once the song selection is in, where
#     the title's 660 Hz beats were before, until another cover is lit;
#   - two runs (where two_runs holds: the release build) give the same
#     digests, frames and mix.
#
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7
KEEP=${8:-}
FRAMES=1180

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"
export FRAMEWORK_DIR=$(dirname "${BASH_SOURCE[0]}")

rm -rf "$WORK"
mkdir -p "$WORK"
disc_as_run "$DEFAULT_DATA" "$WORK/disc"

# A leaves the strap, 2 leaves the title; the song selection takes the
# D-pad from about frame 360.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap %s\n' 490 RIGHT 520 RIGHT 580 RIGHT 600 RIGHT 620 RIGHT 680 LEFT 700 LEFT 720 LEFT
  # Held for almost two seconds: a step at the press, then the fast turn.
  printf '%s\n' 'frame 780: remote 0 press RIGHT' 'frame 890: remote 0 release RIGHT'
  # A shake brings the pointer back after the D-pad: onto the left arrow,
  # validate turns the ring back a group; then onto "Step One", where it
  # rests and is validated.
  printf '%s\n' 'frame 910: remote 0 accel 3 2 0' 'frame 912: remote 0 accel 0 -1 0' \
    'frame 916: remote 0 pointer -0.648 0.083 1.5' 'frame 960: remote 0 press 2' 'frame 980: remote 0 release 2' \
    'frame 1000: remote 0 pointer -0.406 0.083 1.5' \
    'frame 1100: remote 0 press 2' 'frame 1120: remote 0 release 2'
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 10 "$WORK/frames_$1" \
    --audio-out "$WORK/$1.wav" > "$WORK/$1.log" 2>&1
}
names=(one)
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
  names+=(two)
fi
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

# The steps, in this order: the covers are named by the page's pool.
steps=("cover widgets: type 2 from 'world/ui/covers/cover_album.act' prepared"
       "flow: screen Main_Coverflow activated"
       "page 'UI_PageCoverflow': D-pad focus on 'ui_widget_cover@15'"
       "page 'UI_PageCoverflow': D-pad focus on 'ui_widget_cover@13'"
       "page 'UI_PageCoverflow': D-pad focus on 'ui_widget_cover@12'"
       "page 'UI_PageCoverflow': D-pad focus on 'ui_widget_cover@11'"
       "page 'UI_PageCoverflow': D-pad focus on 'ui_widget_cover@17'"
       "page 'UI_PageCoverflow': D-pad focus on 'ui_widget_cover@11'"
       "page 'UI_PageCoverflow': D-pad focus on 'ui_widget_cover@12'"
       "page 'UI_PageCoverflow': D-pad focus on 'ui_widget_cover@13'"
       "page 'UI_PageCoverflow': fast scroll step right"
       "widget 'cvf_arrow_left': MOUSE_OVER"
       "news feed 'coverflow_news': news"
       "widget 'cvf_arrow_left': MOUSE_UP"
       "widget 'ui_widget_cover@13': MOUSE_DOWN"
       "song selection: song \"StepOne\" chosen in the classic mode"
       "flow: screen Main_PreLobby activated")
missing=$(in_order "$WORK/one.log" "${steps[@]}") ||
  fail "the log misses '$missing' in its place (log: $WORK/one.log)"

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs give other mixes"
fi

# The held RIGHT turned the ring more than one group: fast steps on the
# hold actions (MENU_DPAD_RIGHT_HOLD), each a fast scroll tape.
fast=$(grep -c "page 'UI_PageCoverflow': fast scroll step" "$WORK/one.log")
[ "$fast" -ge 2 ] || fail "the held RIGHT made $fast fast steps, not two or more (log: $WORK/one.log)"

# The preview: the album's clicks (880 Hz) every half second once the
# title's music has played its eight beats after the song selection's entry
# (about 7.4 s), none before it, until the D-pad lights the workout's home
# cover (about 8.4 s), whose menu music takes over.
python3 - "$WORK/one.wav" <<'PY' || fail "the recommended song's preview is not heard as it should (mix: $WORK/one.wav)"
import os, sys
sys.path.insert(0, os.environ["FRAMEWORK_DIR"])
from wav_onsets import read_onsets
from song_tune import pitch
rate, left, onsets = read_onsets(sys.argv[1])
tones = [(o / rate, pitch(left, rate, o)) for o in onsets]
clicks = [t for t, hz in tones if 840 <= hz <= 920]
before = [t for t in clicks if t < 6.0]
after = [t for t in clicks if 6.0 <= t < 12.0]
pairs = sum(1 for a, b in zip(after, after[1:]) if abs(b - a - 0.5) < 0.02)
if before or len(after) < 2 or pairs < 1:
    sys.exit("clicks before the song selection %s, after it %s" % (before, after))
PY

for f in 480 540 640 760 840 920 940 1050; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$GOLDEN/carousel_$(printf %06d $f).png"
  else
    matches_reference "$png" "$GOLDEN/carousel_$(printf %06d $f).png" ||
      fail "frame $f differs from $GOLDEN/carousel_$(printf %06d $f).png"
  fi
done
echo "carousel: turned by the D-pad and fast by a held RIGHT, the preview heard, Step One chosen$(two_runs && echo '; two runs alike')"
