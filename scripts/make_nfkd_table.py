#!/usr/bin/env python3
"""Writes the shop's decomposition table: for every code point from U+00A0 to
U+0FB9 that has a decomposition mapping in UnicodeData.txt (canonical or
compatibility; the compatibility tag is dropped), its mapping one level
deep, as a C++ source. The folding applies the mappings recursively.

usage: make_nfkd_table.py UnicodeData.txt OUT.cpp
"""
import sys

FIRST, LAST = 0x00A0, 0x0FB9


def main():
    source, out = sys.argv[1], sys.argv[2]
    entries = []
    with open(source, "r", encoding="ascii") as f:
        for line in f:
            fields = line.split(";")
            if len(fields) < 6:
                continue
            code = int(fields[0], 16)
            if code < FIRST or code > LAST or not fields[5].strip():
                continue
            units = [int(p, 16) for p in fields[5].split() if not p.startswith("<")]
            if not units or any(u > 0xFFFF for u in units):
                sys.exit("unexpected mapping of U+%04X" % code)
            entries.append((code, units))
    longest = max(len(u) for _, u in entries)
    with open(out, "w", encoding="ascii") as f:
        f.write("// Made at build time by scripts/make_nfkd_table.py from the Unicode\n"
                "// Character Database's UnicodeData.txt.\n"
                '#include "online/shop/STanDard/NFKDTable.h"\n\nnamespace QAN\n{\n\n')
        f.write("static_assert(NFKD_MAX_UNITS >= %d);\n\n" % longest)
        f.write("const NFKDEntry g_nfkdTable[] = {\n")
        for code, units in entries:
            f.write("    {0x%04X, %d, {%s}},\n" % (code, len(units), ", ".join("0x%04X" % u for u in units)))
        f.write("};\n\nconst u32 g_nfkdTableSize = %d;\n\n} // namespace QAN\n" % len(entries))


if __name__ == "__main__":
    main()
