#!/bin/bash
# The game statistics and the mojo wallet on the project's default data, run
# by the real qk program: the game manager creates both and registers them in
# the save; two starts that save show, in savedump's listing, the boot count
# going from 1 to 2 (each load counts one boot), an empty record of 692 bytes
# of version 4 and a 12-byte wallet; --verbose logs the statistics' load and
# the progression the catalogue offers, and the digest lines carry the
# statistics.
#
# usage: QkStatistics.sh QK BUNDLEPACK SAVEDUMP DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 SAVEDUMP=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"

run() {
  local name=$1
  shift
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --verbose --frames 60 --save-at 20 --digest-every 20 "$@" \
    > "$WORK/$name.log" 2>&1 || fail "$name: qk exited $? (log: $WORK/$name.log)"
  grep -q "save asked at frame 20: result 0" "$WORK/$name.log" || fail "$name: the save at frame 20 failed"
  grep "^digest frame 20 " "$WORK/$name.log" | grep -q " stats [0-9a-f]\{16\} " || fail "$name: no statistics on the digest line"
  local save
  save=$(find "$WORK/save" -type f -name QKSave_0.sav | head -n 1)
  [ -n "$save" ] || fail "$name: no save written"
  "$SAVEDUMP" "$save" > "$WORK/$name.dump" || fail "$name: savedump refused the save: $(cat "$WORK/$name.dump")"
  grep -q "QK_GameStatsManager length 692 version 4" "$WORK/$name.dump" || fail "$name: no statistics record: $(cat "$WORK/$name.dump")"
  grep -q "QK_MojoManager length 12 version 1" "$WORK/$name.dump" || fail "$name: no mojo record: $(cat "$WORK/$name.dump")"
  grep -q "^  wallet 0$" "$WORK/$name.dump" || fail "$name: the wallet is not listed empty: $(cat "$WORK/$name.dump")"
}

boots() { sed -n 's/^  boots \([0-9]*\) dlc .*/\1/p' "$WORK/$1.dump"; }

# The progression the default data offers, by hand from its sources: the
# first song's classic and the album's classic are open from the start; the
# album's fitness mode, side A's classic, battle and locked fitness mode and
# side B's hidden battle are to unlock (three of them open); side B's fitness mode is
# excluded by the catalogue; ten of the twenty-four avatars are unlocked.
progression="statistics: progression of 0 stars, 0 songs played, 4 of 6 maps unlocked (9 maps), 10 of 24 avatars unlocked"

# The first start finds no save: nothing counts a boot before the first save.
run first
grep -q "save: loaded with result 4" "$WORK/first.log" || fail "first: a save was found (log: $WORK/first.log)"
[ "$(boots first)" = "0" ] || fail "first: boots listed: $(boots first)"
grep -q "$progression" "$WORK/first.log" || fail "first: progression: $(grep 'statistics: progression' "$WORK/first.log")"
# Each start that loads the save counts one boot, kept by the next save.
run second
grep -q "statistics: record of version 4 loaded, boot 1, 0 songs played" "$WORK/second.log" ||
  fail "second: the statistics did not load (log: $WORK/second.log)"
grep -q "mojo: wallet of 0 loaded" "$WORK/second.log" || fail "second: the wallet did not load"
[ "$(boots second)" = "1" ] || fail "second: boots listed: $(boots second)"
run third
grep -q "statistics: record of version 4 loaded, boot 2, 0 songs played" "$WORK/third.log" ||
  fail "third: the statistics did not load (log: $WORK/third.log)"
[ "$(boots third)" = "2" ] || fail "third: boots listed: $(boots third)"
grep -q "^  player 0 songs 0 score 0.0000$" "$WORK/third.dump" || fail "third: player slots not listed"
grep -q "^  mode battle games 0 seconds 0$" "$WORK/third.dump" || fail "third: modes not listed"
echo "statistics and wallet on the default data: OK"
