#!/bin/bash
# sidsearch prints the engine's ids of texts (letter case ignored), finds a
# name of a given id by its searched suffix, fails when no suffix of the
# length asked has the id, and the menu demo's common-menu actors carry
# names whose ids are the menu manager's fixed ones.
#
# usage: QkSidsearch.sh SIDSEARCH MENUS_SCENE_SOURCE
set -u
SID=$1 SCENE=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$SID" MENU_UP_HOLD menu_validate commonmenu__p9vl4fa)
[ "$out" = "0xF8ABBB8F MENU_UP_HOLD
0x8E37230C menu_validate
0xFB57B655 commonmenu__p9vl4fa" ] || fail "ids of texts: $out"
[ "$("$SID" --find 0xFB57B655 commonMenu__P9VL4 2)" = "0xFB57B655 commonMenu__P9VL4FA" ] || fail "no name found"
"$SID" --find 0x00000001 x 1 2> /dev/null && fail "a name found where none can be"
"$SID" --find 0xZZ x 1 2> /dev/null; [ $? -eq 2 ] || fail "a bad id is not a usage error"
for pair in FB57B655:commonMenu__P9VL4FA 3BB81D88:commonEffectH6LQ8Y 4677DEA7:commonBack__YWYTP4C \
            69DF03E4:commonExit__FI_QGT C616206C:commonOnlineQJFS8_; do
  id=${pair%%:*} name=${pair#*:}
  grep -q "^actor $name " "$SCENE" || fail "the menu demo has no actor $name"
  [ "$("$SID" "$name")" = "0x$id $name" ] || fail "$name does not have the id 0x$id"
done
echo "sidsearch: OK"
