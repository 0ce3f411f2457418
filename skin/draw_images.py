#!/usr/bin/env python3
"""Draws every image of the skin with ImageMagick's convert and the CJK font, into an output folder.

Usage: draw_images.py OUTDIR [--convert PATH] [--font PATH]
The folder gets the images under the paths the skin and the program name them by
(skins/Vandrel/..., skins/icon/...). Button images are strips of three frames side by side:
normal, hover, pressed.
"""
import argparse
import math
import os
import subprocess
import sys

ACCENT = "#1E88E5"
ACCENT_LIGHT = "#42A5F5"
ACCENT_DARK = "#1565C0"
TEXT = "#333333"
SECONDARY = "#888888"


class Painter:
    def __init__(self, out, convert, font):
        self.out = out
        self.convert = convert
        self.font = font
        self.count = 0

    def path(self, rel):
        p = os.path.join(self.out, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        return p

    def run(self, args, rel):
        # PNG32 keeps 8-bit RGBA whatever the drawing used, which every image decoder reads.
        target = self.path(rel)
        if rel.endswith(".png"):
            target = "PNG32:" + target
        cmd = [self.convert] + args + ["-depth", "8", target]
        res = subprocess.run(cmd, capture_output=True, text=True)
        if res.returncode != 0:
            sys.exit("convert failed for %s: %s" % (rel, res.stderr.strip()))
        self.count += 1

    def text_args(self, text, size, colour, dx=0, dy=0, gravity="center"):
        if not text:
            return []
        return ["-font", self.font, "-pointsize", str(size), "-fill", colour, "-gravity", gravity,
                "-annotate", "%+d%+d" % (dx, dy), text]

    def strip(self, rel, frames):
        """Joins the frame images (lists of convert arguments, each making one frame) side by side."""
        args = []
        for f in frames:
            args += ["("] + f + [")"]
        self.run(args + ["-background", "none", "+append"], rel)


def rounded(w, h, fill, radius=4, stroke=None):
    d = ["-size", "%dx%d" % (w, h), "xc:none", "-fill", fill]
    if stroke:
        d += ["-stroke", stroke, "-strokewidth", "1"]
    else:
        d += ["-stroke", "none"]
    d += ["-draw", "roundrectangle 0,0 %d,%d %d,%d" % (w - 1, h - 1, radius, radius), "-stroke", "none"]
    return d


def star_points(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / 5
        pts.append("%.2f,%.2f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    return " ".join(pts)


def stars(p, rel, halves):
    """A 62 x 13 strip of five stars, the first `halves` half stars gold, the rest grey."""
    w, h, pitch = 62, 13, 12.5
    draw_grey, draw_gold = [], []
    for i in range(5):
        poly = "polygon " + star_points(6 + i * pitch, 6.8, 6.2, 2.6)
        draw_grey += ["-draw", poly]
        draw_gold += ["-draw", poly]
    fill_w = (halves // 2) * pitch + (halves % 2) * 6
    args = ["-size", "%dx%d" % (w, h), "xc:none", "-fill", "#D9D9D9"] + draw_grey
    if fill_w > 0:
        args += ["(", "-size", "%dx%d" % (w, h), "xc:none", "-fill", "#FFB300"] + draw_gold
        args += ["-crop", "%dx%d+0+0" % (int(round(fill_w)), h), "+repage", ")",
                 "-gravity", "northwest", "-composite"]
    p.run(args, rel)


def text_button(p, rel, label, colours, w=90, h=32, text_colours=("white", "white", "white"), border=None):
    frames = []
    for i in range(3):
        frames.append(rounded(w, h, colours[i], 4, border[i] if border else None) +
                      p.text_args(label, 13, text_colours[i]))
    p.strip(rel, frames)


def glyph_button(p, rel, size, draws, colours, back=None):
    """Small icon buttons: the same drawing in three colours, on an optional back per frame."""
    frames = []
    for i in range(3):
        f = ["-size", "%dx%d" % size, "xc:none"]
        if back and back[i]:
            f += ["-fill", back[i], "-draw", "roundrectangle 0,0 %d,%d 3,3" % (size[0] - 1, size[1] - 1)]
        f += ["-fill", colours[i], "-stroke", colours[i]] + draws + ["-stroke", "none"]
        frames.append(f)
    p.strip(rel, frames)


# Row and list images that the program names by path.
def draw_program_images(p):
    blue = (ACCENT, ACCENT_LIGHT, ACCENT_DARK)
    green = ("#43A047", "#66BB6A", "#2E7D32")
    orange = ("#FB8C00", "#FFA726", "#EF6C00")
    white = ("#FFFFFF", "#EAF3FD", "#D4E7FA")
    red = ("#FFFFFF", "#FDECEA", "#F9D6D2")
    d = "skins/Vandrel/default/"
    text_button(p, d + "ONE_KEY_SETUP.png", "一键安装", blue)
    text_button(p, d + "SOFT_UPDATE.png", "升级", orange)
    text_button(p, d + "ONE_KEYUPDATE.png", "一键升级", orange)
    text_button(p, d + "SETUP_VNDL.png", "安装", green)
    text_button(p, d + "OPEN_SOFT.png", "打开", white, text_colours=(ACCENT, ACCENT, ACCENT_DARK),
                border=(ACCENT, ACCENT, ACCENT_DARK))
    text_button(p, d + "SOFT_UNINSTALL.png", "卸载", red, text_colours=("#E53935", "#E53935", "#C62828"),
                border=("#E53935", "#E53935", "#C62828"))
    small = (SECONDARY, ACCENT, ACCENT_DARK)
    glyph_button(p, d + "VNDL_BEGIN.png", (16, 16), ["-draw", "polygon 5,3 13,8 5,13"], small)
    glyph_button(p, d + "VNDL_PAUSE.png", (16, 16),
                 ["-draw", "rectangle 4,3 6,13", "-draw", "rectangle 10,3 12,13"], small)
    glyph_button(p, d + "VNDL_DEL.png", (16, 16),
                 ["-strokewidth", "2", "-draw", "line 4,4 12,12", "-draw", "line 12,4 4,12"],
                 (SECONDARY, "#E53935", "#C62828"))

    pt = "skins/Vandrel/point/"
    for n in range(11):
        stars(p, pt + "Score_%d.png" % n, n)
    for band in range(10):
        stars(p, pt + "%d-%d.png" % (band * 10 + 1, band * 10 + 10), band + 1)
    stars(p, pt + "00.png", 0)

    # Icon of installed programs without one: a window with a blue title bar.
    p.run(["(", "-size", "48x48", "xc:none", "-fill", "#F5F5F5", "-stroke", "#9E9E9E",
           "-draw", "roundrectangle 4,6 43,41 3,3", "-stroke", "none", "-fill", ACCENT,
           "-draw", "roundrectangle 4,6 43,14 3,3", "-draw", "rectangle 4,11 43,14", "-fill", "#BDBDBD",
           "-draw", "rectangle 10,20 37,22", "-draw", "rectangle 10,26 31,28", "-draw", "rectangle 10,32 25,34",
           ")", "(", "-clone", "0", "-resize", "32x32", ")", "(", "-clone", "0", "-resize", "16x16", ")"],
          "skins/Vandrel/ico/default.ico")
    draw_package_icon(p, "skins/icon/vandrel.png", 48)


def draw_package_icon(p, rel, size):
    """The program's mark: a white V on a blue rounded square."""
    s = size / 48.0
    args = ["-size", "%dx%d" % (size, size), "gradient:#42A5F5-#1565C0",
         "(", "-size", "%dx%d" % (size, size), "xc:black", "-fill", "white",
         "-draw", "roundrectangle %d,%d %d,%d %d,%d" % (2 * s, 2 * s, size - 1 - 2 * s, size - 1 - 2 * s,
                                                        9 * s, 9 * s), ")",
         "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-compose", "over",
         "-fill", "white", "-draw", "polygon %s" % " ".join(
             "%.1f,%.1f" % (x * s, y * s) for x, y in
             [(12, 13), (18.5, 13), (24, 29), (29.5, 13), (36, 13), (27, 36), (21, 36)])]
    p.run(args, rel)


# Images of the skin's own windows, named in its XML.
def draw_window_images(p):
    u = "skins/Vandrel/ui/"
    p.run(["-size", "90x960", "gradient:#1E88E5-#1565C0", "-rotate", "-90"], u + "caption_bg.png")
    p.run(["-size", "40x480", "gradient:#1E88E5-#1976D2", "-rotate", "-90"], u + "dialog_caption.png")
    draw_package_icon(p, u + "logo.png", 32)
    # The program's icon (window, tray) at 48, 32 and 16 pixels, each drawn at its own size.
    tmp = [p.path(u + "_icon%d.png" % n) for n in (48, 32, 16)]
    for n, t in zip((48, 32, 16), tmp):
        draw_package_icon(p, os.path.relpath(t, p.out), n)
    p.run(tmp, u + "vandrel.ico")
    for t in tmp:
        os.remove(t)

    # Caption buttons, 30 x 26: a light back on hover, red for close.
    backs = (None, "#FFFFFF33", "#00000033")
    glyph_button(p, u + "btn_min.png", (30, 26), ["-strokewidth", "1.5", "-draw", "line 10,13 20,13"],
                 ("white", "white", "white"), backs)
    glyph_button(p, u + "btn_close.png", (30, 26),
                 ["-strokewidth", "1.5", "-draw", "line 10,8 20,18", "-draw", "line 20,8 10,18"],
                 ("white", "white", "white"), (None, "#E81123", "#B70F1D"))
    glyph_button(p, u + "btn_menu.png", (30, 26),
                 ["-strokewidth", "1.5", "-draw", "line 9,8 21,8", "-draw", "line 9,13 21,13",
                  "-draw", "line 9,18 21,18"], ("white", "white", "white"), backs)
    # Close button of the dialogs, on their blue caption.
    glyph_button(p, u + "dlg_close.png", (30, 26),
                 ["-strokewidth", "1.5", "-draw", "line 10,8 20,18", "-draw", "line 20,8 10,18"],
                 ("white", "white", "white"), (None, "#E81123", "#B70F1D"))

    # Page strip icons, 36 x 36, white lines; a tab's back shows hover and selection.
    icons = {
        "home": ["-draw", "polygon 18,5 4,17 8,17 8,31 28,31 28,17 32,17", "-fill", "#1E88E5",
                 "-draw", "rectangle 15,22 21,31"],
        "treasury": ["-draw", "roundrectangle 5,5 16,16 2,2", "-draw", "roundrectangle 20,5 31,16 2,2",
                     "-draw", "roundrectangle 5,20 16,31 2,2", "-draw", "roundrectangle 20,20 31,31 2,2"],
        "update": ["-draw", "circle 18,18 18,4", "-fill", "#1E88E5", "-draw", "polygon 18,9 10,18 15,18 15,27 21,27 21,18 26,18"],
        "uninstall": ["-draw", "rectangle 7,8 29,11", "-draw", "rectangle 14,5 22,8",
                      "-draw", "polygon 9,12 27,12 25,31 11,31", "-fill", "#1E88E5",
                      "-draw", "rectangle 14,15 15,28", "-draw", "rectangle 20,15 21,28"],
        "download": ["-draw", "polygon 14,4 22,4 22,15 28,15 18,25 8,15 14,15",
                     "-draw", "rectangle 5,28 31,31"],
        "search": ["-fill", "none", "-stroke", "white", "-strokewidth", "3.5", "-draw", "circle 15,15 15,6",
                   "-draw", "line 22,22 30,30"],
    }
    for name, draw in icons.items():
        p.run(["-size", "36x36", "xc:none", "-fill", "white"] + draw, u + "tab_%s.png" % name)
    # Backs drawn under the hovered and the selected tab of each strip.
    p.run(["-size", "80x82", "xc:none", "-fill", "#FFFFFF22", "-draw", "roundrectangle 0,0 79,81 6,6"],
          u + "tab_main_hover.png")
    p.run(["-size", "80x82", "xc:none", "-fill", "#FFFFFF48", "-draw", "roundrectangle 0,0 79,81 6,6"],
          u + "tab_main_select.png")
    p.run(["-size", "100x36", "xc:#EAF3FD"], u + "tab_category_hover.png")
    p.run(["-size", "100x36", "xc:#DCEBFB", "-fill", ACCENT, "-draw", "rectangle 0,33 99,35"],
          u + "tab_category_select.png")
    p.run(["-size", "110x36", "xc:#F3F8FE"], u + "tab_sub_hover.png")
    p.run(["-size", "110x36", "xc:none", "-fill", ACCENT, "-draw", "rectangle 0,33 109,35"],
          u + "tab_sub_select.png")
    # Search image of the search box, 20 x 20: the box makes it clickable as a strip of four
    # frames (normal, hover, pressed, disabled).
    lens = ["-fill", "none", "-strokewidth", "2", "-draw", "circle 8,8 8,3", "-draw", "line 12,12 17,17"]
    p.strip(u + "search.png", [["-size", "20x20", "xc:none", "-stroke", c] + lens
                               for c in (SECONDARY, ACCENT, ACCENT_DARK, "#C8C8C8")])
    # Arrows that scroll a category strip (24 x 24).
    glyph_button(p, u + "arrow_left.png", (24, 24), ["-draw", "polygon 14,7 9,12 14,17"],
                 (SECONDARY, ACCENT, ACCENT_DARK), (None, "#EAF3FD", "#DCEBFB"))
    glyph_button(p, u + "arrow_right.png", (24, 24), ["-draw", "polygon 10,7 15,12 10,17"],
                 (SECONDARY, ACCENT, ACCENT_DARK), (None, "#EAF3FD", "#DCEBFB"))
    # Tree toggles, 16 x 16: collapsed and expanded, each normal, hover and pressed.
    toggles = []
    for draw in (["-draw", "polygon 6,4 11,8 6,12"], ["-draw", "polygon 4,6 12,6 8,11"]):
        for colour in (SECONDARY, ACCENT, ACCENT_DARK):
            toggles.append(["-size", "16x16", "xc:none", "-fill", colour] + draw)
    p.strip(u + "tree_toggle.png", toggles)
    # Separator line of the tree's group rows; the tree stretches its left part over the row.
    p.run(["-size", "40x1", "xc:#E6E6E6"], u + "row_sep.png")
    # Tree check boxes, 16 x 16, six frames: unchecked, unchecked under the mouse, checked,
    # checked pressed, checked under the mouse, disabled.
    box = ["-draw", "roundrectangle 1,1 14,14 2,2"]
    tick = ["-stroke", "#FFFFFF", "-strokewidth", "2", "-fill", "none", "-draw", "polyline 4,8 7,11 12,5"]
    checks = [["-size", "16x16", "xc:none", "-fill", "#FFFFFF", "-stroke", SECONDARY] + box,
              ["-size", "16x16", "xc:none", "-fill", "#FFFFFF", "-stroke", ACCENT] + box,
              ["-size", "16x16", "xc:none", "-fill", ACCENT, "-stroke", ACCENT] + box + tick,
              ["-size", "16x16", "xc:none", "-fill", ACCENT_DARK, "-stroke", ACCENT_DARK] + box + tick,
              ["-size", "16x16", "xc:none", "-fill", ACCENT_LIGHT, "-stroke", ACCENT_LIGHT] + box + tick,
              ["-size", "16x16", "xc:none", "-fill", "#EEEEEE", "-stroke", "#C8C8C8"] + box]
    p.strip(u + "tree_check.png", checks)
    p.strip(u + "btn_page.png", [rounded(26, 26, "#FFFFFF", 3, "#D0D0D0"), rounded(26, 26, "#EAF3FD", 3, ACCENT),
                                 rounded(26, 26, "#DCEBFB", 3, ACCENT_DARK)])
    p.strip(u + "btn_pagewide.png", [rounded(54, 26, "#FFFFFF", 3, "#D0D0D0"), rounded(54, 26, "#EAF3FD", 3, ACCENT),
                                     rounded(54, 26, "#DCEBFB", 3, ACCENT_DARK)])
    # Dialog buttons without text (the toolkit draws the title over them), 80 x 30.
    p.strip(u + "btn_primary.png", [rounded(80, 30, ACCENT), rounded(80, 30, ACCENT_LIGHT),
                                    rounded(80, 30, ACCENT_DARK)])
    p.strip(u + "btn_normal.png", [rounded(80, 30, "#FFFFFF", 4, "#C8C8C8"), rounded(80, 30, "#F3F8FE", 4, ACCENT),
                                   rounded(80, 30, "#E3EEFB", 4, ACCENT_DARK)])
    # Small text-style button of the download page (90 x 26).
    p.strip(u + "btn_link.png", [rounded(90, 26, "#FFFFFF", 3, "#D0D0D0"), rounded(90, 26, "#F3F8FE", 3, ACCENT),
                                 rounded(90, 26, "#E3EEFB", 3, ACCENT_DARK)])
    # Back button of the home page (26 x 26, an arrow).
    glyph_button(p, u + "btn_back.png", (26, 26), ["-draw", "polygon 8,13 15,6 15,11 20,11 20,15 15,15 15,20"],
                 (SECONDARY, ACCENT, ACCENT_DARK), ("#FFFFFFCC", "#EAF3FD", "#DCEBFB"))
    # Frame of edit boxes and combo boxes.
    p.run(rounded(220, 28, "#FFFFFF", 3, "#C8C8C8"), u + "edit_frame.png")
    # Frames of the caption's search box: normal, hover, focused, disabled.
    p.strip(u + "edit_search.png", [rounded(226, 28, "#FFFFFF", 4, "#FFFFFF"), rounded(226, 28, "#FFFFFF", 4, ACCENT_LIGHT),
                                    rounded(226, 28, "#FFFFFF", 4, ACCENT_DARK), rounded(226, 28, "#EEEEEE", 4, "#D0D0D0")])
    glyph_button(p, u + "combo_arrow.png", (20, 20), ["-draw", "polygon 6,8 14,8 10,13"],
                 (SECONDARY, ACCENT, ACCENT_DARK))
    # Menu item hover back and a menu separator.
    p.run(["-size", "140x28", "xc:#EAF3FD"], u + "menu_hover.png")
    # Notification toast back.
    p.run(rounded(300, 100, "#FFFFFF", 6, "#C8C8C8"), u + "toast_bg.png")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--convert", default="convert")
    ap.add_argument("--font", default="/usr/share/fonts/truetype/wqy/wqy-microhei.ttc")
    a = ap.parse_args()
    p = Painter(a.out, a.convert, a.font)
    draw_program_images(p)
    draw_window_images(p)
    print("drew %d images into %s" % (p.count, a.out))


if __name__ == "__main__":
    main()
