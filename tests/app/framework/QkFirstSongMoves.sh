#!/bin/bash
# The first song's move classifiers, as the build trained them from their
# scripts, score the song's replays as the game would: for every move of the
# song's timeline, the "good" replay's readings over the move's beats score
# higher than the "still" replay's (both within 0 to 1, the good one at least
# 0.9), and each classifier scores the good replay's other moves lower than
# its own (the three moves are told apart).
#
# usage: QkFirstSongMoves.sh KNTCLASSIFIER DEFAULT_DATA SONG_SOURCES REPLAYS
set -u
KNT=$1 DEFAULT_DATA=$2 SOURCES=$3 REPLAYS=$4

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

python3 - "$KNT" "$DEFAULT_DATA" "$SOURCES" "$REPLAYS" <<'PY' || fail "the classifiers do not score the replays as they should"
import re, subprocess, sys
knt, data, sources, replays = sys.argv[1:]
first = int(re.search(r"song-start-frame (\d+)", open(sources + "/replay_good.txt").read()).group(1))
timeline = open(sources + "/StepOne_tml.tpl.txt").read()
moves = [(m.group(1), float(m.group(2)), float(m.group(3)))
         for m in re.finditer(r'^move name="(\w+)" .*?start=([\d.]+) end=([\d.]+)', timeline, re.M)]
if len(moves) < 5:
    sys.exit("only %d moves in the timeline" % len(moves))
def score(move, replay, beat):
    # 120 beats per minute: a beat is 30 frames at 60 frames per second.
    start = (first + beat * 30) / 60.0
    out = subprocess.run([knt, "score", "%s/world/qk5/StepOne/timeline/moves/WII/%s.msm" % (data, move),
                          "%s/%s.qkrr" % (replays, replay), "--start", "%.4f" % start],
                         capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("kntclassifier: " + out.stderr)
    return float(re.search(r"^score (\S+)", out.stdout, re.M).group(1))
failed = False
for name, start, end in moves:
    good, still = score(name, "good", start), score(name, "still", start)
    others = [score(name, "good", s) for n, s, e in moves if n != name]
    print("%s at beat %g: good %.3f still %.3f, other moves at most %.3f" % (name, start, good, still, max(others)))
    if not (0.0 <= still < good <= 1.0 and good >= 0.9 and max(others) < good):
        failed = True
sys.exit(1 if failed else 0)
PY
echo "first song's moves: OK"
