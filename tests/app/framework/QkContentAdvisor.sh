#!/bin/bash
# The content advisor on the project's default data, run by the real qk
# program: once the catalogue and the save are in, the game manager builds
# the first suggestions for the one player the game connects. The default
# data has no welcome song, so the first start pushes the online dance-floor
# button (the single-player first-time chain) and then less-played songs;
# --verbose logs each suggestion, the digest lines carry the `advisor`
# stream, and the save holds the 20-byte record of version 2 that savedump
# lists. Two first starts (where two_runs holds: the release build) push the
# same suggestions in the same order. The second start loads the record: the
# single-player chain does not run again and the flags stay as saved.
#
# usage: QkContentAdvisor.sh QK BUNDLEPACK SAVEDUMP DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 SAVEDUMP=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"

run() {
  local name=$1
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --verbose --frames 120 --save-at 100 --digest-every 40 \
    > "$WORK/$name.log" 2>&1 || fail "$name: qk exited $? (log: $WORK/$name.log)"
  grep -q "save asked at frame 100: result 0" "$WORK/$name.log" || fail "$name: the save at frame 100 failed"
  grep "^digest frame 40 " "$WORK/$name.log" | grep -q " advisor [0-9a-f]\{16\}" ||
    fail "$name: no advisor stream on the digest line"
  local save
  save=$(find "$WORK/save" -type f -name QKSave_0.sav | head -n 1)
  [ -n "$save" ] || fail "$name: no save written"
  "$SAVEDUMP" "$save" > "$WORK/$name.dump" || fail "$name: savedump refused the save: $(cat "$WORK/$name.dump")"
  grep -q "QK_ContentAdvisor length 20 version 2" "$WORK/$name.dump" ||
    fail "$name: no content advisor record: $(cat "$WORK/$name.dump")"
  grep -q "^  first time single 1 duo 0 multi 0 welcome 0$" "$WORK/$name.dump" ||
    fail "$name: flags not listed as expected: $(grep -A1 QK_ContentAdvisor "$WORK/$name.dump")"
}

pushes() { grep -o "content advisor: pushed .*" "$WORK/$1.log"; }

run first
grep -q "save: loaded with result 4" "$WORK/first.log" || fail "first: a save was found (log: $WORK/first.log)"
pushes first > "$WORK/first.pushed"
[ "$(wc -l < "$WORK/first.pushed")" = "3" ] || fail "first: not three suggestions: $(cat "$WORK/first.pushed")"
head -n 1 "$WORK/first.pushed" | grep -q "pushed button GVX (chain FTUESingle)" ||
  fail "first: the first suggestion is not the dance-floor button: $(cat "$WORK/first.pushed")"
tail -n 2 "$WORK/first.pushed" | grep -v -q "pushed song \"[A-Za-z]*\" in [A-Za-z]* (chain ClusterInactive)" &&
  fail "first: the later suggestions are not songs of the inactive-cluster chain: $(cat "$WORK/first.pushed")"
grep -q "content advisor: 3 suggestions for 1 players (0 kept, 3 passes); welcome 0, first time 1 0 0" "$WORK/first.log" ||
  fail "first: no rebuild summary: $(grep 'content advisor' "$WORK/first.log")"

# The same start again, from no save: the same suggestions in the same order.
if two_runs; then
  rm -rf "$WORK/save"
  run again
  pushes again > "$WORK/again.pushed"
  cmp -s "$WORK/first.pushed" "$WORK/again.pushed" ||
    fail "two first starts pushed differently: $(diff "$WORK/first.pushed" "$WORK/again.pushed")"
  [ "$(grep '^digest frame 40 ' "$WORK/first.log" | grep -o ' advisor [0-9a-f]*')" = \
    "$(grep '^digest frame 40 ' "$WORK/again.log" | grep -o ' advisor [0-9a-f]*')" ] ||
    fail "two first starts have different advisor digests"
fi

# The next start loads the flags: no first-time chain, three songs.
run second
grep -q "content advisor: record of version 2 loaded; welcome 0, first time 1 0 0" "$WORK/second.log" ||
  fail "second: the record did not load (log: $WORK/second.log)"
pushes second > "$WORK/second.pushed"
grep -q "button" "$WORK/second.pushed" && fail "second: the single-player chain ran again: $(cat "$WORK/second.pushed")"
[ "$(grep -c 'pushed song' "$WORK/second.pushed")" = "3" ] || fail "second: not three songs: $(cat "$WORK/second.pushed")"
echo "content advisor on the default data: OK"
