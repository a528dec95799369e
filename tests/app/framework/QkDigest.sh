#!/bin/bash
# The picture on screen in the digest of the real qk program, on the default
# data: two runs with the same remote, one pressing A once the strap is up
# (which starts its fade-out), print digest lines whose "video" stream is
# the same exactly as long as the frames they showed are the same, while the
# remote's own stream differs from the press on. Every stream name appears
# once per line.
#
# usage: QkDigest.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"

# The strap is fully in after 30 frames and a press counts a second later.
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nend 150\n' > "$WORK/still.txt"
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 100: remote 0 press A\nframe 102: remote 0 release A\nend 150\n' \
  > "$WORK/press.txt"
# The two runs side by side: each on its own save folder.
for run in still press; do
  "$REMOTE_SCRIPT" "$WORK/$run.txt" "$WORK/$run.qkrr" > /dev/null || fail "qk_remote_script $run"
  mkdir -p "$WORK/save_$run" "$WORK/frames_$run"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$run" --headless --frames 120 --replay "$WORK/$run.qkrr" \
    --digest-every 10 --screenshot-every 10 "$WORK/frames_$run" > "$WORK/$run.log" 2>&1 &
  eval "pid_$run=$!"
done
wait "$pid_still" || fail "qk exited on the still run (log: $WORK/still.log)"
wait "$pid_press" || fail "qk exited on the press run (log: $WORK/press.log)"

# The hash of one stream on the digest line of a frame.
stream() {
  grep "^digest frame $3 " "$WORK/$1.log" | grep -o " $2 [0-9a-f]*" | awk '{ print $2 }'
}
same_frames=1
for f in $(seq 10 10 120); do
  line=$(grep "^digest frame $f " "$WORK/still.log") || fail "no digest line for frame $f"
  names=$(echo "$line" | tr ' ' '\n' | awk 'NR > 5 && NR % 2 == 0')
  [ "$(echo "$names" | sort | uniq -d)" = "" ] || fail "a stream name appears twice: $line"
  echo "$names" | grep -qx video || fail "no picture stream: $line"
  png=$(printf 'frame_%06d.png' "$f")
  [ -f "$WORK/frames_still/$png" ] && [ -f "$WORK/frames_press/$png" ] || fail "no $png"
  cmp -s "$WORK/frames_still/$png" "$WORK/frames_press/$png" || same_frames=0
  a=$(stream still video "$f") b=$(stream press video "$f")
  [ -n "$a" ] && [ -n "$b" ] || fail "no video hash at frame $f"
  if [ "$same_frames" = 1 ]; then
    [ "$a" = "$b" ] || fail "frame $f: the pictures so far are the same but the video streams differ"
  else
    [ "$a" != "$b" ] || fail "frame $f: the pictures differ but the video streams do not"
    seen_difference=1
  fi
  [ "$a" != "$(stream still input "$f")" ] || fail "frame $f: the video stream is the input stream"
done
[ "${seen_difference:-0}" = 1 ] || fail "the press never changed the picture"
[ "$(stream still input 110)" != "$(stream press input 110)" ] || fail "the press is not in the input stream"
[ "$(stream still video 100)" = "$(stream press video 100)" ] || fail "the pictures differ before the press"
echo "picture digest: OK"
