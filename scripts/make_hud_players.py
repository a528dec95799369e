#!/usr/bin/env python3
"""Writes the readable sources of the song HUD's "players" layer.

    make_hud_players.py OUT_DIR

The layer holds four player panels; the HUD manager gives each dancing
player one and places it across the screen. A panel is a HUD player group
whose elements are its name, its remote lights, five stars and six rating
badges (pictures drawn by draw_hud_player.py), and whose tapes, played by
label, show them:
  INIT                      everything hidden;
  HUD_PlayerLed0..4         one light shown (0: the computer opponent),
  HUD_LedInit               the lights hidden;
  HUD_Star_1..5             that many stars lit, the newest one popping;
  HUD_Feedback_<rating>     the rating's badge pops up, holds and fades
                            (about 1.25 s), one rating at a time.
All tapes run on the engine clock (48 ticks a second). Positions are UI
reference units (1280 x 720 on screen), relative to the panel's position:
the light left of the name, the stars under it, the badge under the stars.

Writes *.tpl.txt, *.act.txt, *.tape.txt and hud_players.isc.txt, cooked by
datacook and tapecook; the file names are listed in the default data's
CMakeLists.txt.
"""

import os
import sys

SCREENS = "world/ui/screens"
PICTURES = "world/ui/screens/hud"
RATINGS = [("Bad", "bad"), ("OK", "ok"), ("Good", "good"), ("Perfect", "perfect"), ("Gold", "gold"),
           ("Bad_Gold", "badgold")]
STAR_X = [-60, -30, 0, 30, 60]
PANELS = 4
# The panels wait at the top left; the HUD places them across the screen.
PANEL_POS = (256, 40)


def write(out, name, text):
    with open(os.path.join(out, name), "w") as f:
        f.write(text)


def picture_template(out, name, texture, size, offset, comment):
    write(out, "hud_player_%s.tpl.txt" % name,
          "# %s\n"
          "class Actor_Template\n"
          "component UIComponent_Template is2D=1\n"
          "component QK_UIWidgetElement_Template\n"
          "component TextureGraphicComponent_Template texture=%s/%s.tga size=%d,%d posOffset=%d,%d "
          "draw2D=1 disableLight=1\n" % (comment, PICTURES, texture, size[0], size[1], -offset[0], -offset[1]))
    write(out, "hud_player_%s.act.txt" % name,
          "# The panel's %s.\nactor %s %s/hud_player_%s.tpl\n" % (name, name, SCREENS, name))


def alpha_clip(clip_id, actors, keys):
    lines = ["clip AlphaClip", "  id %d" % clip_id, "  start 0", "  duration %d" % max(1, keys[-1][0])]
    lines += ["  actor %s" % a for a in actors]
    lines += ["  key curve %d %g" % k for k in keys]
    return "\n".join(lines) + "\n"


def scale_clip(clip_id, actor, keys):
    lines = ["clip ScaleClip", "  id %d" % clip_id, "  start 0", "  duration %d" % keys[-1][0], "  actor %s" % actor]
    for t, v in keys:
        lines += ["  key curve_x %d %g" % (t, v), "  key curve_y %d %g" % (t, v)]
    return "\n".join(lines) + "\n"


