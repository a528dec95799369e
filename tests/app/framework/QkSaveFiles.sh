#!/bin/bash
# The real qk program on the project's default data, with the disc's banner
# palette lying loose beside the bundle (as the run script puts it): the first
# start creates the save file, the banner and the shop placeholder with their
# sizes; the second start finds them and leaves them as they are.
#
# usage: QkSaveFiles.sh QK BUNDLEPACK DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 WORK=$4

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"

run() {
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 20 > "$WORK/qk_$1.log" 2>&1 ||
    fail "start $1: qk exited $? (log: $WORK/qk_$1.log)"
}

size_of() {
  local found
  found=$(find "$WORK/save" -type f -name "$1" | head -n 1)
  [ -n "$found" ] || fail "no $1 under $WORK/save"
  stat -c %s "$found"
}

run 1
[ "$(size_of QKSave_0.sav)" = 65696 ] || fail "QKSave_0.sav is $(size_of QKSave_0.sav) bytes"
[ "$(size_of banner.bin)" = 29344 ] || fail "banner.bin is $(size_of banner.bin) bytes"
[ "$(size_of dummy_ec.cfg)" = 82 ] || fail "dummy_ec.cfg is $(size_of dummy_ec.cfg) bytes"
before=$(find "$WORK/save" -type f \( -name '*.sav' -o -name banner.bin -o -name dummy_ec.cfg \) -exec md5sum {} + | sort)

run 2
after=$(find "$WORK/save" -type f \( -name '*.sav' -o -name banner.bin -o -name dummy_ec.cfg \) -exec md5sum {} + | sort)
[ "$before" = "$after" ] || fail "the second start changed the save files"
if grep -q "System message 607" "$WORK/qk_2.log"; then
  fail "the second start found the files inconsistent"
fi
echo "save files created on the first start and found on the second: OK"
