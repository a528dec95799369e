# Sourced by the qk program tests: how they fail, and how they make the disc
# qk reads from a folder of data.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# two_runs: true where a script repeats its qk run to show that two runs
# with the same inputs come out alike. The sanitizer build sets
# QK_TEST_ONE_RUN=1: a repeat there walks the same code under the same
# checks again, and the release build's runs make the comparison.
two_runs() { [ "${QK_TEST_ONE_RUN:-0}" != 1 ]; }

# pack_disc SOURCE DATA_DIR: SOURCE packed into DATA_DIR/bundle_WII.ipk with
# the disc's file table beside it (needs $BUNDLEPACK).
pack_disc() {
  "$BUNDLEPACK" pack "$1" "$2/bundle_WII.ipk" > /dev/null || fail "bundlepack pack"
  "$BUNDLEPACK" fat "$2/secure_fat.gf" "$2/bundle_WII.ipk" > /dev/null || fail "bundlepack fat"
}

# pack_bundles DEFAULT_DATA DATA_DIR [MISSING]: the boot's seven data
# bundles packed beside the main one from their sources next to the default
# data (build/default_bundles), as scripts/run packs them; MISSING is left out.
pack_bundles() {
  local sources name
  sources="$(dirname "$1")/default_bundles"
  for name in bundlelogic bundle_0 bundle_1 bundle_2 bundle_3 bundle_4 blockflows; do
    [ "$name" = "${3:-}" ] && continue
    [ -d "$sources/$name" ] || fail "no sources of the bundle $name in $sources"
    "$BUNDLEPACK" pack "$sources/$name" "$2/${name}_WII.ipk" > /dev/null || fail "bundlepack pack $name"
  done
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

# press_a_replay REMOTE_SCRIPT WORK: WORK/press.qkrr, a replay that connects
# remote 0 and presses A at frame 100 (the strap leaves), 300 frames long.
press_a_replay() {
  printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 100: remote 0 press A\nframe 102: remote 0 release A\nend 300\n' \
    > "$2/press.txt"
  "$1" "$2/press.txt" "$2/press.qkrr" > /dev/null || fail "qk_remote_script"
}

# pixels PNG [WxH+X+Y]: a hash of the picture's pixels (or of that part of
# them), not of its file bytes (the reference pictures may be written by
# another encoder).
pixels() { convert-im6.q16 "$1" ${2:+-crop "$2"} -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }

# same_frames DIR_A DIR_B: fails unless every frame file of DIR_A has the
# same bytes in DIR_B.
same_frames() {
  local f
  for f in "$1"/*.png; do
    cmp -s "$f" "$2/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
}

# click FRAME X Y: remote-script lines that point remote 0 at X, Y (x =
# (reference x - 640) / 640, y = (reference y - 360) / 360) and press and
# release 2 over it.
click() {
  printf 'frame %s: remote 0 pointer %s %s 1.5\nframe %s: remote 0 press 2\nframe %s: remote 0 release 2\n' \
    "$1" "$2" "$3" $(($1 + 20)) $(($1 + 40))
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

# matches_reference PICTURE REFERENCE [WxH+X+Y [REF_CROP|-]]: PICTURE (or
# that part of it) shows what the reference picture (or its REF_CROP part, by
# default the same part; - for the whole) shows: the same size, and at most 64
# pixels differ by more than 2 % of full scale (the files may come from other
# encoders). Two runs of one
# build must give the same bytes (same_frames); between builds, and between
# machines, a few pixels at the edges of overlapping quads can move by a few
# levels, a drift a reference picture must not fail on.
matches_reference() {
  local a b n crop=${3:-} refcrop=${4-${3:-}}
  [ "$refcrop" = - ] && refcrop=
  a=$(mktemp --suffix=.png) b=$(mktemp --suffix=.png)
  convert-im6.q16 "$1" ${crop:+-crop "$crop" +repage} -depth 8 "png32:$a" &&
    convert-im6.q16 "$2" ${refcrop:+-crop "$refcrop" +repage} -depth 8 "png32:$b" &&
    n=$(compare-im6.q16 -metric AE -fuzz 2% "$a" "$b" null: 2>&1)
  rm -f "$a" "$b"
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -le 64 ]
}

# The frames of the first-song route from the title, in one place so that a
# change of the menus' timing is one edit here (and in the song's title
# replays, tools/defaultdata/songs/StepOne/replay_title_*.txt, which hold the
# same frames): the title's validate; on each page the D-pad focus, then the
# validate QK_TAP_GAP frames later (song selection, pre-lobby, lobby: a page
# takes input about half a second after it shows, the lobby's start once the
# song's map is ready); the frame the song's score starts in.
QK_TAP_TITLE=300
QK_TAP_GAP=10
QK_TAP_SONG_SELECTION=362
QK_TAP_PRELOBBY=442
QK_TAP_LOBBY=543
QK_SCORE_START=644

# menu_to_song_taps: the remote lines of a replay that leaves the strap with
# A (frame 100) and goes through the menus to the first song as the good
# replay does: validate on the title, then on each page D-pad focus and
# validate (the QK_TAP_* frames); the song's score starts in frame
# QK_SCORE_START. The runs that use these taps (or the song's title replays)
# switch the help screens off (--no-help-screens): the how-to popup the
# pre-lobby asks for before a first song would hold the lobby until answered
# (QkHowtoFlow.sh shows that path).
menu_to_song_taps() {
  local page
  printf '%s\n' 'frame 100: remote 0 press A' 'frame 102: remote 0 release A' "frame $QK_TAP_TITLE: remote 0 tap 2"
  for page in $QK_TAP_SONG_SELECTION $QK_TAP_PRELOBBY $QK_TAP_LOBBY; do
    printf '%s\n' "frame $page: remote 0 tap DOWN" "frame $((page + QK_TAP_GAP)): remote 0 tap 2"
  done
}

# in_order LOG STEP...: true when LOG holds every STEP in this order; else
# prints the first step missing from its place.
in_order() {
  local rest step
  rest=$(cat "$1")
  shift
  for step in "$@"; do
    case "$rest" in
    *"$step"*) rest=${rest#*"$step"} ;;
    *) echo "$step"; return 1 ;;
    esac
  done
}

# map_twice MAP FRAMES EVERY [QK OPTIONS...]: a fresh WORK/data disc of
# DEFAULT_DATA, then two verbose headless runs of the demo map MAP side by
# side (WORK/one.log and WORK/two.log, frames every EVERY into
# WORK/frames_one and WORK/frames_two; the first alone where two_runs does
# not hold); fails unless both exit cleanly and the map loaded with its one
# scene. Needs $QK, $BUNDLEPACK, $DEFAULT_DATA and $WORK.
map_twice() {
  local map=$1 frames=$2 every=$3 name pid_one pid_two
  shift 3
  rm -rf "$WORK"
  mkdir -p "$WORK/data"
  pack_disc "$DEFAULT_DATA" "$WORK/data"
  for name in one two; do
    [ "$name" = two ] && ! two_runs && continue
    mkdir -p "$WORK/save_$name" "$WORK/frames_$name"
  done
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_one" --headless --frames "$frames" --verbose \
    --map "$map" "$@" --screenshot-every "$every" "$WORK/frames_one" > "$WORK/one.log" 2>&1 & pid_one=$!
  if two_runs; then
    "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_two" --headless --frames "$frames" --verbose \
      --map "$map" "$@" --screenshot-every "$every" "$WORK/frames_two" > "$WORK/two.log" 2>&1 & pid_two=$!
  fi
  wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
  if two_runs; then
    wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
  fi
  grep -q "^Start map '$map': loaded, 1 scenes, 1 objects$" "$WORK/one.log" ||
    fail "the map $map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
}

# start_tracking_server SERVER WORK NAME: start_online_server with the
# console's and the requests' accounts and a tracking account, all of them
# dummy credentials the logs must never show.
start_tracking_server() {
  start_online_server "$1" "$2" "$3" account_user=console-qk account_password=dummy-account-pw \
    request_user=qk-requests request_password=dummy-request-pw \
    tracking_product=0123456789abcdef0123456789abcdef01234567 tracking_password=dummyTr8
}

# start_online_server SERVER WORK NAME KEY=VALUE...: the project's local
# online server (script SERVER) on a free port of 127.0.0.1, with a CA of its
# own in WORK/NAME/ca and the console's clock, expecting the accounts given
# (WORK/NAME/accounts.cfg); its request log is WORK/NAME/requests.log, the
# tags it receives WORK/NAME/tags.log. Writes the game's configuration for it
# to WORK/NAME/online.cfg (with the tracking service's address when a
# tracking account is given), sets PORT and adds the server to `pids`.
start_online_server() {
  local server=$1 dir="$2/$3"
  shift 3
  # Settings, then (after "--") the server's own extra arguments.
  local settings=() extra=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do settings+=("$1"); shift; done
  [ $# -gt 0 ] && shift && extra=("$@")
  mkdir -p "$dir"
  printf '%s\n' "${settings[@]}" > "$dir/accounts.cfg"
  python3 -u "$server" --config "$dir/accounts.cfg" --make-ca "$dir/ca" --clock client \
    --log "$dir/requests.log" --tags "$dir/tags.log" "${extra[@]}" 2> "$dir/server.err" &
  pids+=($!)
  PORT=
  for _ in $(seq 200); do
    PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$dir/server.err")
    [ -n "$PORT" ] && break
    sleep 0.1
  done
  [ -n "$PORT" ] || fail "the online server $dir did not start: $(cat "$dir/server.err")"
  { printf 'login_url=https://127.0.0.1:%s/login\ntoken_url=https://127.0.0.1:%s/token\n' "$PORT" "$PORT"
    if grep -q '^tracking_product=' "$dir/accounts.cfg"; then
      printf 'tracking_url=https://127.0.0.1:%s/tracking\n' "$PORT"
    fi
    cat "$dir/accounts.cfg"; } > "$dir/online.cfg"
}

# digest_stream LOG STREAM FRAME: the hash of one stream on the digest line
# of a frame in a qk log.
digest_stream() { grep "^digest frame $3 " "$1" | grep -o " $2 [0-9a-f]*" | awk '{ print $2 }'; }
# dancercard_disc: a fresh WORK holding the default data packed as a disc
# in WORK/disc. Uses WORK, DEFAULT_DATA and BUNDLEPACK.
dancercard_disc() {
  data_copy "$DEFAULT_DATA" "$WORK"
  disc_as_run "$WORK/dd" "$WORK/disc"
}

# data_copy DEFAULT_DATA WORK: a fresh WORK holding WORK/dd, a copy of the
# default data a test may change before it makes the disc of it with
# disc_as_run.
data_copy() {
  rm -rf "$2"
  mkdir -p "$2"
  cp -r "$1" "$2/dd" || fail "cannot copy the default data"
}

# song_id MAP EDITION: a song's unique id: the edition above the map name's id (the engine's
# lookup2 string hash, a..z upper-cased, bytes signed).
song_id() {
  python3 - "$1" "$2" <<'PY'
import sys
M = 0xFFFFFFFF
def mix(a, b, c):
    a = (a - b - c) & M; a ^= c >> 13
    b = (b - c - a) & M; b ^= (a << 8) & M
    c = (c - a - b) & M; c ^= b >> 13
    a = (a - b - c) & M; a ^= c >> 12
    b = (b - c - a) & M; b ^= (a << 16) & M
    c = (c - a - b) & M; c ^= b >> 5
    a = (a - b - c) & M; a ^= c >> 3
    b = (b - c - a) & M; b ^= (a << 10) & M
    c = (c - a - b) & M; c ^= b >> 15
    return a, b, c
def key(ch):
    if ord("a") <= ch <= ord("z"):
        ch -= 0x20
    return (ch - 256 if ch >= 128 else ch) & M
def h(text):
    s = [key(ch) for ch in text.encode()]
    a = b = 0x9E3779B9
    c = 0
    pos, left = 0, len(s)
    w = lambda i: (s[i] + (s[i + 1] << 8) + (s[i + 2] << 16) + (s[i + 3] << 24)) & M
    while left >= 12:
        a = (a + w(pos)) & M; b = (b + w(pos + 4)) & M; c = (c + w(pos + 8)) & M
        a, b, c = mix(a, b, c)
        pos += 12; left -= 12
    c = (c + len(s)) & M
    shifts = {10: ("c", 24), 9: ("c", 16), 8: ("c", 8), 7: ("b", 24), 6: ("b", 16), 5: ("b", 8), 4: ("b", 0),
              3: ("a", 24), 2: ("a", 16), 1: ("a", 8), 0: ("a", 0)}
    v = {"a": a, "b": b, "c": c}
    for i in range(left - 1, -1, -1):
        name, shift = shifts[i]
        v[name] = (v[name] + (s[pos + i] << shift)) & M
    return mix(v["a"], v["b"], v["c"])[2]
print((int(sys.argv[2]) << 32) | h(sys.argv[1]))
PY
}

# runs_in_parallel NAME...: the calling script's run NAME for every NAME at
# once; fails naming the first run whose qk exited non-zero (its log is
# WORK/NAME.log).
runs_in_parallel() {
  local name pids=() i=0
  for name in "$@"; do
    run "$name" &
    pids+=($!)
  done
  for name in "$@"; do
    wait "${pids[$i]}" || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
    i=$((i + 1))
  done
}

# selection_to_song_taps FRAME: the remote lines that take the song
# selection (its page running by FRAME) to the song through "Dance", the
# pre-lobby and the lobby, the pages as far apart as the QK_TAP_* frames
# of menu_to_song_taps put them.
selection_to_song_taps() {
  local f=$1 page
  for page in $QK_TAP_SONG_SELECTION $QK_TAP_PRELOBBY $QK_TAP_LOBBY; do
    page=$((f + page - QK_TAP_SONG_SELECTION))
    printf '%s\n' "frame $page: remote 0 tap DOWN" "frame $((page + QK_TAP_GAP)): remote 0 tap 2"
  done
}

# floor_runs_twice: the dance-floor scripts' two runs of qk, each against an
# online server of its own driven by WORK/scenario.json, replaying
# WORK/dance.qkrr for FRAMES frames into WORK/NAME.log, WORK/frames_NAME and
# the mix WORK/NAME.wav (QK, SERVER, WORK, FRAMES as the script sets them);
# fails when one exits non-zero; the run "one" alone where two_runs does
# not hold. The servers stop when the script ends. Any KEY=VALUE arguments
# join the servers' account settings (a tracking account, for instance).
floor_runs_twice() {
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT
  local name qk_one names=(one)
  two_runs && names+=(two)
  for name in "${names[@]}"; do
    start_online_server "$SERVER" "$WORK" "$name" account_user=console-qk account_password=dummy-account-pw \
      request_user=qk-requests request_password=dummy-request-pw "$@" -- --gvx-scenario "$WORK/scenario.json"
    printf 'gvx_url=https://127.0.0.1:%s/gvx/\n' "$PORT" >> "$WORK/$name/online.cfg"
    mkdir -p "$WORK/save_$name" "$WORK/frames_$name"
    printf 'badword\n' > "$WORK/save_$name/profanity.txt"
    QK_HTTP_CA_FILE="$WORK/$name/ca/ca.pem" "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$name" \
      --headless --verbose --replay "$WORK/dance.qkrr" --frames $FRAMES --digest-every 100 \
      --audio-out "$WORK/$name.wav" \
      --online-config "$WORK/$name/online.cfg" --screenshot-every 20 "$WORK/frames_$name" > "$WORK/$name.log" 2>&1 &
    [ "$name" = one ] && qk_one=$!
  done
  local qk_two=$!
  wait "$qk_one" || fail "qk exited non-zero (log: $WORK/one.log)"
  if two_runs; then
    wait "$qk_two" || fail "qk exited non-zero (log: $WORK/two.log)"
  fi
}

# floor_dance_now_taps: the dance-floor scripts' remote lines up to "Dance
# now": A leaves the strap, 2 the title; the pointer presses the floor
# button (right of "Dance"), then leaves the screen; right and A answer Yes
# to the dancer-card question; on home the pointer presses "Dance now"
# (middle of the screen, frame 840) and leaves the screen at frame 900.
floor_dance_now_taps() {
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 3' 'frame 100: remote 0 press A' \
    'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  click 420 0.656 0.75
  printf '%s\n' 'frame 480: remote 0 pointer 0 3 1.5' 'frame 600: remote 0 tap RIGHT' 'frame 620: remote 0 tap A'
  click 840 0.0 0.056
  printf 'frame 900: remote 0 pointer 0 3 1.5\n'
}
