#!/bin/bash
# The workout reached from the menus in the real qk program, on the default
# data, whose home cover right of the recommended song is the workout's
# (world/ui/sweat/cover_home_workout.act, a cover container holding the
# workout button): the remote leaves the title for the song selection, the
# D-pad walks right onto that cover, which takes the highlight and hands the
# focus to its button; 2 presses the button, which leads to the workout's
# programme page; there "5 songs" leads to the playlist, where the pointer
# presses the first song's cover, which opens the workout's album carousel.
#   - the log goes: the song selection, the D-pad focus on the cover, the
#     workout module current, the programme screen, the playlist, the album
#     carousel;
#   - frames LIT (the home cover lit with its button), PROGRAMME (the
#     programme page's choices) and ALBUMS (the album carousel's covers,
#     the song's album lit) match the reference pictures;
#   - the workout's menu music (587 Hz beats) is heard once the button is
#     lit, and not in the seconds of song selection before it;
#   - two runs (where two_runs holds: the release build) give the same
#     digests and frames.
#
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7
KEEP=${8:-}
FRAMES=1200 LIT=480 PROGRAMME=740 ALBUMS=1200

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK"
disc_as_run "$DEFAULT_DATA" "$WORK/disc"

# A leaves the strap, 2 leaves the title; the song selection takes the
# D-pad from about frame 360: RIGHT onto the workout's cover, which lights
# after its dwell and focuses its button; 2 presses the button.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap %s\n' 430 RIGHT 500 2
  # On the programme the D-pad takes "5 songs" and 2 chooses it; on the
  # playlist a shake brings the pointer back, which rests on the first
  # song's cover and presses it: the workout's album carousel opens.
  printf 'frame %s: remote 0 tap %s\n' 780 DOWN 800 2
  printf '%s\n' 'frame 920: remote 0 accel 3 2 0' 'frame 922: remote 0 accel 0 -1 0' \
    'frame 940: remote 0 pointer -0.75 -0.18 1.5'
  click 1000 -0.75 -0.18
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --no-help-screens --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless \
    --frames $FRAMES --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 20 \
    "$WORK/frames_$1" --audio-out "$WORK/$1.wav" > "$WORK/$1.log" 2>&1
}
names=(one)
two_runs && names+=(two)
runs_in_parallel "${names[@]}"

steps=("flow: screen Main_Coverflow activated"
       "page 'UI_PageCoverflow': D-pad focus on 'ui_widget_cover@15'"
       "widget 'workout@"
       "menu music: 'music_sweat'"
       "widget 'workout@"
       "MOUSE_UP"
       "modules: current module GP_Sweat"
       "flow: screen Sweat_Program activated"
       "widget 'sweat_program_5': MOUSE_UP"
       "flow: screen Sweat_Playlist activated"
       "widget 'sweat_cover_0': MOUSE_UP"
       "flow: screen Sweat_CVF activated")
missing=$(in_order "$WORK/one.log" "${steps[@]}") ||
  fail "the log misses '$missing' in its place (log: $WORK/one.log)"

# The mix: the workout's 587 Hz beats once the button is lit (frame 448,
# 7.47 s), not in the song selection's seconds before (the title's 660 Hz
# and the recommended song's 880 Hz beats then).
band() { # FROM_SECONDS: RMS of the 587 Hz band over 1.4 s
  sox "$WORK/one.wav" -n trim "$1" 1.4 sinc -a 120 -t 15 577-597 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}
before=$(band 6.0) lit=$(band 8.0) programme=$(band 10.5)
awk -v b="$before" -v l="$lit" -v p="$programme" 'BEGIN { exit !(l > 0.05 && p > 0.05 && l > 5 * b) }' ||
  fail "the workout's music is not heard (587 Hz band: before $before, lit $lit, programme $programme)"

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

for f in $LIT $PROGRAMME $ALBUMS; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$GOLDEN/fitnessmenu_$(printf %06d $f).png"
  else
    matches_reference "$png" "$GOLDEN/fitnessmenu_$(printf %06d $f).png" ||
      fail "frame $f differs from $GOLDEN/fitnessmenu_$(printf %06d $f).png"
  fi
done
echo "fitness menu: the workout's home cover lit its button, whose press led to the programme with the workout's music, then the playlist and the album carousel$(two_runs && echo '; two runs alike')"
