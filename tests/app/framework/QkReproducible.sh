#!/bin/bash
# Reproducible runs of the real qk program:
#   replay    two headless replays of a scripted recording print the same
#             digest lines; the remote connects 30 frames after the recording
#             says and its A and PLUS presses are seen on their frames
#             (HOME would open the HOME menu, which holds the loop).
#   record    --record during a replay, ended by --frames, SIGINT, SIGTERM and
#             a CPU error, leaves a recording that reads back and replays to
#             the same digests.
#   unwritable  a recording that cannot be written (read-only directory,
#             /dev/full, a file-size limit reached mid-run) makes qk exit
#             non-zero and name the file.
#
# usage: QkReproducible.sh CASE QK BUNDLEPACK REMOTE_SCRIPT WORKDIR
set -u
CASE=$1 QK=$2 BUNDLEPACK=$3 REMOTE_SCRIPT=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/source/enginedata" "$WORK/data" "$WORK/save"
echo "packed for the reproducibility test" > "$WORK/source/enginedata/readme.txt"
pack_disc "$WORK/source" "$WORK/data"

# Recording frame F reaches the engine in frame F+1 (engine frames count from
# 1, one frame time each), so its engine time is (F+1)/60 s.
cat > "$WORK/session.txt" << 'EOF'
rate 200 60
frame 10: remote 0 connect; remote 0 battery 3
frame 50: remote 0 press A
frame 52: remote 0 release A
frame 60: remote 0 tap PLUS
frame 70: remote 0 accel 0.1 -1 0.2
frame 300: remote 0 battery 1
end 600
EOF
"$REMOTE_SCRIPT" "$WORK/session.txt" "$WORK/session.qkrr" > /dev/null || fail "qk_remote_script"
R=$WORK/session.qkrr
RUN=("$QK" --nologos --headless --data "$WORK/data" --save-dir "$WORK/save")

digests() { grep '^digest frame' "$1"; }

# Digest lines of a replay of $1 for $2 frames, into $3.
replay() {
  "${RUN[@]}" --frames "$2" --replay "$1" --digest-every 60 > "$3" 2> "$3.err" || fail "replay of $1 exited $?: $(cat "$3.err")"
}

# The first $3 digest lines of two outputs are the same (and there are $3).
same_digests() {
  local a b
  a=$(digests "$1" | head -n "$3")
  b=$(digests "$2" | head -n "$3")
  [ "$(echo "$a" | grep -c .)" -eq "$3" ] || fail "$1 has fewer than $3 digest lines:
$a"
  [ "$a" = "$b" ] || fail "digests differ between $1 and $2:
$a
---
$b"
}

frames_of() {
  "$REMOTE_SCRIPT" --dump "$1" | tail -n 1 | sed -n 's/^\([0-9]*\) frames read$/\1/p'
}

case "$CASE" in
replay)
  for i in 1 2; do
    "${RUN[@]}" --frames 600 --replay "$R" --digest-every 60 --verbose > "$WORK/run$i.txt" 2> "$WORK/run$i.err" ||
      fail "run $i exited $?: $(cat "$WORK/run$i.err")"
  done
  same_digests "$WORK/run1.txt" "$WORK/run2.txt" 10
  [ "$(digests "$WORK/run1.txt" | tail -n 1 | cut -d' ' -f3)" = 600 ] || fail "the last digest is not frame 600"
  # Connect in recording frame 10: engine frame 11, connected 30 frames later (41/60 s).
  grep -q '^Remote 0 connected at 0.683333 s$' "$WORK/run1.txt" || fail "remote 0 did not connect at frame 41:
$(grep '^Remote' "$WORK/run1.txt")"
  # A (engine button 0) in recording frame 50, PLUS (7) in 60.
  grep -q '^Remote 0 button 0 pressed at 0.850000 s$' "$WORK/run1.txt" || fail "A not seen on frame 51"
  grep -q '^Remote 0 button 7 pressed at 1.016667 s$' "$WORK/run1.txt" || fail "PLUS not seen on frame 61"
  [ "$(grep -c 'pressed at' "$WORK/run1.txt")" -eq 2 ] || fail "presses other than A and PLUS were seen"
  # The battery turned low in recording frame 300: one low-battery system message.
  [ "$(grep -c 'System message 507 raised' "$WORK/run1.err")" -eq 1 ] || fail "no single low-battery message"
  ;;
