#!/bin/bash
# The boot of the real qk program on the default data as scripts/run packs it
# (the main bundle and the seven bundles the boot mounts):
#   boot   - a replay leaves the strap with A, then presses A during the splash
#            logo and the microphone notice: the log shows the splash logo,
#            the notice, the maker's logo, the loading page and the title in
#            that order; the frames of each equal the reference pictures; the
#            mix holds the logo clip's chime; a run that presses nothing but
#            the strap's A shows the same pictures at the same
#            frame (no notice was shortened); two runs (where two_runs
#            holds: the release build) give the same digests, mix and frames.
#   nobundle - a disc without "bundle_3": the fatal disc message is drawn and
#            the title never comes; the run ends through the power path.
#
# usage: QkBoot.sh CASE QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
CASE=$1 QK=$2 BUNDLEPACK=$3 REMOTE_SCRIPT=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7
FRAMES=900

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"

# run NAME REPLAY: a headless run of the boot writing every 30th frame.
run() {
  mkdir -p "$WORK/$1.save" "$WORK/frames_$1"
  "$QK" --data "$WORK/data" --save-dir "$WORK/$1.save" --headless --frames "$FRAMES" --replay "$2" --verbose \
    --digest-every 60 --audio-out "$WORK/$1.wav" --screenshot-every 30 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1 ||
    fail "qk exited $? on the run $1 (log: $WORK/$1.log)"
}

case "$CASE" in
boot)
  pack_bundles "$DEFAULT_DATA" "$WORK/data"
  # A leaves the strap at frame 100; the boot's splash logo then runs from
  # about frame 130 and the notice from about frame 310.
  printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 100: remote 0 press A\nframe 102: remote 0 release A\nend %s\n' \
    "$FRAMES" > "$WORK/strap.txt"
  printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 100: remote 0 press A\nframe 102: remote 0 release A\nframe 200: remote 0 press A\nframe 202: remote 0 release A\nframe 400: remote 0 press A\nframe 402: remote 0 release A\nframe 600: remote 0 press A\nframe 602: remote 0 release A\nend %s\n' \
    "$FRAMES" > "$WORK/press.txt"
  for r in strap press; do
    "$REMOTE_SCRIPT" "$WORK/$r.txt" "$WORK/$r.qkrr" > /dev/null || fail "qk_remote_script $r"
  done
  # The runs side by side, each on its own save folder.
  run one "$WORK/press.qkrr" &
  pids=($!)
  if two_runs; then
    run two "$WORK/press.qkrr" &
    pids+=($!)
  fi
  run strap "$WORK/strap.qkrr" &
  pids+=($!)
  for p in "${pids[@]}"; do wait "$p" || exit 1; done
  L=$WORK/one.log

  # The boot's road, in order, then the title.
  order=$(grep -o 'flow: screen [A-Za-z_]* activated' "$L" | awk '{ print $3 }' | tr '\n' ' ')
  [ "$order" = "StaticLogo MicUse Woxlogo LoadingScreen Main_Start " ] ||
    fail "the boot went '$order' (log: $L)"
  grep -q 'modules: current module Start' "$L" || fail "the boot module did not run first (log: $L)"
  grep -q 'modules: current module MainMenu' "$L" || fail "the main menu did not follow the boot (log: $L)"
  grep -q "the boot stops" "$L" && fail "a bundle was refused (log: $L)"

  # No button shortened anything: the strap-only run shows the same pictures
  # at the same frames, from the splash logo to the title.
  for f in "$WORK"/frames_one/frame_*.png; do
    cmp -s "$f" "$WORK/frames_strap/$(basename "$f")" || fail "the presses changed $(basename "$f")"
  done

  # Two runs side by side: the same digests, mix and frames, byte for byte.
  if two_runs; then
    [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
    cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs give other mixes"
    same_frames "$WORK/frames_one" "$WORK/frames_two"
  fi

  # The reference pictures: the splash logo (180), the microphone notice
  # (360), the loading page (780) and the title's start page, the game's
  # name over its prompt, while the title's first save shows "Saving..."
  # (870).
  for f in 180 360 780 870; do
    png=$(printf 'frame_%06d.png' "$f")
    matches_reference "$WORK/frames_one/$png" "$GOLDEN/boot_$f.png" || fail "frame $f differs from $GOLDEN/boot_$f.png"
  done
  # The maker's logo (690): its line as in the reference picture, and the
  # clip's gold ring on the surface in the middle.
  png=$WORK/frames_one/frame_000690.png
  matches_reference "$png" "$GOLDEN/boot_690.png" 640x100+0+340 ||
    fail "the maker's line differs from $GOLDEN/boot_690.png"
  gold=$(convert-im6.q16 "$png" -crop 330x175+155+110 +repage -fx 'r>0.35 && g>0.25 && b<0.2 ? 1 : 0'     -format '%[fx:mean*w*h]' info:)
  awk -v n="$gold" 'BEGIN { exit !(n > 500) }' || fail "no gold ring on the logo's surface ($gold pixels)"

  # The mix: silence under the notices, the clip's chime (523 Hz) while the
  # logo shows (10.6 to 11.6 s), then the title's music (660 Hz).
  python3 - "$WORK/one.wav" <<'PY' || fail "the mix does not hold the logo's chime (mix: $WORK/one.wav)"
import math, struct, sys, wave
w = wave.open(sys.argv[1])
rate, channels = w.getframerate(), w.getnchannels()
data = struct.unpack("<%dh" % (w.getnframes() * channels), w.readframes(w.getnframes()))
left = data[::channels]
def window(start, length):
    return left[int(start * rate):int((start + length) * rate)]
def rms(xs):
    return math.sqrt(sum(x * x for x in xs) / len(xs)) / 32768.0
def power(xs, f):
    k = 2 * math.cos(2 * math.pi * f / rate)
    s1 = s2 = 0.0
    for x in xs:
        s1, s2 = x + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2
notice, chime, title = window(5.0, 4.0), window(10.7, 0.8), window(14.0, 0.8)
if rms(notice) != 0.0:
    sys.exit("sound under the notices")
if rms(chime) < 0.005:
    sys.exit("no sound while the logo shows")
if not power(chime, 523) > 10 * max(power(chime, 660), power(chime, 440)):
    sys.exit("the logo's sound is not the 523 Hz chime")
if not power(title, 660) > 10 * power(title, 523):
    sys.exit("the title's music does not follow")
PY
  ;;
nobundle)
  pack_bundles "$DEFAULT_DATA" "$WORK/data" bundle_3
  printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 100: remote 0 press A\nframe 102: remote 0 release A\nend %s\n' \
    "$FRAMES" > "$WORK/strap.txt"
  "$REMOTE_SCRIPT" "$WORK/strap.txt" "$WORK/strap.qkrr" > /dev/null || fail "qk_remote_script"
  FRAMES=600
  run nobundle "$WORK/strap.qkrr"
  L=$WORK/nobundle.log
  grep -q "no data bundle 'bundle_3'; the boot stops" "$L" || fail "the missing bundle was not reported (log: $L)"
  grep -q 'Leaving the program' "$L" || fail "not left through the power path (log: $L)"
  ls "$WORK/frames_nobundle" | grep -q '^disc_' || fail "no frame of the disc message"
  grep -q 'flow: screen Woxlogo activated\|flow: screen Main_Start activated' "$L" &&
    fail "the boot went on without its bundle (log: $L)"
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
echo "boot $CASE: OK"
