#!/bin/bash
# The main player's remote lost during the first song, reached from the
# title on the default data: the lost-remote message opens on the popups
# screen (its page drawn over the song), the song's score stands still while
# it waits, the remote comes back, its A press answers the message with the
# first button and the song resumes from the beat it stopped on. The popup
# equals its reference picture; two runs (where two_runs holds: the release
# build) print the same digest lines and frames.
#
# usage: QkLostRemote.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
# As the pause test: A leaves the strap, the menus lead to the song; the
# remote goes at frame 900, inside the 16 s song, comes back at frame 1020
# (it takes about half a second to connect) and presses A at 1140.
{
  echo 'rate 200 60'
  echo 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0'
  menu_to_song_taps
  echo 'frame 900: remote 0 disconnect'
  echo 'frame 1020: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0'
  echo 'frame 1140: remote 0 tap A'
  echo 'end 1320'
} > "$WORK/lost.txt"
"$REMOTE_SCRIPT" "$WORK/lost.txt" "$WORK/lost.qkrr" > /dev/null || fail "qk_remote_script"
runs=(1)
two_runs && runs+=(2)
for run in "${runs[@]}"; do
  mkdir -p "$WORK/frames$run"
  "$QK" --nologos --no-help-screens --data "$WORK/data" --save-dir "$WORK/save$run" --headless --frames 1320 --replay "$WORK/lost.qkrr" \
    --verbose --digest-every 30 --screenshot-every 60 "$WORK/frames$run" > "$WORK/run$run.log" 2>&1 ||
    fail "qk exited (log: $WORK/run$run.log)"
done
if two_runs; then
  diff <(grep '^digest' "$WORK/run1.log") <(grep '^digest' "$WORK/run2.log") > /dev/null ||
    fail "the two runs printed different digest lines"
fi

# The steps, in this order.
python3 - "$WORK/run1.log" <<'PY' || fail "the lost remote was not told and answered as it should (log: $WORK/run1.log)"
import re, sys
log = open(sys.argv[1]).read().splitlines()
steps = ["gameplay: the song's score starts", "System message 502 raised",
         'system message 502 shows as popup', "gameplay: the song's score pauses at beat",
         'Remote 0 connected at', "answered by 'ui_menu_popup_button_1'",
         "gameplay: the song's score resumes at beat"]
at, where = 0, {}
for step in steps:
    while at < len(log) and step not in log[at]:
        at += 1
    if at == len(log):
        sys.exit("missing in its place: " + step)
    print("line", at, ":", log[at].strip())
    where[step] = at
shown = log[where[steps[2]]]
if 'The remote has been disconnected.' not in shown:
    sys.exit("the popup does not tell the remote is lost: " + shown)
popup = re.search(r'shows as popup (\d+)', shown).group(1)
if "popup %s answered by 'ui_menu_popup_button_1'" % popup not in log[where[steps[5]]]:
    sys.exit("another popup was answered: " + log[where[steps[5]]])
if sum('System message 502 raised' in l for l in log) != 1:
    sys.exit("the message was raised more than once")
# The A press comes after the remote is back, and the answer after the press.
press = [i for i, l in enumerate(log) if re.search(r'Remote 0 button \d+ pressed', l)]
if not any(where[steps[4]] < i < where[steps[5]] for i in press):
    sys.exit("no press of the remote between the popup and its answer")
paused = re.search(r'pauses at beat ([0-9.]+)', log[where[steps[3]]]).group(1)
resumed = re.search(r'resumes at beat ([0-9.]+)', log[where[steps[6]]]).group(1)
if paused != resumed:
    sys.exit("paused at beat %s but resumed at %s" % (paused, resumed))
def score(lo, hi):
    return [re.search(r' gameplayscore ([0-9a-f]+)', l).group(1) for l in log[lo:hi] if l.startswith('digest frame')]
during = score(where[steps[3]], where[steps[5]])
print("while the message waits:", during)
if len(during) < 3 or len(set(during)) != 1:
    sys.exit("the song's score moved while the message waited")
PY

# The popup's message and button over the paused song, the remote back but
# not yet answered.
POPUP=380x120+100+185
matches_reference "$WORK/frames1/frame_001080.png" "$GOLDEN/lost_remote_popup_001080.png" $POPUP - ||
  fail "the popup at frame 1080 differs from $GOLDEN/lost_remote_popup_001080.png (see $WORK/frames1)"
if two_runs; then
  same_frames "$WORK/frames1" "$WORK/frames2"
fi
echo "ok"
