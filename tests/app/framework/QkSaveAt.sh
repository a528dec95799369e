#!/bin/bash
# The game's save written by the real qk program on the project's default
# data when --save-at asks for it: savedump lists its records with a valid
# check value and the next start loads it (result 0). A save whose commit is
# cut (--nand-fault commit@F), or a program killed while its slow write runs,
# leaves the earlier save byte for byte, and the next start loads that one.
#
# usage: QkSaveAt.sh CASE QK BUNDLEPACK SAVEDUMP DEFAULT_DATA WORKDIR
#   CASE: saved | commit | killed | late | refused
set -u
CASE=$1 QK=$2 BUNDLEPACK=$3 SAVEDUMP=$4 DEFAULT_DATA=$5 WORK=$6

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"

# run NAME ARGS...: a headless run of 60 frames on the shared save directory
# (killed if it hangs instead of leaving).
run() {
  local name=$1
  shift
  timeout -s KILL $((300 * ${QK_TEST_TIMEOUT_SCALE:-1})) "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 60 "$@" > "$WORK/$name.log" 2>&1 ||
    fail "$name: qk exited $? (log: $WORK/$name.log)"
}

save_file() { find "$WORK/save" -type f -name QKSave_0.sav | head -n 1; }
loaded_with() { grep -q "save: loaded with result $2" "$WORK/$1.log" || fail "$1: the save did not load with result $2 (log: $WORK/$1.log)"; }
saved_with() { grep -q "save asked at frame 20: result $2" "$WORK/$1.log" || fail "$1: the save at frame 20 did not answer $2"; }

# Two starts that save: the first finds no save, the second loads the first's.
run first --save-at 20
loaded_with first 4
saved_with first 0
run second --save-at 20
loaded_with second 0
saved_with second 0
"$SAVEDUMP" "$(save_file)" > "$WORK/dump.txt" || fail "savedump refused the save: $(cat "$WORK/dump.txt")"
grep -q "QK_PlayerJourney length 70 version 2" "$WORK/dump.txt" || fail "no journey record: $(cat "$WORK/dump.txt")"
grep -q "QK_HighScoreManager length 8 version 1" "$WORK/dump.txt" || fail "no high-score record: $(cat "$WORK/dump.txt")"
# The game manager's record: its four slot cards' statistics, no user card,
# the options and the title-screen flag.
grep -q "QK_GameManager length 384 version 15" "$WORK/dump.txt" || fail "no game record: $(cat "$WORK/dump.txt")"
# The dance floor module's record.
grep -q "QK_GameModule_Gameplay_GVX length 60 " "$WORK/dump.txt" || fail "no 60-byte floor record: $(cat "$WORK/dump.txt")"
grep -q "save: game record of version 15, 4 cards, 0 user cards" "$WORK/second.log" ||
  fail "second: the game record was not read back (log: $WORK/second.log)"
grep -q "^crc 0x[0-9A-F]* valid" "$WORK/dump.txt" || fail "check value not valid: $(cat "$WORK/dump.txt")"
before=$(md5sum < "$(save_file)")

case "$CASE" in
saved)
  run third
  loaded_with third 0
  ;;
commit)
  # Over before the title's first showing (after the cursors are ready, near
  # frame 47), whose own save would otherwise write the file once the cut one
  # has failed.
  run cut --frames 40 --save-at 20 --nand-fault commit@20
  saved_with cut 0
  ! grep -q "title: first showing" "$WORK/cut.log" || fail "cut: the title's own save ran too (log: $WORK/cut.log)"
  [ "$(md5sum < "$(save_file)")" = "$before" ] || fail "a save cut at its commit changed the save file"
  run after
  loaded_with after 0
  ;;
killed)
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 1000000 --save-at 20 --nand-fault slow@20 \
    > "$WORK/killed.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    grep -q "save asked at frame 20" "$WORK/killed.log" && break
    sleep 0.1
  done
  saved_with killed 0
  # The write sleeps for 3 s once the adapter starts it, ten frames later.
  sleep 1
  kill -KILL "$pid" 2> /dev/null || fail "qk ended before it could be killed during its write"
  wait "$pid" 2> /dev/null
  [ "$(md5sum < "$(save_file)")" = "$before" ] || fail "a write killed half-way changed the save file"
  run after
  loaded_with after 0
  "$SAVEDUMP" "$(save_file)" > /dev/null || fail "savedump refused the save left by the killed run"
  ;;
late)
  # Asked for near the end of the run, the save is still being written when
  # the frames run out: it finishes first (a slow write too), then qk leaves.
  # The title's own first save (from about frame 47) is over by frame 118.
  run late --frames 120 --save-at 118 --nand-fault slow@118
  grep -q "save asked at frame 118: result 0" "$WORK/late.log" || fail "late: the save at frame 118 was not started"
  grep -q "Frame budget reached while a save is written: finishing it first" "$WORK/late.log" ||
    fail "late: the save did not outlast the frame budget (log: $WORK/late.log)"
  run after
  loaded_with after 0
  "$SAVEDUMP" "$(save_file)" > /dev/null || fail "savedump refused the save finished after the budget"
  ;;
refused)
  for bad in "commit" "commit@0" "torn@20" "after-x@20" "slow@-1"; do
    "$QK" --nologos --headless --frames 10 --nand-fault "$bad" > "$WORK/out.txt" 2>&1
    status=$?
    [ "$status" -eq 2 ] || fail "--nand-fault $bad exited $status, not 2"
    grep -q "nand-fault" "$WORK/out.txt" || fail "--nand-fault $bad: the error does not name the option"
  done
  "$QK" --nologos --headless --frames 10 --save-at 0 > "$WORK/out.txt" 2>&1
  [ $? -eq 2 ] || fail "--save-at 0 was taken"
  "$QK" --help | grep -q -- "--nand-fault KIND@F" || fail "--help does not list --nand-fault"
  "$QK" --help | grep -q -- "--save-at F" || fail "--help does not list --save-at"
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
echo "save at a frame, $CASE: OK"
