#!/usr/bin/env python3
"""dlcpack: builds the song shop's catalogue directory from a text description.

usage: dlcpack.py --bundlepack BIN [--root DIR] DESCRIPTION OUTDIR

OUTDIR becomes what the local online server's shop serves (--shop-catalog):
  OUTDIR/catalog.json          the title, the starting balance, the sets sold
  OUTDIR/content/I/            the files of content I:
      dlcdescriptor.ckd          the pack's songs and their edition (big-endian:
                                 "QKLC", 1, edition, count, then each name as a
                                 u32 length and its characters)
      secure_fat.gf, <b>_wii.ipk the pack's bundle of cooked files and the file
                                 table that names it (made by bundlepack)
      catalog.cat                every song of the title up to this content:
                                 the count, then title, artist and packed
                                 description per song, tab-separated
  OUTDIR/content/I.manifest    the storage layer's manifest of content I
                               ("SIZE SHA256 PATH" lines, sorted by path)

The description, one statement a line ('#' starts a comment):
  title HEX16                 the shop title (16 hex digits)
  balance N                   points a console starts with
  content I                   starts content I (0 is the title's own content);
                              the statements below belong to the last content
    edition N                 the game edition of its songs (default 5)
    song NAME                 a song of the pack (letters, digits, '_', '-')
    files DIR                 a data root of cooked files packed as its bundle
                              (relative to --root)
    bundle NAME               the bundle's name (default "dlc<I>"), lower-cased
    sell ITEM PRICE           the set that sells it: item id and points
    attr NAME VALUE...        an attribute of the set (the value is the rest
                              of the line)
    catalog TITLE|ARTIST|PACKED  its line of catalog.cat (PACKED: type, flags
                              and difficulty in bits 0-7, 8-15 and 16-23)
The same description always gives the same bytes.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys

SAFE_NAME = re.compile(r"^[A-Za-z0-9_-]{1,64}$")
MAX_SONGS = 511


class Fail(Exception):
    pass


def descriptor_bytes(edition, songs):
    out = bytearray(b"QKLC")
    out += struct.pack(">Iii", 1, edition, len(songs))
    for name in songs:
        data = name.encode("ascii")
        out += struct.pack(">I", len(data)) + data
    return bytes(out)


def parse(path):
    spec = {"title": None, "balance": 1000, "contents": []}
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            word, _, rest = line.partition(" ")
            rest = rest.strip()
            where = "%s:%d" % (path, number)
            if word == "title":
                if not re.fullmatch(r"[0-9a-fA-F]{16}", rest):
                    raise Fail("%s: a title is 16 hex digits" % where)
                spec["title"] = rest.lower()
            elif word == "balance":
                spec["balance"] = int(rest)
            elif word == "content":
                index = int(rest)
                if index < 0 or index > 511 or any(c["index"] == index for c in spec["contents"]):
                    raise Fail("%s: content %s is out of range or repeated" % (where, rest))
                current = {"index": index, "edition": 5, "songs": [], "files": None, "bundle": "dlc%d" % index,
                           "sell": None, "attrs": [], "catalog": None}
                spec["contents"].append(current)
            elif current is None:
                raise Fail("%s: '%s' outside a content" % (where, word))
            elif word == "edition":
                current["edition"] = int(rest)
            elif word == "song":
                if not SAFE_NAME.match(rest):
                    raise Fail("%s: song name '%s' is not letters, digits, '_' or '-'" % (where, rest))
                current["songs"].append(rest)
                if len(current["songs"]) > MAX_SONGS:
                    raise Fail("%s: more than %d songs" % (where, MAX_SONGS))
            elif word == "files":
                current["files"] = rest
            elif word == "bundle":
                if not SAFE_NAME.match(rest):
                    raise Fail("%s: bad bundle name" % where)
                current["bundle"] = rest
            elif word == "sell":
                item, price = rest.split()
                current["sell"] = (int(item), int(price))
            elif word == "attr":
                name, _, value = rest.partition(" ")
                current["attrs"].append([name, value.strip()])
            elif word == "catalog":
                fields = rest.split("|")
                if len(fields) != 3 or any(c in rest for c in "\t\n"):
                    raise Fail("%s: catalog is TITLE|ARTIST|PACKED" % where)
                current["catalog"] = (fields[0], fields[1], int(fields[2]))
            else:
                raise Fail("%s: unknown statement '%s'" % (where, word))
    if not spec["title"]:
        raise Fail("%s: no title" % path)
    spec["contents"].sort(key=lambda c: c["index"])
    return spec


def manifest_of(directory):
    entries = []
    for folder, _, files in os.walk(directory):
        for name in files:
            full = os.path.join(folder, name)
            with open(full, "rb") as f:
                data = f.read()
            entries.append((os.path.relpath(full, directory).replace(os.sep, "/"), len(data),
                            hashlib.sha256(data).hexdigest()))
    entries.sort()
    return "".join("%d %s %s\n" % (size, digest, rel) for rel, size, digest in entries)


def build(args):
    spec = parse(args.description)
    out = args.outdir
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(os.path.join(out, "content"))
    catalog_lines = []
    sets = []
    for content in spec["contents"]:
        root = os.path.join(out, "content", str(content["index"]))
        os.makedirs(root)
        if content["catalog"]:
            catalog_lines.append("%s\t%s\t%d" % content["catalog"])
        if content["index"] != 0:
            with open(os.path.join(root, "dlcdescriptor.ckd"), "wb") as f:
                f.write(descriptor_bytes(content["edition"], content["songs"]))
            with open(os.path.join(root, "catalog.cat"), "w", encoding="utf-8", newline="\n") as f:
                f.write("%d\n" % len(catalog_lines))
                f.writelines(line + "\n" for line in catalog_lines)
        if content["files"]:
            files = os.path.join(args.root, content["files"])
            if not os.path.isdir(files):
                raise Fail("content %d: no directory %s" % (content["index"], files))
            # The engine's paths are lower case and a content's files are
            # looked up by exactly those names.
            bundle = os.path.join(root, content["bundle"].lower() + "_wii.ipk")
            for step in (["pack", files, bundle], ["fat", os.path.join(root, "secure_fat.gf"), bundle]):
                done = subprocess.run([args.bundlepack] + step, stdout=subprocess.DEVNULL)
                if done.returncode != 0:
                    raise Fail("bundlepack %s failed for content %d" % (step[0], content["index"]))
        if content["sell"]:
            item, price = content["sell"]
            sets.append({"item": item, "price": price, "pricing": True, "contents": [content["index"]],
                         "attributes": content["attrs"]})
        with open(os.path.join(out, "content", "%d.manifest" % content["index"]), "w", encoding="utf-8",
                  newline="\n") as f:
            f.write(manifest_of(root))
    with open(os.path.join(out, "catalog.json"), "w", encoding="utf-8", newline="\n") as f:
        json.dump({"title": spec["title"], "balance": spec["balance"], "sets": sets}, f, indent=1, sort_keys=True)
        f.write("\n")


def main():
    parser = argparse.ArgumentParser(description="Builds the song shop's catalogue directory.")
    parser.add_argument("--bundlepack", required=True)
    parser.add_argument("--root", default=".")
    parser.add_argument("description")
    parser.add_argument("outdir")
    args = parser.parse_args()
    try:
        build(args)
    except (Fail, ValueError, OSError) as error:
        print("dlcpack: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
