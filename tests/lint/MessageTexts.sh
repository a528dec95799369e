#!/bin/bash
# Every text the system messages' text table names has a non-empty line in
# every language of the localisation table: a missing one would put a
# "<MISSING:id>" marker on the player's screen instead of words.
#
# The ids after LOCALISATION are texts a message builds in code (a network
# error's text by its code, its caption and button).
#
# usage: MessageTexts.sh TABLE LOCALISATION [ID...]
set -u
TABLE=$1 LOCALISATION=$2
shift 2
ids=$({ grep -o '\(title\|message\|left\|right\)=[0-9]*' "$TABLE" | cut -d= -f2; printf '%s\n' "$@"; } | grep . | sort -u)
[ -n "$ids" ] || { echo "FAIL: $TABLE names no text" >&2; exit 1; }
missing=$(awk -v ids="$ids" '
  BEGIN { n = split(ids, list, "\n") }
  /^language / { language = $2; languages[language] = 1; next }
  /^[0-9]+ ./ { have[language, $1] = 1 }
  END {
    for (language in languages)
      for (i = 1; i <= n; ++i)
        if (!((language, list[i]) in have))
          print "language " language ": " list[i]
  }' "$LOCALISATION" | sort)
[ -z "$missing" ] || { echo "FAIL: texts of the message table without a line:" >&2; echo "$missing" | head -20 >&2; exit 1; }
echo "message texts: $(echo "$ids" | wc -l) texts in every language"
