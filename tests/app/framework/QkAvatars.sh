#!/bin/bash
# The avatar database on the project's default data, run by the real qk
# program: within its first second the database has loaded the scene the game
# configuration names and logs its twenty-four avatars with their statuses
# (the fourth locked, then the edition's stand-in 25, the six a new player's
# card is given at random: 8, 21, 22, 45, 48, 68, and the thirteen locked
# ones, 30 to 42); --save-at writes its record, which savedump lists in
# ascending id order with the same statuses, and the next start keeps them.
#
# usage: QkAvatars.sh QK BUNDLEPACK SAVEDUMP DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 SAVEDUMP=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"

# run NAME ARGS...: a verbose headless run of 60 frames (one second).
run() {
  local name=$1
  shift
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --verbose --frames 60 "$@" > "$WORK/$name.log" 2>&1 ||
    fail "$name: qk exited $? (log: $WORK/$name.log)"
}

# The avatars a log lists, "EDITION:ID STATUS" a line, in the log's order.
logged() { sed -n 's/^.*avatar database: avatar \([0-9a-fA-F]*:[0-9a-fA-F]*\) status \([0-9]*\)$/\1 \2/p' "$WORK/$1.log" | tr 'a-f' 'A-F'; }

expected="00000005:00000001 3
00000005:00000002 3
00000005:00000003 3
00000005:00000004 1
00000005:00000008 3
00000005:00000015 3
00000005:00000016 3
00000005:00000019 3
00000005:0000001E 1
00000005:0000001F 1
00000005:00000020 1
00000005:00000021 1
00000005:00000022 1
00000005:00000023 1
00000005:00000024 1
00000005:00000025 1
00000005:00000026 1
00000005:00000027 1
00000005:00000028 1
00000005:00000029 1
00000005:0000002A 1
00000005:0000002D 3
00000005:00000030 3
00000005:00000044 3"

run first --save-at 20
grep -q 'avatar database: loading "world/avatars/avatars.isc" for edition 5' "$WORK/first.log" ||
  fail "first: the configured avatar scene was not loaded (log: $WORK/first.log)"
grep -q "avatar database: ready with 24 avatars" "$WORK/first.log" || fail "first: the database was not ready with 24 avatars"
[ "$(logged first | sort)" = "$expected" ] || fail "first: avatars logged: $(logged first)"
grep -q "save asked at frame 20: result 0" "$WORK/first.log" || fail "first: the save at frame 20 failed"

save=$(find "$WORK/save" -type f -name QKSave_0.sav | head -n 1)
[ -n "$save" ] || fail "no save written"
"$SAVEDUMP" "$save" > "$WORK/dump.txt" || fail "savedump refused the save: $(cat "$WORK/dump.txt")"
# 8 bytes of version and count, 12 per avatar.
grep -q "QK_AvatarDatabase length 296 version 1" "$WORK/dump.txt" || fail "no avatar record: $(cat "$WORK/dump.txt")"
dumped=$(sed -n 's/^  avatar \([0-9A-F]*:[0-9A-F]*\) status \([0-9]*\)$/\1 \2/p' "$WORK/dump.txt")
# The record's own order, not sorted here: it must already be ascending.
[ "$dumped" = "$expected" ] || fail "record lists, in its order: $dumped"

# The next start reads the record back and keeps the statuses.
run second
grep -q "save: loaded with result 0" "$WORK/second.log" || fail "second: the save did not load (log: $WORK/second.log)"
[ "$(logged second | sort)" = "$expected" ] || fail "second: avatars logged: $(logged second)"
echo "avatar database on the default data: OK"