def tape(out, label, comment, body):
    write(out, "hud_player_%s.tape.txt" % label.lower(),
          "# %s\nname %s/hud_player_%s.tape\nclock 2\n%s" % (comment, SCREENS, label.lower(), body))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    ratings = ["rating_%s" % short for _, short in RATINGS]
    stars = ["star%d" % (i + 1) for i in range(5)]
    leds = ["led%d" % i for i in range(5)]

    for name in ratings:
        picture_template(out, name, name, (160, 40), (0, 92), "A rating badge, under the stars.")
    for i, name in enumerate(stars):
        picture_template(out, name, "star", (26, 26), (STAR_X[i], 40), "Star %d of the row under the name." % (i + 1))
    for name in leds:
        picture_template(out, name, name, (28, 28), (-100, 0), "A remote light, left of the name.")
    write(out, "hud_player_name.tpl.txt",
          "# The player's name: a 2D UI text box, white on a dark shadow.\n"
          "class Actor_Template\n"
          "component QK_UIWidgetElement_Template\n"
          "component UITextBox_Template is2D=1\n"
          "style font=enginedata/fonts/default.fnt size=28 color=FFFFFFFF halign=1 anchor=4 shadow=2,2 "
          "shadowColor=FF202040\n")
    write(out, "hud_player_name.act.txt",
          "# The panel's name line, right of the light.\n"
          "actor name %s/hud_player_name.tpl\nuitext offset=10,0\n" % SCREENS)

    everything = ratings + stars + leds
    tape(out, "INIT", "Hides the panel's lights, stars and ratings.", alpha_clip(1, everything, [(0, 0), (1, 0)]))
    tape(out, "HUD_LedInit", "Hides the remote lights.", alpha_clip(1, leds, [(0, 0), (1, 0)]))
    for i, led in enumerate(leds):
        body = alpha_clip(1, [led], [(0, 1), (1, 1)])
        others = [o for o in leds if o != led]
        body += alpha_clip(2, others, [(0, 0), (1, 0)])
        tape(out, "HUD_PlayerLed%d" % i, "Shows light %d alone." % i, body)
    for n in range(1, 6):
        body = ""
        if n > 1:
            body += alpha_clip(1, stars[:n - 1], [(0, 1), (1, 1)])
        if n < 5:
            body += alpha_clip(2, stars[n:], [(0, 0), (1, 0)])
        body += alpha_clip(3, [stars[n - 1]], [(0, 0), (6, 1)])
        body += scale_clip(4, stars[n - 1], [(0, 2), (12, 1)])
        tape(out, "HUD_Star_%d" % n, "Lights %d stars, the last one popping." % n, body)
    for label, short in RATINGS:
        badge = "rating_%s" % short
        body = alpha_clip(1, [badge], [(0, 0), (4, 1), (48, 1), (60, 0)])
        body += scale_clip(2, badge, [(0, 1.4), (8, 1), (60, 1)])
        tape(out, "HUD_Feedback_%s" % label, "The %s badge pops up, holds and fades." % short, body)

    rack = ["group", "tape INIT %s/hud_player_init.tape" % SCREENS, "group",
            "tape HUD_LedInit %s/hud_player_hud_ledinit.tape" % SCREENS]
    rack += ["tape HUD_PlayerLed%d %s/hud_player_hud_playerled%d.tape" % (i, SCREENS, i) for i in range(5)]
    rack += ["group"] + ["tape HUD_Star_%d %s/hud_player_hud_star_%d.tape" % (n, SCREENS, n) for n in range(1, 6)]
    # A missed gold move plays to its end: alone in its group, no other
    # rating stops it.
    rack += ["group"] + ["tape HUD_Feedback_%s %s/hud_player_hud_feedback_%s.tape" % (label, SCREENS, label.lower())
                         for label, _ in RATINGS if label != "Bad_Gold"]
    rack += ["group", "tape HUD_Feedback_Bad_Gold %s/hud_player_hud_feedback_bad_gold.tape" % SCREENS]
    write(out, "hud_player_panel.tpl.txt",
          "# A player panel of the song HUD: a HUD player group of the classic mode in\n"
          "# the 2D UI (its UI component draws nothing); its tape case holds one group\n"
          "# each for the lights, the stars and the ratings, so a new one stops the last\n"
          "# (the missed gold move's badge in a group of its own).\n"
          "class Actor_Template\n"
          "component UIComponent_Template is2D=1\n"
          "component QK_UIWidgetGroupHUD_Player_Template mode=0\n"
          "component TapeCase_Template\n" + "\n".join(rack) + "\n")

    scene = ["# The HUD's \"players\" layer: four player panels waiting at the top left;",
             "# the HUD manager gives each dancing player one and places it."]
    for p in range(PANELS):
        scene.append("actor playerPanel%d %s/hud_player_panel.tpl pos=%d,%d" % (p, SCREENS, PANEL_POS[0], PANEL_POS[1]))
        scene.append("widget QK_UIWidgetGroupHUD_Player")
        # Named as the tapes address them (without a name an element takes its
        # file's base name).
        scene.append("element path=%s/hud_player_name.act name=name flag=Name" % SCREENS)
        for name in leds + stars + ratings:
            scene.append("element path=%s/hud_player_%s.act name=%s flag=%s" % (SCREENS, name, name, name))
    write(out, "hud_players.isc.txt", "\n".join(scene) + "\n")


if __name__ == "__main__":
    main()
