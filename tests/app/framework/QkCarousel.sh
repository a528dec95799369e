#!/bin/bash
# The song selection's carousel in the real qk program, on the default data
# with the carousel's covers added to the game configuration
# (tools/defaultdata/covers/carousel_covers.txt, cooked by datacook): the
# remote leaves the title for the song selection, then the D-pad turns the
# ring (RIGHT, RIGHT: a group to the disc's songs; RIGHT x 3: on to the shop
# group; LEFT x 3: back onto "Step One") and validate (2) chooses the song,
# which the pre-lobby then shows.
#   - the log goes: the song selection, the D-pad focus on each cover in
#     turn, "Step One" chosen in the classic mode, the pre-lobby;
#   - frames 420 (the home group: the recommended song lit between the two
#     home covers), 480 (the disc's songs after a scroll, "Step One" lit),
#     580 (the shop group, its first cover lit) and 700 (back on "Step One")
#     equal the reference pictures pixel for pixel;
#   - two runs give the same digests and frames.
#
# usage: QkCarousel.sh QK BUNDLEPACK REMOTE_SCRIPT DATACOOK DEFAULT_DATA GAMECONFIG COVERS GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 DEFAULT_DATA=$5 GAMECONFIG=$6 COVERS=$7 GOLDEN=$8 WORK=$9
KEEP=${10:-}
FRAMES=800

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK"
cp -r "$DEFAULT_DATA" "$WORK/dd" || fail "cannot copy the default data"
cat "$GAMECONFIG" "$COVERS" > "$WORK/gameconfig.tpl.txt"
"$DATACOOK" template --lip "$WORK/gameconfig.tpl.txt" \
  "$WORK/dd/cache/qan_cooked/wii/enginedata/config/gameconfig.tpl.ckd" > /dev/null || fail "datacook gameconfig"
disc_as_run "$WORK/dd" "$WORK/disc"

# A leaves the strap, 2 leaves the title; the song selection takes the
# D-pad from about frame 360.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap %s\n' 430 RIGHT 460 RIGHT 520 RIGHT 540 RIGHT 560 RIGHT 620 LEFT 640 LEFT 660 LEFT 740 2
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
run two & pid_two=$!
for name in one two; do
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
       "song selection: song \"StepOne\" chosen in the classic mode"
       "flow: screen Main_PreLobby activated")
missing=$(in_order "$WORK/one.log" "${steps[@]}") ||
  fail "the log misses '$missing' in its place (log: $WORK/one.log)"

digests() { grep '^digest' "$1"; }
[ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
same_frames "$WORK/frames_one" "$WORK/frames_two"

for f in 420 480 580 700; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$GOLDEN/carousel_$(printf %06d $f).png"
  else
    matches_reference "$png" "$GOLDEN/carousel_$(printf %06d $f).png" ||
      fail "frame $f differs from $GOLDEN/carousel_$(printf %06d $f).png"
  fi
done
echo "carousel: turned by the D-pad, Step One chosen; two runs alike"
