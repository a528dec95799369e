#!/usr/bin/env python3
"""Writes the readable sources of the battle's HUD layer ("hud_players_battle").

    make_hud_battle.py OUT_DIR

Two life gauges at the top of the screen, coach 1's at the left and coach 2's
at the right, each: the gauge's frame (patched with the song's gauge picture),
the damage trail and the life over it (custom clocks "set_gauge_trail.tape"
and "set_gauge_life.tape": 0 full, 1 empty), the coach's face outside the
frame (patched with the song's HUD picture of that coach) and two marks
under it for the rounds won. Between them the round HUD: the round's name
and the seconds left. The pictures are drawn by ImageMagick in the data
build; the ones the battle patches start clear.
Positions are UI reference units (1280 x 720 on screen, y down); elements
are drawn `offset` (right, down) from their group's position; engine-clock
tapes run at 48 ticks a second.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_hud_effects import alpha, rack_entry, scale, tape, write  # noqa: E402

SCREENS = "world/ui/screens"
PICTURES = "world/ui/battle"
BAR = (420, 24)
FRAME = (432, 32)
FACE = (64, 64)
GAUGE_Y = 56


def element(out, name, comment, texture, size, offset, patched=False, anchor=1):
    """A picture element; a patched one is a material quad (its size from its
    clear texture's atlas) the battle's pictures replace, placed by its
    anchor on the group's position (1 centre, 2 middle left, 3 middle right)."""
    body = "# %s\nclass Actor_Template\ncomponent UIComponent_Template is2D=1\ncomponent QK_UIWidgetElement_Template\n" \
        % comment
    if patched:
        body += ("component MaterialGraphicComponent_Template texture=%s/%s.tga draw2D=1 disableLight=1\n"
                 % (PICTURES, texture))
    else:
        body += ("component TextureGraphicComponent_Template texture=%s/%s.tga size=%d,%d posOffset=%d,%d "
                 "draw2D=1 disableLight=1\n" % (PICTURES, texture, size[0], size[1], -offset[0], -offset[1]))
    write(out, "%s.tpl.txt" % name, body)
    instance = "with MaterialGraphicComponent anchor=%d\n" % anchor if patched else ""
    write(out, "%s.act.txt" % name, "# %s\nactor %s %s/%s.tpl\n%s" % (comment, name, SCREENS, name, instance))


def text_element(out, name, comment, size, offset):
    write(out, "%s.tpl.txt" % name,
          "# %s\nclass Actor_Template\ncomponent QK_UIWidgetElement_Template\ncomponent UITextBox_Template is2D=1\n"
          "style font=enginedata/fonts/default.fnt size=%d color=FFFFFFFF halign=1 anchor=4 shadow=2,2 "
          "shadowColor=FF000000\n" % (comment, size))
    write(out, "%s.act.txt" % name, "# %s\nactor %s %s/%s.tpl\nuitext offset=%d,%d\n"
          % (comment, name, SCREENS, name, offset[0], offset[1]))


def group_template(out, name, component, comment, rack):
    lines = ["# " + line for line in comment.split("\n")]
    lines += ["class Actor_Template", "component UIComponent_Template is2D=1", "component %s mode=1" % component,
              "component TapeCase_Template"] + rack
    write(out, "%s.tpl.txt" % name, "\n".join(lines) + "\n")


def gauges(out):
    shown = ["frame", "trail", "life", "coach"]
    marks = ["mark1", "mark2"]
    for side, sign in (("l", 1), ("r", -1)):
        # The bars stand on the gauge's point and reach inwards; scaled from
        # that point, they drain towards the coach's face.
        element(out, "battle_gauge_frame_%s" % side, "The gauge's frame: the song's gauge picture.",
                "battle_gauge_none", FRAME, (0, 0), patched=True, anchor=2 if sign > 0 else 3)
        element(out, "battle_gauge_trail_%s" % side, "The damage trail, under the life.", "battle_gauge_trail", BAR,
                (sign * BAR[0] // 2, 0))
        element(out, "battle_gauge_life_%s" % side, "The coach's life.", "battle_gauge_life", BAR,
                (sign * BAR[0] // 2, 0))
        element(out, "battle_gauge_coach_%s" % side, "The coach's face, outside the gauge.", "battle_coach_none",
                FACE, (0, 0), patched=True, anchor=3 if sign > 0 else 2)
        for n in (1, 2):
            element(out, "battle_gauge_mark%d_%s" % (n, side), "Round %d won, under the gauge." % n,
                    "battle_round_mark", (20, 20), (sign * (14 + 26 * (n - 1)), 30))
    tape(out, "battle_gauge_init", 2, "The gauge hidden, no round won.",
         alpha(1, shown + marks, [(0, 0), (1, 0)]))
    tape(out, "battle_gauge_show", 2, "The gauge comes in over a quarter second.",
         alpha(1, shown, [(0, 0), (12, 1)]))
    tape(out, "battle_gauge_hide", 2, "The gauge goes over a quarter second.",
         alpha(1, shown + marks, [(0, 1), (12, 0)]))
    tape(out, "battle_gauge_hit", 2, "A hit: the coach's face jumps.",
         scale(1, ["coach"], [(0, 1.4), (12, 1)], [(0, 1.4), (12, 1)]))
    tape(out, "battle_gauge_round_01", 2, "One round won.", alpha(1, ["mark1"], [(0, 0), (6, 1)]))
    tape(out, "battle_gauge_round_02", 2, "Two rounds won.",
         alpha(1, ["mark1"], [(0, 1), (1, 1)]) + alpha(2, ["mark2"], [(0, 0), (6, 1)]))
    # Custom clocks: the gauge sets how far into these tapes they stand.
    tape(out, "set_gauge_life", 3, "The life from full (0) to none (1).",
         scale(1, ["life"], [(0, 1), (100, 0)], [(0, 1), (100, 1)]))
    tape(out, "set_gauge_trail", 3, "The trail from full (0) to none (1).",
         scale(1, ["trail"], [(0, 1), (100, 0)], [(0, 1), (100, 1)]))
    rack = ["group", rack_entry("INIT", "battle_gauge_init"), "group", rack_entry("SHOW", "battle_gauge_show"),
            rack_entry("HIDE", "battle_gauge_hide"), "group", rack_entry("HIT", "battle_gauge_hit"),
            "group", rack_entry("ROUND_01", "battle_gauge_round_01"),
            rack_entry("ROUND_02", "battle_gauge_round_02"),
            "group", rack_entry("SET_GAUGE_01", "set_gauge_life"), "group", rack_entry("SET_GAUGE_02", "set_gauge_trail")]
    group_template(out, "hud_battle_gauge", "QK_UIWidgetGroupHUD_LifeGauge_Template",
                   "A battle coach's life gauge: a HUD group of the battle whose life and trail\n"
                   "follow the custom-clock tapes set_gauge_life.tape and set_gauge_trail.tape.", rack)


def round_hud(out):
    text_element(out, "battle_round_name", "The round's name.", 30, (0, 0))
    text_element(out, "battle_round_counter", "The seconds left in the round.", 44, (0, 40))
    tape(out, "battle_round_show", 2, "The round HUD comes in.", alpha(1, ["round", "counter"], [(0, 0), (12, 1)]))
    tape(out, "battle_round_hide", 2, "The round HUD goes.", alpha(1, ["round", "counter"], [(0, 1), (12, 0)]))
    rack = ["group", rack_entry("SHOW", "battle_round_show"), rack_entry("HIDE", "battle_round_hide")]
    group_template(out, "hud_battle_round", "QK_UIWidgetGroupHUD_Battle_Template",
                   "The battle's round HUD: the round's name and its countdown.", rack)


def scene(out):
    lines = ["# The HUD's \"players_battle\" layer: coach 1's life gauge at the top left,",
             "# coach 2's at the top right, the round's name and countdown between them."]
    for side, coach, x in (("l", 0, 110), ("r", 1, 1170)):
        lines += ["actor battle_gauge_%s %s/hud_battle_gauge.tpl pos=%d,%d" % (side, SCREENS, x, GAUGE_Y),
                  "widget QK_UIWidgetGroupHUD_LifeGauge coach=%d" % coach]
        # The later element is drawn first: the life over the trail.
        for name, flag in (("frame", "gauge"), ("life", "life"), ("trail", "trail"), ("coach", "coach"),
                           ("mark1", "mark1"), ("mark2", "mark2")):
            lines.append("element path=%s/battle_gauge_%s_%s.act name=%s flag=%s" % (SCREENS, name, side, name, flag))
    lines += ["actor battle_round %s/hud_battle_round.tpl pos=640,%d" % (SCREENS, GAUGE_Y - 16),
              "widget QK_UIWidgetGroupHUD_Battle",
              "element path=%s/battle_round_name.act name=round flag=round" % SCREENS,
              "element path=%s/battle_round_counter.act name=counter flag=counter" % SCREENS]
    write(out, "hud_players_battle.isc.txt", "\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    gauges(out)
    round_hud(out)
    scene(out)


if __name__ == "__main__":
    main()
