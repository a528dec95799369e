#!/bin/bash
# The real qk program's video output:
#   help        --help lists --screenshot-every N DIR
#   screenshots a headless run writes frame files every N-th pass, named
#               frame_000010.png and so on; two runs (where two_runs holds:
#               the release build) write the same files, byte for byte
#   refused     --screenshot-every 0, a missing DIR or a missing/unwritable
#               directory: one clear line and a non-zero exit
#   window      without --headless, on SDL's offscreen driver, a few frames
#               run and qk exits 0
#   drawn       on the default data, as the run script starts it: 60 frames
#               presented through the graphics back end, every 10th shown
#               picture written (frame_000010.png to frame_000060.png, the
#               frame buffer's 640 x 456), the same files on two runs
#               (where two_runs holds); then
#               60 frames in a window on SDL's offscreen driver
#
# usage: QkVideo.sh CASE QK BUNDLEPACK WORKDIR [DEFAULT_DATA]
set -u
CASE=$1 QK=$2 BUNDLEPACK=$3 WORK=$4 DEFAULT_DATA=${5:-}

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/source/enginedata" "$WORK/data" "$WORK/save"
echo "packed for the video test" > "$WORK/source/enginedata/readme.txt"
pack_disc "$WORK/source" "$WORK/data"
# Console settings present, so that the only line a refused run prints is its error.
echo "tv_format = ntsc" > "$WORK/save/sysconf.txt"
RUN=("$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save")

case "$CASE" in
help)
  "$QK" --help | grep -q -- '--screenshot-every N DIR' || fail "--help does not list --screenshot-every N DIR"
  ;;
screenshots)
  runs=(a)
  two_runs && runs+=(b)
  for run in "${runs[@]}"; do
    mkdir -p "$WORK/$run"
    "${RUN[@]}" --headless --frames 30 --screenshot-every 10 "$WORK/$run" > "$WORK/$run.out" 2>&1 ||
      fail "run $run exited $?: $(cat "$WORK/$run.out")"
  done
  [ "$(ls "$WORK/a")" = "$(printf 'frame_000010.png\nframe_000020.png\nframe_000030.png')" ] ||
    fail "unexpected frame files: $(ls "$WORK/a")"
  for f in "$WORK"/a/*.png; do
    if two_runs; then
      cmp -s "$f" "$WORK/b/$(basename "$f")" || fail "$(basename "$f") differs between two runs"
    fi
    [ "$(convert-im6.q16 "$f" -format '%w %h' info:)" = "640 456" ] || fail "$f is not a 640 x 456 picture"
  done
  ;;
refused)
  mkdir -p "$WORK/ro" && chmod 0500 "$WORK/ro"
  touch "$WORK/file"
  check() {
    local expect=$1
    shift
    "${RUN[@]}" --headless --frames 2 "$@" > "$WORK/refused.out" 2>&1
    local status=$?
    [ $status -ne 0 ] || fail "qk $* exited 0"
    grep -q -- "$expect" "$WORK/refused.out" || fail "qk $*: expected '$expect', got: $(cat "$WORK/refused.out")"
    [ "$(grep -c . "$WORK/refused.out")" -eq 1 ] || fail "qk $*: more than one line: $(cat "$WORK/refused.out")"
  }
  check "whole number from 1" --screenshot-every 0 "$WORK"
  check "needs a directory" --screenshot-every 5
  check "no such directory" --screenshot-every 5 "$WORK/missing"
  check "no such directory" --screenshot-every 5 "$WORK/file"
  if [ "$(id -u)" -ne 0 ]; then
    check "cannot write" --screenshot-every 5 "$WORK/ro"
  fi
  ;;
window)
  SDL_VIDEODRIVER=offscreen "${RUN[@]}" --frames 5 > "$WORK/window.out" 2>&1 || fail "windowed run exited $?: $(cat "$WORK/window.out")"
  grep -q "no display" "$WORK/window.out" && fail "the offscreen driver was not used: $(cat "$WORK/window.out")"
  # Without any display qk says so in one line and runs headless.
  SDL_VIDEODRIVER=none-such DISPLAY= WAYLAND_DISPLAY= "${RUN[@]}" --frames 5 > "$WORK/nodisplay.out" 2>&1 ||
    fail "run without a display exited $?: $(cat "$WORK/nodisplay.out")"
  [ "$(grep -c 'no display' "$WORK/nodisplay.out")" -eq 1 ] || fail "no one-line notice: $(cat "$WORK/nodisplay.out")"
  ;;
drawn)
  [ -n "$DEFAULT_DATA" ] || fail "the drawn case needs the default data root"
  # Packed and identified like the run script's data root, with its console settings.
  mkdir -p "$WORK/default" "$WORK/default_save"
  "$BUNDLEPACK" pack "$DEFAULT_DATA" "$WORK/default/bundle_WII.ipk" > /dev/null || fail "packing the default data"
  "$BUNDLEPACK" fat "$WORK/default/secure_fat.gf" "$WORK/default/bundle_WII.ipk" > /dev/null || fail "bundlepack fat"
  printf 'SQKPQK\n' > "$WORK/default/disc_id.txt"
  printf 'aspect_ratio = 4:3\nprogressive_scan = off\npal60 = off\nregion = europe\nlanguage = english\n' \
    > "$WORK/default_save/sysconf.txt"
  DEFAULT_RUN=("$QK" --nologos --data "$WORK/default" --save-dir "$WORK/default_save")
  runs=(a)
  two_runs && runs+=(b)
  for run in "${runs[@]}"; do
    mkdir -p "$WORK/$run"
    "${DEFAULT_RUN[@]}" --headless --frames 60 --screenshot-every 10 "$WORK/$run" > "$WORK/$run.out" 2>&1 ||
      fail "run $run exited $?: $(tail -5 "$WORK/$run.out")"
  done
  expected=$(for n in 10 20 30 40 50 60; do printf 'frame_0000%d.png\n' $n; done)
  [ "$(ls "$WORK/a")" = "$expected" ] || fail "unexpected frame files: $(ls "$WORK/a")"
  for f in "$WORK"/a/*.png; do
    if two_runs; then
      cmp -s "$f" "$WORK/b/$(basename "$f")" || fail "$(basename "$f") differs between two runs"
    fi
    [ "$(convert-im6.q16 "$f" -format '%m %w %h' info:)" = "PNG 640 456" ] || fail "$f is not a 640 x 456 PNG"
  done
  mkdir -p "$WORK/window"
  SDL_VIDEODRIVER=offscreen "${DEFAULT_RUN[@]}" --frames 60 --screenshot-every 60 "$WORK/window" > "$WORK/window.out" 2>&1 ||
    fail "windowed run exited $?: $(tail -5 "$WORK/window.out")"
  grep -q "no display" "$WORK/window.out" && fail "the offscreen driver was not used: $(cat "$WORK/window.out")"
  [ -f "$WORK/window/frame_000060.png" ] || fail "the windowed run did not reach frame 60"
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
echo "ok: $CASE"
