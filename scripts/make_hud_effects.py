#!/usr/bin/env python3
"""Writes the readable sources and pictures of the song HUD's smaller layers.

    make_hud_effects.py OUT_DIR

The layers, by their UI scene keys:
  hud_raceline   the race gauge at the left: a track, its fill (the best
                 score, custom clock "show_bg.tape"), one beacon per player,
                 a column in his colour rising with his score (custom
                 clocks "set_player_0N.tape"),
                 and five stars over it, lit one per star level reached;
  hud_goldmove   the beat pulse at the top right (a ring beating on the
                 gameplay music's pulse clock) and the gold move effects on
                 the same actor: "GOLDASPIRATION" shows a GOLD MOVE banner
                 two seconds ahead, "GOLDEXPLODE" bursts it;
  hud_pauseIcon  the pause symbol in the middle of the screen ("IN", "OUT");
  hud_karaoke    the karaoke meters, added to the lyrics layer: the singer's
                 volume meter (custom clock "set_volume.tape"), shown only
                 while a microphone is active, and the sung phrase's rating.
Pictures (PNG, drawn here with the player panel's letters) go to OUT_DIR too.
Positions are UI reference units (1280 x 720 on screen, y down) relative to
the group's position; engine-clock tapes run at 48 ticks a second.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_demo_atlas import write_png  # noqa: E402
from draw_hud_player import LEDS, badge, star  # noqa: E402

SCREENS = "world/ui/screens"
PICTURES = "world/ui/screens/hud"
TRACK_HEIGHT = 220
TRACK = (44, TRACK_HEIGHT)
# The beacons stand around this x, 20 apart at most (the widget's table).
CENTRE = 10


def write(out, name, text):
    with open(os.path.join(out, name), "w") as f:
        f.write(text)


def element(out, name, texture=None, size=(0, 0), offset=(0, 0), comment="", layer=None):
    """An element: a 2D picture drawn `offset` (right, down) from its actor's
    position, or a bare anchor without a picture; `layer` names the update
    layer it runs in (the gameplay one when None)."""
    body = "# %s\nclass Actor_Template\n" % comment
    if layer:
        body += "updateLayer %s\n" % layer
    body += "component UIComponent_Template is2D=1\ncomponent QK_UIWidgetElement_Template\n"
    if texture:
        body += ("component TextureGraphicComponent_Template texture=%s/%s.tga size=%d,%d posOffset=%d,%d "
                 "draw2D=1 disableLight=1\n" % (PICTURES, texture, size[0], size[1], -offset[0], -offset[1]))
    write(out, "%s.tpl.txt" % name, body)
    write(out, "%s.act.txt" % name, "# %s\nactor %s %s/%s.tpl\n" % (comment, name, SCREENS, name))


def clip(kind, clip_id, actors, curves, duration):
    lines = ["clip %s" % kind, "  id %d" % clip_id, "  start 0", "  duration %d" % duration]
    lines += ["  actor %s" % a for a in actors]
    for curve, keys in curves:
        lines += ["  key %s %d %g" % (curve, t, v) for t, v in keys]
    return "\n".join(lines) + "\n"


def alpha(clip_id, actors, keys):
    return clip("AlphaClip", clip_id, actors, [("curve", keys)], max(1, keys[-1][0]))


def scale(clip_id, actors, keys_x, keys_y=None):
    keys_y = keys_y or keys_x
    return clip("ScaleClip", clip_id, actors, [("curve_x", keys_x), ("curve_y", keys_y)],
                max(keys_x[-1][0], keys_y[-1][0]))


def tape(out, name, clock, comment, body):
    write(out, "%s.tape.txt" % name, "# %s\nname %s/%s.tape\nclock %d\n%s" % (comment, SCREENS, name, clock, body))


def group_template(out, name, component, comment, rack, extra=(), layer=None):
    lines = ["# " + line for line in comment.split("\n")]
    lines += ["class Actor_Template"] + (["updateLayer %s" % layer] if layer else [])
    lines += ["component UIComponent_Template is2D=1", "component %s mode=0" % component]
    lines += ["component %s" % c for c in extra]
    lines += ["component TapeCase_Template"] + rack
    write(out, "%s.tpl.txt" % name, "\n".join(lines) + "\n")


def rack_entry(label, name):
    return "tape %s %s/%s.tape" % (label, SCREENS, name)


# ---------------------------------------------------------------- pictures

def bar(width, height, fill, rim):
    def pixel(x, y):
        if x < 2 or y < 2 or x >= width - 2 or y >= height - 2:
            return rim + (255,)
        return fill
    return width, height, pixel


def ring(size, colour, thickness):
    def pixel(x, y):
        d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2)
        return colour + (255,) if size / 2 - 1 - thickness <= d <= size / 2 - 1 else (0, 0, 0, 0)
    return size, size, pixel


def burst(size):
    def pixel(x, y):
        dx, dy = x + 0.5 - size / 2, y + 0.5 - size / 2
        d = math.hypot(dx, dy)
        ray = abs(math.cos(6 * math.atan2(dy, dx)))
        if d < size / 2 * (0.35 + 0.6 * ray ** 4):
            return (255, 220, 60, 255) if d < size / 5 else (250, 170, 30, 255)
        return (0, 0, 0, 0)
    return size, size, pixel


def pause_symbol(size):
    def pixel(x, y):
        dx, dy = x + 0.5 - size / 2, y + 0.5 - size / 2
        if math.hypot(dx, dy) > size / 2 - 1:
            return (0, 0, 0, 0)
        if abs(dy) < size * 0.22 and size * 0.07 < abs(dx) < size * 0.2:
            return (255, 255, 255, 255)
        return (40, 40, 70, 230)
    return size, size, pixel


def draw(out):
    pictures = {
        "raceline_track": bar(TRACK[0], TRACK[1], (0, 0, 0, 0), (120, 120, 160)),
        "raceline_fill": bar(TRACK[0] - 4, TRACK[1], (230, 200, 60, 110), (230, 200, 60)),
        "beatpulse": ring(40, (120, 200, 255), 4),
        "goldmove_banner": badge("GOLD MOVE", (240, 190, 40), (150, 110, 10), (90, 50, 0), width=200, height=40),
        "goldmove_burst": burst(96),
        "pause_icon": pause_symbol(96),
        "vumeter_frame": bar(20, 120, (20, 20, 40, 200), (160, 160, 200)),
        "vumeter_level": bar(14, 114, (60, 220, 120, 255), (60, 220, 120)),
    }
    for n in range(1, 5):
        pictures["raceline_beacon%d" % n] = bar(8, TRACK_HEIGHT, LEDS[n] + (255,), LEDS[n])
    for name, (w, h, pixel) in pictures.items():
        write_png(os.path.join(out, "%s.png" % name), w, h, pixel)
    write_png(os.path.join(out, "raceline_star.png"), *star(20))
    return sorted(pictures) + ["raceline_star"]


# ---------------------------------------------------------------- raceline

def raceline(out):
    beacons = ["Player%02d" % n for n in range(1, 5)]
    tops = ["PlayerTop%02d" % n for n in range(1, 5)]
    stars = ["raceline_star%d" % n for n in range(1, 6)]
    element(out, "raceline_track", "raceline_track", TRACK, (CENTRE, -TRACK_HEIGHT // 2),
            "The gauge's track, standing on the group's position.")
    # Scaled from its foot: drawn centred on its actor, which sits at the
    # track's foot, and half its height up.
    element(out, "raceline_fill", "raceline_fill", (TRACK[0] - 4, TRACK_HEIGHT), (CENTRE, -TRACK_HEIGHT // 2),
            "The gauge's fill: the best score.")
    element(out, "raceline_anchor", comment="A beacon's foot on the gauge, moved sideways by the widget.")
    for n in range(1, 5):
        element(out, "raceline_top%d" % n, "raceline_beacon%d" % n, (8, TRACK_HEIGHT), (0, -TRACK_HEIGHT // 2),
                "Player %d's beacon: a column rising from its foot with his score." % n)
    for n in range(1, 6):
        element(out, "raceline_star%d" % n, "raceline_star", (20, 20), (CENTRE + 20 * (n - 3), -TRACK_HEIGHT - 24),
                "Star %d over the gauge." % n)

    tape(out, "raceline_init", 2, "Hides the gauge's stars.", alpha(1, stars, [(0, 0), (1, 0)]))
    for n in range(1, 6):
        body = ""
        if n > 1:
            body += alpha(1, stars[:n - 1], [(0, 1), (1, 1)])
        if n < 5:
            body += alpha(2, stars[n:], [(0, 0), (1, 0)])
        body += alpha(3, [stars[n - 1]], [(0, 0), (6, 1)])
        body += scale(4, [stars[n - 1]], [(0, 2), (12, 1)])
        tape(out, "raceline_star_%d" % n, 2, "Lights %d stars, the last one popping." % n, body)
    # Custom clocks: the widget sets how far into these tapes they stand.
    for n in range(1, 5):
        tape(out, "set_player_%02d" % n, 3, "Player %d's beacon from the foot of the gauge (0) to its top (1)." % n,
             scale(1, [tops[n - 1]], [(0, 1), (100, 1)], [(0, 0), (100, 1)]))
    tape(out, "show_bg", 3, "The fill from nothing (0) to the whole gauge (1).",
         scale(1, ["fill"], [(0, 1), (100, 1)], [(0, 0), (100, 1)]))

    rack = ["group", rack_entry("INIT", "raceline_init")]
    for n in range(1, 5):
        rack += ["group", rack_entry("SET_PLAYER_%02d" % n, "set_player_%02d" % n)]
    rack += ["group", rack_entry("SET_BG", "show_bg")]
    rack += ["group"] + [rack_entry("HUD_Star_%d" % n, "raceline_star_%d" % n) for n in range(1, 6)]
    group_template(out, "hud_raceline", "QK_UIWidgetGroupHUD_Raceline_Template",
                   "The race gauge: a HUD raceline group of the classic mode in the 2D UI. Its\n"
                   "beacons and fill follow custom-clock tapes whose progression the widget sets.",
                   rack)
    scene = ["# The HUD's \"raceline\" layer: the race gauge at the left of the screen.",
             "actor raceline %s/hud_raceline.tpl pos=80,470" % SCREENS,
             "widget QK_UIWidgetGroupHUD_Raceline",
             "element path=%s/raceline_track.act name=track flag=Track" % SCREENS,
             "element path=%s/raceline_fill.act name=fill flag=Fill" % SCREENS]
    for n in range(1, 5):
        scene.append("element path=%s/raceline_anchor.act name=%s flag=%s" % (SCREENS, beacons[n - 1], beacons[n - 1]))
    for n in range(1, 5):
        # Bound to its foot (element 2 + n - 1), so it follows it sideways.
        scene.append("element path=%s/raceline_top%d.act name=%s flag=%s parent=%d"
                     % (SCREENS, n, tops[n - 1], tops[n - 1], 1 + n))
    for n in range(1, 6):
        scene.append("element path=%s/raceline_star%d.act name=%s flag=Star%d" % (SCREENS, n, stars[n - 1], n))
    write(out, "hud_raceline.isc.txt", "\n".join(scene) + "\n")


# ---------------------------------------------------------------- gold move and beat pulse

def goldmove(out):
    element(out, "beatpulse_ring", "beatpulse", (40, 40), (100, -110), "The beat pulse's ring, at the top right.")
    element(out, "goldmove_banner", "goldmove_banner", (200, 40), (0, 0), "The gold move's announcement.")
    element(out, "goldmove_burst", "goldmove_burst", (96, 96), (0, 0), "The gold move's burst.")
    tape(out, "goldmove_init", 2, "Hides the gold move's pictures.", alpha(1, ["banner", "burst"], [(0, 0), (1, 0)]))
    tape(out, "beatpulse_show", 2, "Shows the ring.", alpha(1, ["ring"], [(0, 1), (1, 1)]))
    tape(out, "beatpulse_hide", 2, "Hides the ring.", alpha(1, ["ring"], [(0, 0), (1, 0)]))
    # The pulse clock counts 24 ticks a beat from the bar's first beat.
    keys = []
    for beat in range(4):
        keys += [(24 * beat, 1.5), (24 * beat + 10, 1.0)]
    keys.append((96, 1.5))
    tape(out, "beatpulse_beat", 4, "The ring beats: large on each beat, settling within it.",
         scale(1, ["ring"], keys))
    # Two seconds ahead of the move: the banner fades in and swells.
    tape(out, "goldmove_aspiration", 2, "The GOLD MOVE banner comes in over the two seconds before the move.",
         alpha(1, ["banner"], [(0, 0), (24, 1), (94, 1), (96, 0)]) +
         scale(2, ["banner"], [(0, 0.6), (24, 1.0), (90, 1.15), (96, 1.15)]))
    tape(out, "goldmove_explode", 2, "The burst on the move.",
         alpha(1, ["burst"], [(0, 1), (8, 1), (30, 0)]) + scale(2, ["burst"], [(0, 0.3), (12, 1.4), (30, 1.8)]))
    rack = ["group", rack_entry("INIT", "goldmove_init"), "group", rack_entry("SHOW", "beatpulse_show"),
            rack_entry("HIDE", "beatpulse_hide"), "group", rack_entry("HUD_Beat", "beatpulse_beat"),
            "group", rack_entry("GOLDASPIRATION", "goldmove_aspiration"),
            "group", rack_entry("GOLDEXPLODE", "goldmove_explode")]
    group_template(out, "hud_goldmove", "QK_BeatPulseComponent_Template",
                   "The beat pulse (a HUD group of the classic mode) and, on the same actor and\n"
                   "tape case, the gold move effects.",
                   rack, extra=["QK_GoldMoveComponent_Template"])
    scene = ["# The HUD's \"goldmove\" layer: the beat pulse at the top right, the gold move",
             "# banner and burst right of the stage, over the lyrics.",
             "actor goldmove %s/hud_goldmove.tpl pos=1124,180" % SCREENS,
             "widget QK_BeatPulseComponent",
             "element path=%s/beatpulse_ring.act name=ring flag=Ring" % SCREENS,
             "element path=%s/goldmove_banner.act name=banner flag=Banner" % SCREENS,
             "element path=%s/goldmove_burst.act name=burst flag=Burst" % SCREENS]
    write(out, "hud_goldmove.isc.txt", "\n".join(scene) + "\n")


# ---------------------------------------------------------------- pause icon

def pause_icon(out):
    # The pause freezes the gameplay's update layer: the symbol and its tapes
    # run in the menus' layer, so they come in while the song is paused.
    element(out, "pause_symbol", "pause_icon", (96, 96), (0, 0), "The pause symbol.", layer="Menu")
    tape(out, "pause_icon_init", 2, "Hides the symbol.", alpha(1, ["symbol"], [(0, 0), (1, 0)]))
    tape(out, "pause_icon_in", 2, "The symbol comes in.", alpha(1, ["symbol"], [(0, 0), (8, 1)]) +
         scale(2, ["symbol"], [(0, 1.5), (8, 1)]))
    tape(out, "pause_icon_out", 2, "The symbol goes.", alpha(1, ["symbol"], [(0, 0), (1, 0)]))
    rack = ["group", rack_entry("INIT", "pause_icon_init"), rack_entry("IN", "pause_icon_in"),
            rack_entry("OUT", "pause_icon_out")]
    group_template(out, "hud_pause_icon", "QK_UIWidgetGroupHUD_PauseIcon_Template",
                   "The pause symbol: a HUD pause icon group of the classic mode.", rack, layer="Menu")
    scene = ["# The HUD's \"pause_icon\" layer: the pause symbol in the middle of the screen.",
             "actor pauseIcon %s/hud_pause_icon.tpl pos=640,330" % SCREENS,
             "widget QK_UIWidgetGroupHUD_PauseIcon",
             "element path=%s/pause_symbol.act name=symbol flag=Symbol" % SCREENS]
    write(out, "hud_pauseIcon.isc.txt", "\n".join(scene) + "\n")


# ---------------------------------------------------------------- karaoke meters

def karaoke(out):
    element(out, "vumeter_frame", "vumeter_frame", (20, 120), (0, -60), "The volume meter's frame.")
    element(out, "vumeter_level", "vumeter_level", (14, 114), (0, -60), "The volume meter's level.")
    tape(out, "vumeter_init", 2, "The meter hidden.", alpha(1, ["frame", "level"], [(0, 0), (1, 0)]))
    tape(out, "vumeter_hide", 2, "Hides the meter.", alpha(1, ["frame", "level"], [(0, 0), (1, 0)]))
    tape(out, "vumeter_show", 2, "Shows the meter.", alpha(1, ["frame", "level"], [(0, 1), (1, 1)]))
    tape(out, "set_volume", 3, "The level from silence (0) to full voice (1).",
         scale(1, ["level"], [(0, 1), (100, 1)], [(0, 0), (100, 1)]))
    rack = ["group", rack_entry("INIT", "vumeter_init"), rack_entry("HIDE", "vumeter_hide"),
            rack_entry("SHOW", "vumeter_show"), "group", rack_entry("HUD_Set_Value", "set_volume")]
    group_template(out, "hud_vumeter", "QK_UIWidgetGroupHUD_Vumeter_Template",
                   "The singer's volume meter: a HUD vumeter group of the classic mode whose\n"
                   "level follows the custom-clock tape set_volume.tape.", rack)

    ratings = [("HUD_Feedback_OK", "ok"), ("HUD_Feedback_Good", "good"), ("HUD_Feedback_Perfefct", "perfect")]
    for _, short in ratings:
        write(out, "phrase_%s.tpl.txt" % short,
              "# The sung phrase's %s badge.\nclass Actor_Template\ncomponent UIComponent_Template is2D=1\n"
              "component QK_UIWidgetElement_Template\ncomponent TextureGraphicComponent_Template "
              "texture=%s/rating_%s.tga size=120,30 posOffset=0,0 draw2D=1 disableLight=1\n" % (short, PICTURES, short))
        write(out, "phrase_%s.act.txt" % short, "# The sung phrase's %s badge.\nactor phrase_%s %s/phrase_%s.tpl\n"
              % (short, short, SCREENS, short))
    badges = ["phrase_%s" % short for _, short in ratings]
    tape(out, "phrase_init", 2, "Hides the phrase's badges.", alpha(1, badges, [(0, 0), (1, 0)]))
    for label, short in ratings:
        tape(out, "phrase_%s" % short, 2, "The %s badge pops up, holds and fades." % short,
             alpha(1, ["phrase_%s" % short], [(0, 0), (4, 1), (48, 1), (60, 0)]) +
             scale(2, ["phrase_%s" % short], [(0, 1.4), (8, 1), (60, 1)]))
    rack = ["group", rack_entry("INIT", "phrase_init"), "group"]
    rack += [rack_entry(label, "phrase_%s" % short) for label, short in ratings]
    group_template(out, "hud_phrase_rating", "QK_UIWidgetGroupHUD_LyricsScoreFeedback_Template",
                   "The sung phrase's rating: a HUD group of the classic mode.", rack)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    draw(out)
    raceline(out)
    goldmove(out)
    pause_icon(out)
    karaoke(out)


if __name__ == "__main__":
    main()
