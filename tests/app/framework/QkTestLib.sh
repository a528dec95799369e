# Sourced by the qk program tests: how they fail, and how they make the disc
# qk reads from a folder of data.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# pack_disc SOURCE DATA_DIR: SOURCE packed into DATA_DIR/bundle_WII.ipk with
# the disc's file table beside it (needs $BUNDLEPACK).
pack_disc() {
  "$BUNDLEPACK" pack "$1" "$2/bundle_WII.ipk" > /dev/null || fail "bundlepack pack"
  "$BUNDLEPACK" fat "$2/secure_fat.gf" "$2/bundle_WII.ipk" > /dev/null || fail "bundlepack fat"
}

# disc_with_save DEFAULT_DATA WORK: a fresh WORK/data disc of the default
# data with the save banner's palette loose beside it, and an empty WORK/save.
disc_with_save() {
  rm -rf "$2"
  mkdir -p "$2/data" "$2/save"
  pack_disc "$1" "$2/data"
  cp -r "$1/nand" "$2/data/" || fail "no banner palette in the default data"
}

# disc_with_logos DEFAULT_DATA WORK: a fresh WORK/data disc of the default
# data, with the strap pictures read loose from it.
disc_with_logos() {
  rm -rf "$2"
  mkdir -p "$2/data"
  pack_disc "$1" "$2/data"
  cp -r "$1/logos" "$2/data/" || fail "no strap pictures in the default data"
}

# disc_as_run DEFAULT_DATA WORK: a fresh WORK/data disc of the default data
# as scripts/run makes it: the strap pictures, the HOME menu's files and the
# save banner's palette read loose beside the bundle.
disc_as_run() {
  rm -rf "$2"
  mkdir -p "$2/data"
  pack_disc "$1" "$2/data"
  for dir in logos HomeButton2 nand; do
    cp -r "$1/$dir" "$2/data/" || fail "no $dir in the default data"
  done
}

# near A B: the pictures A and B differ in at most 64 pixels. The coach's
# picture of the first song may be drawn one clip frame late on a loaded
# machine, a known fault the song's tests allow for.
near() {
  local n
  n=$(compare-im6.q16 -metric AE "$1" "$2" /dev/null 2>&1 | awk '{ print int($1) }')
  [ "${n:-99999}" -le 64 ]
}
