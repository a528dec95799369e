#!/bin/bash
# The song database on the project's default data, run by the real qk
# program: within its first second the database loads the scene the game
# configuration names, links its songs to their albums, measures their
# lengths from their audio scenes and logs one line per song (map name,
# edition, modes with their statuses, length in seconds), which must match
# the default data's song descriptors, the catalogue's exclusions and the
# beat maps; its state is on the digest lines; --save-at writes its record,
# which savedump lists with the same statuses, and the next start reads it.
#
# usage: QkSongs.sh QK BUNDLEPACK SAVEDUMP DEFAULT_DATA SONG_SOURCES WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 SAVEDUMP=$3 DEFAULT_DATA=$4 SOURCES=$5 WORK=$6

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"

run() {
  local name=$1
  shift
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --verbose --frames 60 "$@" > "$WORK/$name.log" 2>&1 ||
    fail "$name: qk exited $? (log: $WORK/$name.log)"
}

# What the sources say: per descriptor, its map name, edition, the modes
# the catalogue does not exclude with their statuses, and the length of its
# own beat map or of its album's (end beat times samples per beat over the
# beat map's 48 kHz).
expected=$(python3 - "$SOURCES" <<'PY'
import re, sys, glob, os
src = sys.argv[1]
scene = open(os.path.join(src, "songdb.isc.txt")).read()
excluded = {}
for item in re.findall(r"song=(\S+)", scene):
    parts = item.split(",")
    excluded[parts[0]] = set(parts[2:])
statuses = {"Unavailable": 0, "Hidden": 1, "Locked": 2, "Available": 3}
order = ["Classic", "Mashup", "PartyMaster", "Sweat", "Battle", "OnStage"]
def length(song):
    found = glob.glob(os.path.join(src, "**", song + "_music.tpl.txt"), recursive=True)
    if not found:
        return None
    path = found[0]
    text = open(path).read()
    every = int(re.search(r"markersEvery (\d+)", text).group(1))
    end = int(re.search(r"endBeat (\d+)", text).group(1))
    return end * every / 48000.0
for desc in sorted(glob.glob(os.path.join(src, "**", "*_desc.tpl.txt"), recursive=True)):
    text = open(desc).read()
    name = re.search(r"map=(\w+)", text).group(1)
    edition = re.search(r"version=(\d+)", text).group(1)
    modes = {}
    for mode, opts in re.findall(r"^songMode (\w+)(.*)$", text, re.M):
        if mode in excluded.get(name, set()):
            continue
        status = re.search(r"status=(\w+)", opts)
        modes[mode] = statuses[status.group(1)] if status else 3
    album = re.search(r"^songAlbum (\w+)", text, re.M)
    seconds = length(album.group(1) if album else name)
    text_modes = ",".join("%s=%d" % (m, modes[m]) for m in order if m in modes)
    print("%s edition %s modes %s duration %.3f" % (name, edition, text_modes, seconds))
PY
) || fail "could not read the song sources"

logged() { sed -n 's/^song database: song \(.*\)$/\1/p' "$WORK/$1.log" | sort; }

run first --save-at 30 --digest-every 30
grep -q "song database: catalogue \"Default\" of \"world/songs/songdb.isc\" loaded, 4 songs" "$WORK/first.log" ||
  fail "first: the configured song scene was not loaded (log: $WORK/first.log)"
grep -q "song database: fully ready with 4 songs, 3 albums, 0 orphans" "$WORK/first.log" ||
  fail "first: the database did not become fully ready (log: $WORK/first.log)"
[ "$(logged first)" = "$expected" ] || fail "first: songs logged:
$(logged first)
expected:
$expected"
grep "^digest frame 30 " "$WORK/first.log" | grep -q " songdb [0-9a-f]\{16\} " || fail "first: no song database on the digest line"
grep -q "save asked at frame 30: result 0" "$WORK/first.log" || fail "first: the save at frame 30 failed"

save=$(find "$WORK/save" -type f -name QKSave_0.sav | head -n 1)
[ -n "$save" ] || fail "no save written"
"$SAVEDUMP" "$save" > "$WORK/dump.txt" || fail "savedump refused the save: $(cat "$WORK/dump.txt")"
# 12 bytes of version, mode count and song count, 56 per song.
grep -q "QK_SongDatabase length 236 version 2" "$WORK/dump.txt" || fail "no song record: $(cat "$WORK/dump.txt")"
# Each song's statuses in mode order, from the log's modes.
from_log=$(python3 - "$WORK/first.log" <<'PY'
import re, sys
order = ["Classic", "Mashup", "PartyMaster", "Sweat", "Battle", "OnStage"]
for line in open(sys.argv[1]):
    m = re.match(r"song database: song (\w+) edition \d+ modes (\S+)", line)
    if m:
        modes = dict(p.split("=") for p in m.group(2).split(","))
        print(" ".join(modes.get(o, "0") for o in order))
PY
)
dumped=$(sed -n 's/^  song [0-9A-F]*:[0-9A-F]* statuses \([0-9 ]*\) plays 0 0 0 0 0 0$/\1/p' "$WORK/dump.txt")
[ "$(echo "$dumped" | sort)" = "$(echo "$from_log" | sort)" ] || fail "record statuses: $dumped, logged: $from_log"

# The next start reads the record back; the songs and statuses stay.
run second
grep -q "save: loaded with result 0" "$WORK/second.log" || fail "second: the save did not load (log: $WORK/second.log)"
[ "$(logged second)" = "$expected" ] || fail "second: songs logged: $(logged second)"
echo "song database on the default data: OK"
