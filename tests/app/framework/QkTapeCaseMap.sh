#!/bin/bash
# The demo map of the default data runs headless: its one actor carries a
# tape case whose rack (cooked into the actor's template) loads the map's
# tapes, and the tape clocks take up the case's players: the run's tapes
# digest differs from a run without the map and from a run whose data lost
# the tape files while the actor itself still loads. Two runs (where
# two_runs holds: the release build) give the same digests.
#
# usage: QkTapeCaseMap.sh QK BUNDLEPACK DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DATA=$3 WORK=$4
MAP=world/demo/tapecase.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

# pack SOURCE_DIR DATA_ROOT
pack() {
  mkdir -p "$2" || return 1
  "$BUNDLEPACK" pack "$1" "$2/bundle_WII.ipk" > /dev/null && "$BUNDLEPACK" fat "$2/secure_fat.gf" "$2/bundle_WII.ipk" > /dev/null
}

rm -rf "$WORK"
mkdir -p "$WORK/save"
pack "$DATA" "$WORK/data" || fail "packing the default data"
cp -r "$DATA" "$WORK/notapes" && rm "$WORK/notapes/cache/qan_cooked/wii/world/demo/"*.tape.ckd || fail "copying the data"
pack "$WORK/notapes" "$WORK/data_notapes" || fail "packing the data without tapes"

run() { # ROOT OUT [options]
  local root=$1 out=$2
  shift 2
  "$QK" --nologos --headless --data "$root" --save-dir "$WORK/save" --frames 240 --digest-every 240 "$@" > "$out" 2>&1 ||
    fail "qk $* exited $?: $(tail -5 "$out")"
}
stream() { # NAME FILE
  grep '^digest frame 240' "$2" | grep -o " $1 [0-9a-f]*"
}

run "$WORK/data" "$WORK/map1.txt" --map=$MAP
two_runs && run "$WORK/data" "$WORK/map2.txt" --map=$MAP
run "$WORK/data" "$WORK/nomap.txt"
run "$WORK/data_notapes" "$WORK/notapes.txt" --map=$MAP

grep -q "^Start map '$MAP': loaded, 1 scenes, 1 objects$" "$WORK/map1.txt" ||
  fail "the demo map did not load: $(grep -i 'map\|error' "$WORK/map1.txt" | head -10)"
! grep -q '^error:' "$WORK/map1.txt" || fail "errors in the run: $(grep '^error:' "$WORK/map1.txt" | head -5)"
if two_runs; then
  [ "$(grep '^digest' "$WORK/map1.txt")" = "$(grep '^digest' "$WORK/map2.txt")" ] || fail "two runs differ"
fi

with=$(stream tapes "$WORK/map1.txt")
without=$(stream tapes "$WORK/nomap.txt")
missing=$(stream tapes "$WORK/notapes.txt")
[ -n "$with" ] && [ -n "$without" ] || fail "no tapes stream in the digest"
[ "$with" != "$without" ] || fail "the tape case's players reached no tape clock ($with)"
# Without the map the title runs (its start page's tape on the clocks), so the
# case without its tape files is set against the case with them, its actor
# still loaded.
grep -q "^Start map '$MAP': loaded, 1 scenes, 1 objects$" "$WORK/notapes.txt" ||
  fail "without its tape files the demo map did not load"
[ -n "$missing" ] && [ "$missing" != "$with" ] || fail "without its tape files the case still registered players ($missing)"
[ "$(stream worlds "$WORK/notapes.txt")" = "$(stream worlds "$WORK/map1.txt")" ] ||
  fail "the actor itself should load without its tapes"
echo "ok"
