#!/bin/bash
# After the first song in the real qk program, on the default data as
# scripts/run packs it (pictograms on, help screens off): remote 0 dances the first song from the title with
# its good replay; on the results page 2 takes "Continue", which goes back
# to the song selection on the group it was left on; there a shake brings
# the pointer back after the D-pad, the pointer presses the extras button,
# unticks "Pictograms" and B goes back (leaving the extras saves the options
# once); the D-pad and 2 then take the song selection's "Dance", the pre-lobby and the lobby to the song again,
# which now shows no pictograms.
#   - the log goes: the results page, the song booked, the song selection,
#     the extras, the box unticked, the options saved (pictograms off, help
#     screens off as the run asked, the two others on), the
#     song selection, the lobby, the second song; the options are saved once;
#   - frames RESULTS (the results page, the counter at the top right) and
#     SELECTION (the song selection after it, on the song's group) match
#     the reference pictures;
#   - the pictogram lane shows whole pictograms in the first song and none
#     at the same instants of the second;
#   - two runs (where two_runs holds: the release build) give the same
#     digests and frames.
#
# usage: QkAfterTheSong.sh QK BUNDLEPACK REMOTE_SCRIPT DATACOOK DEFAULT_DATA STEPONE_SRC GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 DEFAULT_DATA=$5 STEPONE=$6 GOLDEN=$7
WORK=$8 KEEP=${9:-}
FRAMES=3120
RESULTS=1800
SELECTION=2020
# The second song starts SECOND frames after the first: the pictogram
# lane is compared at the first song's 780 and 1020 and at these plus
# SECOND.
SECOND=2080

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

data_copy "$DEFAULT_DATA" "$WORK"
disc_as_run "$WORK/dd" "$WORK/disc"

{
  # The first song as its good replay dances it from the title.
  grep -v '^end ' "$STEPONE/replay_title_good.txt"
  # the remote held pointing again after the dance; 2 on the results
  # page's "Continue" (its D-pad focus)
  printf '%s\n' 'frame 1760: remote 0 accel 0 -1 0' 'frame 1860: remote 0 tap 2'
  # on the song selection a shake brings the pointer back after the
  # D-pad; the extras button (220, 70), "Pictograms" (440, 240), then B a
  # second and more after the extras' page runs
  printf '%s\n' 'frame 2020: remote 0 accel 3 2 0' 'frame 2022: remote 0 accel 0 -1 0'
  click 2060 -0.656 -0.806
  click 2180 -0.3125 -0.333
  printf '%s\n' 'frame 2240: remote 0 pointer 0 3 1.5' 'frame 2340: remote 0 tap B'
  # "Dance", the pre-lobby's mode and the lobby's start, as from the title
  selection_to_song_taps 2442
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --no-help-screens --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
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

steps=("modules: current module Recap"
       "recap: \"StepOne\" booked: 1 songs played"
       "flow: screen Main_Coverflow activated"
       "flow: screen Main_Extra activated"
       "checkbox 'extra_pictos': unchecked by player 0"
       "extras: options 0 1 0 1 saved, result 0"
       "flow: screen Main_Coverflow activated"
       "flow: screen Main_PreLobby activated"
       "modules: current module GP_Classic")
missing=$(in_order "$WORK/one.log" "${steps[@]}") ||
  fail "the log misses '$missing' in its place (log: $WORK/one.log)"
[ "$(grep -c 'extras: options' "$WORK/one.log")" = 1 ] || fail "the options were not saved exactly once"

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

# The pictogram lane: whole figures in the first song, an empty lane at the
# same instants of the second.
lane() { convert-im6.q16 "$WORK/frames_one/frame_$(printf %06d $1).png" -crop 640x72+0+340 +repage -threshold 40% \
  -format '%[fx:round(mean*w*h)]' info:-; }
for frame in 780 1020; do
  first=$(lane $frame) second=$(lane $((frame + SECOND)))
  [ "${first:-0}" -ge 200 ] || fail "frame $frame: the first song shows no pictograms ($first pixels)"
  [ "${second:-1}" -eq 0 ] || fail "frame $((frame + SECOND)): the second song shows pictograms ($second pixels)"
done

for f in $RESULTS $SELECTION; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$GOLDEN/afterthesong_$(printf %06d $f).png"
  else
    matches_reference "$png" "$GOLDEN/afterthesong_$(printf %06d $f).png" ||
      fail "frame $f differs from $GOLDEN/afterthesong_$(printf %06d $f).png"
  fi
done
echo "after the song: results, back to the song selection, pictograms off in the extras and saved once, the next song without pictograms$(two_runs && echo '; two runs alike')"
