#!/bin/bash
# The move capture of the real qk program on the project's default data: the
# gesture adapter has its four capture slots, one per remote channel, once
# start-up is through, and gives them back when the power button ends the run.
#
# usage: QkGesture.sh QK BUNDLEPACK DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 WORK=$4

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data" "$WORK/save"
pack_disc "$DEFAULT_DATA" "$WORK/data"

"$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --verbose --frames 20 \
  > "$WORK/qk.log" 2>&1 || fail "qk exited $? (log: $WORK/qk.log)"

# Line numbers of the first line matching a pattern, or fail.
line_of() {
  local n
  n=$(grep -n -m1 -- "$1" "$WORK/qk.log" | cut -d: -f1)
  [ -n "$n" ] || fail "no line '$1' (log: $WORK/qk.log)"
  echo "$n"
}
slots=$(line_of 'GestureAdapter_Kinetra: 4 capture slots$')
started=$(line_of 'step optionalAdapters::init')
first_pass=$(line_of 'step BootLoader::update')
power=$(line_of 'PowerCallback called.')
back=$(line_of 'GestureAdapter_Kinetra: 4 capture slots given back (0 were capturing)')
[ "$slots" -gt "$started" ] && [ "$slots" -lt "$first_pass" ] ||
  fail "the capture slots are not made at the end of start-up (line $slots)"
[ "$back" -gt "$power" ] || fail "the capture slots were given back before the power press (line $back)"
[ "$(grep -c 'capture slots given back' "$WORK/qk.log")" -eq 1 ] || fail "the capture slots were given back twice"
echo "capture slots: OK"
