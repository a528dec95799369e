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