record)
  replay "$R" 600 "$WORK/reference.txt"
  # Ended by --frames: exactly the frames that ran.
  "${RUN[@]}" --frames 300 --replay "$R" --record "$WORK/frames.qkrr" > "$WORK/frames.txt" 2>&1 || fail "record run exited $?"
  [ "$(frames_of "$WORK/frames.qkrr")" = 300 ] || fail "recording of 300 frames holds $(frames_of "$WORK/frames.qkrr")"
  replay "$WORK/frames.qkrr" 300 "$WORK/frames.replay.txt"
  same_digests "$WORK/reference.txt" "$WORK/frames.replay.txt" 5
  # Ended by a signal: the run goes on until the signal; the recording holds
  # at least the frames whose digest was printed. INT and TERM press power;
  # ILL is a CPU error, whose report ends the process at once (status 128+4)
  # and cuts the recording after its last whole frame.
  for signal in INT TERM ILL; do
    out=$WORK/$signal.txt
    "${RUN[@]}" --replay "$R" --record "$WORK/$signal.qkrr" --digest-every 60 > "$out" 2> "$out.err" &
    pid=$!
    for _ in $(seq 600); do
      grep -q '^digest frame 180 ' "$out" && break
      sleep 0.1
    done
    grep -q '^digest frame 180 ' "$out" || { kill -KILL $pid; fail "SIG$signal run printed no digest for frame 180"; }
    kill -$signal $pid
    wait $pid
    rc=$?
    expected=0
    [ $signal = ILL ] && expected=132
    [ $rc -eq $expected ] || fail "SIG$signal run exited $rc: $(cat "$out.err")"
    if [ $signal = ILL ]; then
      grep -qF "remote recording cut after its last whole frame: $WORK/$signal.qkrr" "$out.err" ||
        fail "the CPU error report did not cut the recording: $(cat "$out.err")"
    fi
    frames=$(frames_of "$WORK/$signal.qkrr")
    [ -n "$frames" ] && [ "$frames" -ge 180 ] || fail "SIG$signal recording does not read back with 180 frames: $frames"
    replay "$WORK/$signal.qkrr" 180 "$WORK/$signal.replay.txt"
    same_digests "$WORK/reference.txt" "$WORK/$signal.replay.txt" 3
    same_digests "$WORK/reference.txt" "$out" 3
  done
  ;;
unwritable)
  readonly_dir=$WORK/readonly
  mkdir -p "$readonly_dir"
  chmod 555 "$readonly_dir"
  # Permissions do not hold back root: then a directory no one may create in.
  if touch "$readonly_dir/probe" 2> /dev/null; then
    readonly_dir=/sys
  fi
  for target in "$readonly_dir/out.qkrr" /dev/full; do
    "${RUN[@]}" --frames 30 --replay "$R" --record "$target" > "$WORK/out.txt" 2> "$WORK/err.txt"
    rc=$?
    [ $rc -ne 0 ] || fail "recording to $target exited 0"
    grep -qF "$target" "$WORK/err.txt" || fail "the message does not name $target: $(cat "$WORK/err.txt")"
  done
  # The disk fills mid-run (a 16 KiB file-size limit): the run goes on, the
  # way out reports the file and fails, and the whole frames written read back.
  (
    ulimit -f 16
    trap '' XFSZ
    exec "${RUN[@]}" --frames 600 --replay "$R" --record "$WORK/limited.qkrr" 2>&1
  ) > "$WORK/limited.txt"
  rc=$?
  [ $rc -ne 0 ] || fail "a recording cut short by a full disk exited 0"
  grep -q "cannot write $WORK/limited.qkrr" "$WORK/limited.txt" || fail "no write error named: $(cat "$WORK/limited.txt")"
  grep -q 'PowerCallback called.' "$WORK/limited.txt" || fail "the run did not go on to the power path"
  frames=$(frames_of "$WORK/limited.qkrr")
  [ -n "$frames" ] && [ "$frames" -gt 0 ] && [ "$frames" -lt 600 ] || fail "cut recording holds '$frames' frames"
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
echo "ok: $CASE"
