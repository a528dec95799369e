#!/bin/bash
# The extras in the real qk program, on the default data: the remote leaves the title
# for the song selection; the pointer presses the extras button at the top
# left, which opens the extras; there it unticks "Pictograms" (the game's
# first option, on by default), then presses "Credits": leaving the extras
# writes the changed options with one save. The credits roll to their end
# and go back to the extras by themselves, which show the box unticked.
# B there goes back to the song selection, but only once the page has run
# for a second: a B in its first second is dropped.
#   - the log goes: the song selection, the extras' music as the pointer
#     lights their button, the extras, the box unticked, the
#     options saved (pictograms off, the three others as they were), the
#     credits, the roll's end, the extras again, the song selection; the
#     options are saved once;
#   - the first B (frame 1420, less than a second after the extras' page
#     began to run again) is dropped; the second (frame 1480) leaves for
#     the song selection;
#   - frames 540 (the extras, the boxes showing the options), 620 (the box
#     unticked), 900 (the roll half way) and 1400 (the extras again, the
#     box still unticked) match the reference pictures;
#   - the extras' music (523 Hz clicks) takes over the mix from the menus'
#     (660 Hz) when the log starts it;
#   - two runs (where two_runs holds: the release build) give the same
#     digests and frames.
#
# usage: QkExtras.sh QK BUNDLEPACK REMOTE_SCRIPT DATACOOK DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7
KEEP=${8:-}
FRAMES=1560

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

data_copy "$DEFAULT_DATA" "$WORK"
disc_as_run "$WORK/dd" "$WORK/disc"

{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  # the extras button (220, 70)
  click 420 -0.656 -0.806
  # "Pictograms" (440, 240), then "Credits" (640, 460)
  click 540 -0.3125 -0.333
  click 640 0 0.278
  # B too early (dropped), then B again
  printf 'frame 1340: remote 0 pointer 0 3 1.5\nframe 1420: remote 0 tap B\nframe 1480: remote 0 tap B\nend %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 20 "$WORK/frames_$1" \
    --audio-out "$WORK/$1.wav" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
names=(one)
if two_runs; then
  run two & pid_two=$!
  names+=(two)
fi
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

steps=("flow: screen Main_Coverflow activated"
       "menu music: 'music_extra' from beat 0"
       "flow: screen Main_Extra activated"
       "checkbox 'extra_pictos': unchecked by player 0"
       "extras: options 0 1 1 1 saved, result 0"
       "flow: screen Main_Credit activated"
       "credits: the roll of 19 lines ended"
       "flow: screen Main_Extra activated"
       "flow: screen Main_Coverflow activated")
missing=$(in_order "$WORK/one.log" "${steps[@]}") ||
  fail "the log misses '$missing' in its place (log: $WORK/one.log)"
[ "$(grep -c 'extras: options' "$WORK/one.log")" = 1 ] || fail "the options were not saved exactly once"
# The song selection comes back after the second B, not the first: the
# digest line before it is of frame 1480 or later.
back=$(awk '/^digest frame/ { f = $3 } /flow: screen Main_Coverflow activated/ { last = f } END { print last }' "$WORK/one.log")
[ "${back:-0}" -ge 1480 ] || fail "the song selection came back by frame ${back:-0}, before the second B"
# The extras' music (523 Hz clicks) takes over from the menus' music (660
# Hz clicks) once the log starts it: after it the 523 Hz band is well above
# the 660 Hz one, in the song selection's seconds before it below.
at=$(sed -n "s/^menu music: 'music_extra' from beat 0 for [0-9]* beats at \([0-9.]*\) s$/\1/p" "$WORK/one.log")
band() { # FROM_SECONDS SECONDS LOW-HIGH: RMS of that band of the mix
  sox "$WORK/one.wav" -n trim "$1" "$2" sinc "$3" stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}
after=$(awk -v t="$at" 'BEGIN { print t + 0.2 }') before=$(awk -v t="$at" 'BEGIN { print t - 2.2 }')
extra=$(band "$after" 3 500-546) menu=$(band "$after" 3 640-680)
extra_before=$(band "$before" 2 500-546) menu_before=$(band "$before" 2 640-680)
awk -v e="$extra" -v m="$menu" -v eb="$extra_before" -v mb="$menu_before" \
  'BEGIN { exit !(e > 1.5 * m && mb > eb) }' ||
  fail "the extras' music does not take over at ${at:-?} s (523/660 Hz bands $extra/$menu after, $extra_before/$menu_before before)"
errors=$(grep "^error:" "$WORK/one.log" | grep -v "demoalbum.wav.ckd cannot be streamed")
[ -z "$errors" ] || fail "errors in the run: $(echo "$errors" | head -5)"

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

for f in 540 620 900 1400; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$GOLDEN/extras_$(printf %06d $f).png"
  else
    matches_reference "$png" "$GOLDEN/extras_$(printf %06d $f).png" ||
      fail "frame $f differs from $GOLDEN/extras_$(printf %06d $f).png"
  fi
done
echo "extras: reached from the song selection, pictograms switched off and saved once, the credits rolled to their end and back, B back to the song selection$(two_runs && echo '; two runs alike')"
