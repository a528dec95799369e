#!/bin/bash
# The title's first showing of a power-on in the real qk program on the
# default data (qk --nologos --save-dir S --replay R --verbose
# --digest-every 60), the console holding saves of the first and third
# earlier editions (their title directories on the NAND under S/nand):
#   - the title names them in its popup, "2 - 4", once, and the first save
#     it writes keeps that the popup was shown: the next power-on with that
#     save shows no popup;
#   - the public sequence typed on remote 0's D-pad (up, up, down, down,
#     left, right, left, right) turns the public cheat on; the same presses
#     with a wrong one among them do not;
#   - the digest carries a flow stream that moves when the title comes up,
#     and two runs (where two_runs holds: the release build) give the same
#     digest lines.
#
# usage: QkTitleStartup.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 WORK=$5
FRAMES=560

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"

# A leaves the strap (the title is up by about frame 140); the buttons are
# typed twice, from frames 300 and 420, the second time for a loaded machine.
script() { # NAME BUTTONS...
  local name=$1 start frame b
  shift
  {
    echo 'rate 200 60'
    echo 'frame 0: remote 0 connect; remote 0 battery 4'
    echo 'frame 100: remote 0 press A'
    echo 'frame 102: remote 0 release A'
    for start in 300 420; do
      frame=$start
      for b in "$@"; do
        echo "frame $frame: remote 0 tap $b"
        frame=$((frame + 12))
      done
    done
    echo "end $FRAMES"
  } > "$WORK/$name.txt"
  "$REMOTE_SCRIPT" "$WORK/$name.txt" "$WORK/$name.qkrr" > /dev/null || fail "qk_remote_script $name"
}
script cheat UP UP DOWN DOWN LEFT RIGHT LEFT RIGHT
script wrong UP UP DOWN DOWN LEFT 1 RIGHT LEFT RIGHT

# Saves of the codes QK1E and QK3E: two of the editions' game codes.
console() { # SAVE_DIR
  rm -rf "$1"
  mkdir -p "$1/nand/title/00010000/514b3145" "$1/nand/title/00010000/514b3345"
}
run() { # NAME REPLAY SAVE_DIR
  "$QK" --nologos --data "$WORK/data" --save-dir "$3" --headless --frames $FRAMES --replay "$WORK/$2.qkrr" \
    --verbose --digest-every 60 > "$WORK/$1.log" 2>&1 || fail "qk exited on '$1' (log: $WORK/$1.log)"
}
console "$WORK/save_one"
console "$WORK/save_wrong"
run one cheat "$WORK/save_one" & pid_one=$!
names=(one wrong)
if two_runs; then
  console "$WORK/save_two"
  run two cheat "$WORK/save_two" & pid_two=$!
  names+=(two)
fi
run wrong wrong "$WORK/save_wrong" & pid_wrong=$!
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || exit 1
done

popup="title: saves of earlier editions found: 2 - 4"
[ "$(grep -cF "$popup" "$WORK/one.log")" = 1 ] ||
  fail "the popup did not name '2 - 4' once: $(grep -i 'earlier\|title:' "$WORK/one.log" | head -5)"
grep -qF "title: the public cheat is on" "$WORK/one.log" ||
  fail "the typed sequence did not turn the public cheat on: $(grep 'title:' "$WORK/one.log" | head -5)"
! grep -qF "title: the public cheat is on" "$WORK/wrong.log" || fail "a sequence with a wrong press turned the cheat on"
[ -n "$(find "$WORK/save_one" -type f -name 'QKSave_0.sav')" ] || fail "the title's first showing wrote no save"

# The next power-on reads that save: the popup was shown already.
run again cheat "$WORK/save_one"
grep -q "^save: loaded with result 0" "$WORK/again.log" || fail "the title's save was not loaded: $(grep '^save:' "$WORK/again.log")"
! grep -qF "earlier editions found" "$WORK/again.log" || fail "the popup came again after the save kept it shown"

stream() { grep "^digest frame $2 " "$WORK/$1.log" | grep -o " flow [0-9a-f]\{16\}" | awk '{ print $2 }'; }
[ -n "$(stream one 60)" ] || fail "no flow stream on the digest line"
[ "$(stream one 60)" != "$(stream one 540)" ] || fail "the flow stream stands still while the title comes up"
if two_runs; then
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs digest differently"
fi
echo "ok"
