"""The main menu's content: its scene, the squad and display fighters, the skin shop's looks
(materials, textures, icons, the row template; the items themselves are catalogue.py's) and what
the arenas need of the shop and of the squad component. make_content.py calls write_all(); run
that script, not this one."""
import math
import os
import struct
import zlib

import content as mc
import figures
from catalogue import MATERIAL_ITEMS, PEDESTALS, SKINS, skin_items, skin_shop
from content import comp, node, portrait, screen_canvas

# ---------------------------------------------------------------------------------------------
# Pictures (written without any imaging library)


def png(rel, w, h, pixel):
    rows = b"".join(b"\0" + bytes(max(0, min(255, int(c))) for x in range(w) for c in pixel(x, y))
                    for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    mc.WRITTEN.append(rel)
    path = os.path.join(mc.ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def rgb(c):
    return [255 * v for v in c[:3]]


def camo(x, y):
    # Three greens in soft blobs.
    v = math.sin(x * 0.31) + math.sin(y * 0.27 + x * 0.11) + math.sin((x + y) * 0.17)
    c = (0.18, 0.3, 0.12) if v < -0.6 else (0.32, 0.45, 0.2) if v < 0.7 else (0.55, 0.5, 0.3)
    return rgb(c) + [255]


def tiger(x, y):
    v = math.sin((x + 8 * math.sin(y * 0.2)) * 0.45)
    return rgb((0.95, 0.55, 0.1) if v > -0.35 else (0.12, 0.08, 0.05)) + [255]


def shirt_icon(fill, pattern=None, glow=None):
    """A rounded tile with a T-shirt in the skin's look."""
    def px(x, y):
        cx, cy = x - 31.5, y - 31.5
        corner = max(abs(cx) - 22, 0) ** 2 + max(abs(cy) - 22, 0) ** 2
        if corner > 100:
            return [0, 0, 0, 0]
        bg = [38 + y * 0.6, 42 + y * 0.6, 70 + y * 0.8, 255]
        body = abs(cx) < 13 and -14 < cy < 20
        sleeve = -14 < cy < -2 and 13 <= abs(cx) < 24 and (cy + 14) > (abs(cx) - 13) * 0.5
        collar = cx * cx + (cy + 16) ** 2 < 36
        if (body or sleeve) and not collar:
            c = pattern(x * 2, y * 2)[:3] if pattern else rgb(fill)
            shade = 1.0 - (cy + 14) * 0.006 - (0.12 if sleeve else 0.0)
            return [c[0] * shade, c[1] * shade, c[2] * shade, 255]
        if glow:
            d = math.hypot(cx, cy)
            k = max(0.0, 1.0 - abs(d - 26) / 6.0)
            return [bg[i] * (1 - k) + 255 * glow[i] * k for i in range(3)] + [255]
        return bg
    return px


def coin_icon(x, y):
    d = math.hypot(x - 15.5, y - 15.5)
    if d > 15:
        return [0, 0, 0, 0]
    edge = 255 if d < 14 else int(255 * (15 - d))
    ring = 11 < d < 12.5
    light = 1.15 - (y / 32) * 0.4
    c = (0.85, 0.55, 0.08) if ring else (1.0, 0.8, 0.2)
    return [255 * c[0] * light, 255 * c[1] * light, 255 * c[2] * light, edge]


def write_skins():
    png("textures/camo.png", 64, 64, camo)
    png("textures/tiger.png", 64, 64, tiger)
    glow = {4: (1.0, 0.85, 0.3), 5: (0.3, 1.0, 0.7)}
    for i, _, _, m, mat in SKINS:
        mc.write("materials/%s.json" % m, mat)
        pattern = {2: camo, 3: tiger}.get(i)
        png("sprites/skin_%d.png" % i, 64, 64, shirt_icon(mat["color"], pattern, glow.get(i)))
    png("sprites/coin.png", 32, 32, coin_icon)
    for name, mat in PEDESTALS + [("PedestalStone", {"color": [0.42, 0.42, 0.5, 1]})]:
        mc.write("materials/%s.json" % name, mat)
    for name, mat in STAGE_MATERIALS.items():
        mc.write("materials/%s.json" % name, mat)


STAGE_MATERIALS = {
    "StageRim": {"color": [0.3, 0.8, 1.0, 1], "emissive": [0.15, 0.55, 0.8]},
    "LampGlow": {"color": [1.0, 0.85, 0.5, 1], "emissive": [1.0, 0.8, 0.45]},
    "BannerGlow": {"color": [0.95, 0.3, 0.55, 1], "emissive": [0.55, 0.1, 0.3]},
}

# ---------------------------------------------------------------------------------------------
# Fighters of the menu

SQUAD_LOOKS = [
    ("Raka", figures.Look(shirt=(0.12, 0.36, 0.86), pants=(0.12, 0.13, 0.22), skin=(0.96, 0.78, 0.62),
                     belt=(0.9, 0.18, 0.12), gloves=(0.95, 0.85, 0.2), skinned=True)),
    ("Dewi", figures.Look(shirt=(0.25, 0.6, 0.98), pants=(0.9, 0.9, 0.95), skin=(0.9, 0.7, 0.55),
                     belt=(0.95, 0.95, 1.0), gloves=(0.9, 0.15, 0.3), scale=0.9, bulk=0.9, skinned=True)),
    ("Bima", figures.Look(shirt=(0.08, 0.25, 0.66), pants=(0.08, 0.08, 0.12), skin=(0.62, 0.45, 0.32),
                     belt=(0.95, 0.5, 0.1), gloves=(0.95, 0.5, 0.1), scale=1.2, bulk=1.35, skinned=True)),
    ("Sari", figures.Look(shirt=(0.1, 0.5, 0.78), pants=(0.3, 0.1, 0.35), skin=(0.98, 0.82, 0.7),
                     belt=(1.0, 0.5, 0.75), gloves=(1.0, 0.45, 0.7), scale=0.95, skinned=True)),
    ("Arya", figures.Look(shirt=(0.15, 0.3, 0.8), pants=(0.45, 0.45, 0.5), skin=(0.5, 0.35, 0.25),
                     belt=(0.1, 0.1, 0.1), gloves=(0.95, 0.95, 0.95), scale=1.05, skinned=True)),
    ("Tono", figures.Look(shirt=(0.3, 0.45, 0.98), pants=(0.15, 0.3, 0.15), skin=(0.85, 0.62, 0.45),
                     belt=(0.2, 0.7, 0.25), gloves=(0.25, 0.85, 0.3), scale=1.1, bulk=1.15, skinned=True)),
]


def retag(n, old, new):
    if n.get("tag") == old:
        n["tag"] = new
    for c in n.get("children", []):
        retag(c, old, new)


def squad_template(name, look):
    """An enemy-kind fighter on the player's side: tagged "Player", hunting "Musuh"."""
    t = figures.enemy_template(name, look, 7, [0, 1, 0, 2], 2.6, 3.6)
    t["tag"] = "Player"
    mc.set_layer(t, 0)
    retag(t, "EnemyHit", "PlayerHit")
    comps = []
    for c in t["components"]:
        f = c.get("fields", {})
        if c["type"] == "L_Loot_Drop":
            continue
        if c["type"] == "AIMusuhController":
            f["StringMusuhTag"] = "Musuh"
            f["TagDamaged"] = [{"NamaTag": "EnemyHit", "ParticleEffect": "template:HitSpark"}]
            f.pop("OnMeninggal", None)
        if c["type"] == "RangeSensor":
            f["tags"] = ["Musuh"]
        comps.append(c)
    t["components"] = comps
    return t


def display_fighter():
    look = SQUAD_LOOKS[0][1]
    return node("DisplayFighter", tag="Player", components=[comp("Animator", controller="controller:Fighter")],
                children=[figures.figure(look, None)])


# ---------------------------------------------------------------------------------------------
# Interface pieces

def el(type_, anchor=(0.5, 0.5), offset=(0, 0), size=(100, 100), color=(1, 1, 1, 1), pivot=None, **f):
    return comp(type_, anchor=list(anchor), pivot=list(pivot or anchor), offset=list(offset), size=list(size),
                color=list(color), **f)


def call(target, component, op, arg=None):
    c = {"target": target, "component": component, "call": op}
    if arg is not None:
        c["arg"] = arg
    return c


def text(name, t, anchor=(0.5, 0.5), offset=(0, 0), size=(300, 40), px=28, color=(1, 1, 1, 1), align=1,
         id_=None, pivot=None):
    n = node(name, components=[el("TextLabel", anchor, offset, size, color, pivot, text=t, fontSize=px,
                                  alignment=align, raycastTarget=False)])
    if id_:
        n["id"] = id_
    return n


def button(name, label, calls, anchor, offset, size, color, id_=None, pivot=None, **f):
    n = node(name, components=[el("Button", anchor, offset, size, color, pivot, label=label, onClick=calls, **f)])
    if id_:
        n["id"] = id_
    return n


def language_button():
    n = portrait(button("LanguageButton", "LANG", [call("#lang", "LanguageButton", "NextLanguage")], (0, 0),
                        (132, 156), (170, 96), (0.3, 0.35, 0.55, 1), "lang", pivot=(0, 0)),
                 (0, 0), (128, 154), (170, 96))
    n["components"].append(comp("LanguageButton"))
    return n


def panel(name, anchor, offset, size, color, children=None, id_=None, active=True, sprite="rounded", pivot=None):
    n = node(name, components=[el("Image", anchor, offset, size, color, pivot, sprite=sprite)],
             children=children)
    if id_:
        n["id"] = id_
    if not active:
        n["active"] = False
    return n


MANAGER = "#manager"


def squad_call(op):
    return [call(MANAGER, "SquadScript", op)]


def popup_call(i):
    return [call("#notif", "Qorin_CanvasNotif", "PopupCostum", i)]


def skin_row():
    """One row of the skin shop: the whole row tries the skin on, its button buys it."""
    return node("ItemRow", id="row", components=[
        el("Image", size=(444, 112), color=(0.2, 0.22, 0.36, 0.96), sprite="rounded"),
        el("Button", size=(444, 112), color=(0.2, 0.22, 0.36, 0.96),
           onClick=[call("#row", "ItemUISkin", "OnItemClick")]),
        comp("ItemUISkin", itemNameText="#name", itemPriceText="#price", itemIconImage="#icon", buyButton="#buy"),
    ], children=[
        node("Icon", id="icon", components=[el("Image", (0, 0.5), (10, 0), (80, 80), pivot=(0, 0.5),
                                               raycastTarget=False)]),
        text("Name", "", (0, 0.5), (102, -16), (210, 36), 28, (1, 1, 1, 1), 0, "name", pivot=(0, 0.5)),
        node("Coin", components=[el("Image", (0, 0.5), (104, 22), (24, 24), pivot=(0, 0.5), sprite="coin",
                                    raycastTarget=False)]),
        text("Price", "", (0, 0.5), (134, 22), (180, 32), 24, (1, 0.85, 0.35, 1), 0, "price", pivot=(0, 0.5)),
        button("BuyButton", "BUY", [call("#row", "ItemUISkin", "OnBuyButtonClick")], (1, 0.5), (-8, 0),
               (140, 96), (0.25, 0.75, 0.35, 1), "buy", pivot=(1, 0.5)),
    ])


# The shops' panels stand down the left, under the money label and over the buttons of that
# side, and leave the stage in view: the preview window, over the middle of the screen where the
# display fighter and its pedestal stand, stays clear of the dimmer behind them. Upright, the
# panel stands wider at the bottom, over the buttons, with the window above it. Three skin rows
# show at a time either way (the list lays its rows out at one size), the scroll buttons under
# them sideways and beside them upright.
SHOP_AT, SHOP_SIZE = (16, 42), (488, 612)
SHOP_UPRIGHT_AT, SHOP_UPRIGHT_SIZE = (0, -16), (688, 512)
SKIN_LIST_SIZE = (464, 372)
PREVIEW_AT, PREVIEW_SIZE = (0, 6), (284, 320)
PREVIEW_UPRIGHT_AT, PREVIEW_UPRIGHT_SIZE = (0, -62), (300, 256)
SHOP_BODY_Y = 124  # under a shop's title and hint


def preview_window():
    """Draws nothing itself: the dimmer leaves it clear and frames it."""
    return portrait(node("PreviewWindow", id="preview", components=[
        el("Image", (0.5, 0.5), PREVIEW_AT, PREVIEW_SIZE, (1, 1, 1, 0), raycastTarget=False)]),
        (0.5, 0.5), PREVIEW_UPRIGHT_AT, PREVIEW_UPRIGHT_SIZE)


def shop_place(n):
    return portrait(n, (0.5, 1), SHOP_UPRIGHT_AT, SHOP_UPRIGHT_SIZE)


def shop_header(title, color, hint, popup):
    """A shop's title and hint beside its close button (the top right corner)."""
    return [text("Title", title, (0.5, 0), (-54, 12), (340, 52), 40, color, pivot=(0.5, 0)),
            text("Hint", hint, (0.5, 0), (-54, 64), (340, 56), 24, (0.75, 0.8, 1, 1), pivot=(0.5, 0)),
            button("CloseButton", "×", popup_call(popup), (1, 0), (-12, 12), (96, 96), (0.85, 0.25, 0.25, 1),
                   pivot=(1, 0))]


def skin_shop_panel():
    return shop_place(panel("SkinShopPanel", (0, 0.5), SHOP_AT, SHOP_SIZE, (0.08, 0.09, 0.16, 1), id_="skinshop",
                            active=False, children=[
        *shop_header("<b>SKIN SHOP</b>", (1, 0.85, 0.3, 1), "Tap a skin to try it on, buy it to wear it", 2),
        portrait(node("List", id="skinlist", components=[
            el("VerticalLayoutGroup", (0.5, 0), (0, SHOP_BODY_Y), SKIN_LIST_SIZE, pivot=(0.5, 0), color=(1, 1, 1, 0),
               spacing=10, padding=8, stretchWidth=True, raycastTarget=False)]), (0, 0), (24, SHOP_BODY_Y),
                 SKIN_LIST_SIZE),
        portrait(button("ScrollUp", "UP", [call("#skinlist", "VerticalLayoutGroup", "ScrollBy", -122)], (0, 1),
                        (12, -12), (226, 96), (0.3, 0.35, 0.55, 1), pivot=(0, 1)),
                 (1, 0), (-24, SHOP_BODY_Y), (160, 180)),
        portrait(button("ScrollDown", "DOWN", [call("#skinlist", "VerticalLayoutGroup", "ScrollBy", 122)], (1, 1),
                        (-12, -12), (226, 96), (0.3, 0.35, 0.55, 1), pivot=(1, 1)),
                 (1, 0), (-24, SHOP_BODY_Y + 192), (160, 180)),
    ]))


def material_shop_panel():
    """Beside the pedestal it dresses, which stays in view (and undimmed) in its window."""
    tiles = []
    for i, (name, price, mat) in enumerate(MATERIAL_ITEMS):
        color = dict(PEDESTALS)[mat]["color"]
        tiles.append(portrait(panel("Tile%d" % i, (0.5, 0), (0, SHOP_BODY_Y + 2 + 160 * i), (464, 140),
                                    (0.18, 0.2, 0.32, 1), pivot=(0.5, 0), children=[
            panel("Swatch", (0, 0.5), (16, 0), (68, 68), color, sprite="circle", pivot=(0, 0.5)),
            text("MatName%d" % i, "", (0, 0.5), (100, -18), (200, 34), 28, align=0, id_="matname%d" % i,
                 pivot=(0, 0.5)),
            text("MatPrice%d" % i, "", (0, 0.5), (100, 20), (200, 32), 24, (1, 0.85, 0.35, 1), 0, "matprice%d" % i,
                 pivot=(0, 0.5)),
            button("MatBuy%d" % i, "BUY", [], (1, 0.5), (-12, 0), (140, 96), (0.25, 0.75, 0.35, 1),
                   "matbuy%d" % i, pivot=(1, 0.5)),
        ]), (0.5, 0), (0, SHOP_BODY_Y + 126 * i), (640, 120)))
    return shop_place(panel("MaterialShopPanel", (0, 0.5), SHOP_AT, SHOP_SIZE, (0.08, 0.09, 0.16, 1), id_="matshop",
                            active=False, children=shop_header("<b>PEDESTAL SHOP</b>", (0.5, 0.9, 1, 1),
                                                               "Dress the stand your fighter poses on", 3) + tiles))


def toast(name, id_, t, color):
    return panel(name, (0.5, 0), (0, 130), (560, 76), color, id_=id_, active=False, pivot=(0.5, 0),
                 children=[text("Text", "<b>%s</b>" % t, size=(540, 60), px=30)])


def small_popup(name, id_, title, body, buttons, size=(560, 330)):
    return panel(name, (0.5, 0.5), (0, 0), size, (0.08, 0.09, 0.16, 1), id_=id_, active=False,
                 children=[text("Title", "<b>%s</b>" % title, (0.5, 0), (0, 50), (520, 56), 40, (1, 0.85, 0.3, 1)),
                           text("Body", body, (0.5, 0), (0, 120), (520, 80), 24, (0.85, 0.88, 1, 1))] + buttons)


# What each device does, for "How to play": action, then the control.
CONTROLS = [
    ("KeyboardMouse", "Keyboard and mouse", [
        ("Move", "WASD or the arrow keys"),
        ("Look around", "Tab captures the mouse (or hold the middle button)"),
        ("Attack", "Left mouse button"),
        ("Jump", "Right mouse button (attack in the air: ground smash)"),
        ("Skill", "Space (then 60 seconds to wait)"),
        ("Back", "Esc")]),
    ("Gamepad", "Gamepad", [
        ("Move", "Left stick"),
        ("Look around", "Right stick"),
        ("Attack", "A"),
        ("Jump", "B (attack in the air: ground smash)"),
        ("Skill", "X or Y (then 60 seconds to wait)"),
        ("Back", "Back")]),
    ("Touch", "Touch", [
        ("Move", "The joystick, bottom left"),
        ("Look around", "Drag on the right half of the screen"),
        ("Attack", "ATTACK"),
        ("Jump", "JUMP (attack in the air: ground smash)"),
        ("Skill", "SKILL (then 60 seconds to wait)"),
        ("Back", "The back key")]),
]


# "How to play"'s table: sideways one line a row, upright two (a long control wraps).
CONTROLS_SIZE, CONTROLS_UPRIGHT_SIZE = (840, 232), (640, 376)
ACTION_WIDE, ACTION_UPRIGHT_WIDE = 200, 160


def controls_list(name, heading, rows):
    children = [portrait(text("Heading", "<b>%s</b>" % heading, (0.5, 0), (0, 0), (640, 32), 26, (0.5, 0.9, 1, 1),
                              pivot=(0.5, 0)), (0.5, 0), (0, 0), (640, 32))]
    for i, (action, control) in enumerate(rows):
        y, yp = 40 + 32 * i, 40 + 56 * i
        cw, cwp = CONTROLS_SIZE[0] - ACTION_WIDE - 16, CONTROLS_UPRIGHT_SIZE[0] - ACTION_UPRIGHT_WIDE - 16
        children += [portrait(text("Action%d" % i, "<b>%s</b>" % action, (0, 0), (0, y), (ACTION_WIDE, 30), 24,
                                   (1, 0.85, 0.35, 1), 2, pivot=(0, 0)), (0, 0), (0, yp), (ACTION_UPRIGHT_WIDE, 54)),
                     portrait(text("Control%d" % i, control, (0, 0), (ACTION_WIDE + 16, y), (cw, 30), 24,
                                   (0.9, 0.92, 1, 1), 0, pivot=(0, 0)), (0, 0), (ACTION_UPRIGHT_WIDE + 16, yp),
                              (cwp, 54))]
    return portrait(node(name, id="controls" + name.lower(), components=[
        el("Image", (0.5, 0), (0, 152), CONTROLS_SIZE, (1, 1, 1, 0), pivot=(0.5, 0), raycastTarget=False)],
        children=children), (0.5, 0), (0, 184), CONTROLS_UPRIGHT_SIZE)


def how_to_play():
    lists = [controls_list(n, h, rows) for n, h, rows in CONTROLS]
    for extra in lists[1:]:
        extra["active"] = False  # until ControlsHelp finds that device in use
    p = small_popup("HowToPlay", "n5", "How to play",
                    "Fight waves in the arena, pick up coins, buy squad mates for 3000 and skins in the shop.",
                    [button("OkButton", "OK", popup_call(5), (0.5, 1), (0, -24), (180, 96), (0.3, 0.6, 0.9, 1),
                            pivot=(0.5, 1))] + lists, size=(900, 540))
    portrait(p, (0.5, 0.5), (0, 0), (688, 700))
    title, body = p["children"][0], p["children"][1]
    title["components"][0]["fields"]["offset"] = [0, 22]
    body["components"][0]["fields"].update(offset=[0, 84], size=[840, 60])
    portrait(body, (0.5, 0), (0, 84), (640, 90))
    p["components"].append(comp("ControlsHelp", **{k: "#controls" + n.lower() for k, n in
                                                   [("keyboardMouse", "KeyboardMouse"), ("gamepad", "Gamepad"),
                                                    ("touch", "Touch")]}))
    return p


def notif_canvas():
    panels = [
        toast("NotEnoughMoney", "n0", "Uang tidak cukup!", (0.75, 0.15, 0.15, 0.96)),
        toast("SquadFull", "n1", "Squad sudah penuh! (6/6)", (0.85, 0.45, 0.1, 0.96)),
        skin_shop_panel(),
        material_shop_panel(),
        small_popup("ExitConfirm", "n4", "Keluar?", "Leave the game? Your money and squad are saved.", [
            button("YesButton", "YA", squad_call("Keluar"), (0.5, 1), (-110, -24), (180, 96),
                   (0.85, 0.25, 0.25, 1), pivot=(0.5, 1)),
            button("NoButton", "TIDAK", popup_call(4), (0.5, 1), (110, -24), (180, 96), (0.3, 0.6, 0.9, 1),
                   pivot=(0.5, 1))]),
        how_to_play(),
        toast("AdHint", "n6", "Watch two ads to unlock the bonus!", (0.2, 0.45, 0.85, 0.96)),
        toast("NicknameSaved", "n7", "Nickname tersimpan!", (0.15, 0.6, 0.3, 0.96)),
    ]
    # Popups (not the notices that come and go by themselves) shade what is behind them; the two
    # shops leave the fighter on its pedestal in view.
    popups = ["#skinshop", "#matshop", "#n4", "#n5"]
    dimmer = node("Dimmer", components=[el("Dimmer", color=(0.02, 0.02, 0.06, 0.62), stretch=True,
                                           popups=popups, clearAreas=["#preview", "#preview"],
                                           frameColor=[0.75, 0.85, 1, 0.5])])
    return node("CanvasNotif", id="notif", components=[
        screen_canvas(20),
        comp("Qorin_CanvasNotif", ObjNotif=["#" + p["id"] for p in panels]),
    ], children=[preview_window(), dimmer] + panels)


def menu_canvas():
    """Sideways: the money and the squad at the top left, the nickname at the top right, the
    buttons in a column down each side and the stage between them. Upright: the same top row, the
    title under it, the stage in the middle and the buttons in two columns at the bottom (P: the
    portrait place of each, anchored to the bottom left or right of a 720 wide screen)."""
    def col(n, column, row, wide=False):
        # Upright: row 0 is the bottom one; each row is 96 high with 12 between them.
        y = -20 - row * 108
        if wide:
            return portrait(n, (0.5, 1), (0, y), (680, 120))
        return portrait(n, (column, 1), ((20, -20)[column], y), (330, 96))

    left = [
        col(button("BuySquadButton", "BUY SQUAD  3000", squad_call("BuySquad"), (0, 1), (28, -244), (340, 96),
                   (0.95, 0.55, 0.15, 1), pivot=(0, 1)), 0, 3),
        col(button("AdButton", "WATCH AD  +200", [call(MANAGER, "AdsManager", "ShowRewardsInterstitials")], (0, 1),
                   (28, -136), (340, 96), (0.95, 0.78, 0.2, 1), pivot=(0, 1)), 0, 2),
        col(button("AdAgainButton", "BONUS AD  +200", [call(MANAGER, "AdsManager", "ShowRewardsInterstitials")],
                   (0, 1), (28, -28), (340, 96), (0.85, 0.4, 0.9, 1), "adagain", pivot=(0, 1)), 1, 2),
    ]
    left[1]["components"].append(comp("RewardedAdButton"))
    left[2]["components"].append(comp("RewardedAdButton", keepsInteractable=True))
    right = [
        col(button("PlayButton", "PLAY", squad_call("Play"), (1, 1), (-28, -352), (392, 120),
                   (0.2, 0.78, 0.35, 1), pivot=(1, 1)), 0, 4, wide=True),
        col(button("OnlineButton", "ONLINE", squad_call("Mabar"), (1, 1), (-28, -244), (392, 96),
                   (0.2, 0.5, 0.95, 1), pivot=(1, 1)), 1, 3),
        col(button("SkinShopButton", "SKINS", popup_call(2), (1, 1), (-230, -136), (190, 96),
                   (0.6, 0.3, 0.9, 1), pivot=(1, 1)), 0, 1),
        col(button("MaterialShopButton", "PEDESTAL", popup_call(3), (1, 1), (-28, -136), (190, 96),
                   (0.15, 0.65, 0.7, 1), pivot=(1, 1)), 1, 1),
        col(button("ExitButton", "EXIT", popup_call(4), (1, 1), (-230, -28), (190, 96), (0.55, 0.2, 0.25, 1),
                   pivot=(1, 1)), 0, 0),
        col(button("ProfileButton", "TikTok", squad_call("LinkTiktokQorinGameDev"), (1, 1), (-28, -28), (190, 96),
                   (0.12, 0.12, 0.16, 1), pivot=(1, 1)), 1, 0),
    ]
    top = [
        portrait(panel("MoneyPanel", (0, 0), (24, 22), (330, 64), (0.05, 0.06, 0.12, 0.8), pivot=(0, 0), children=[
            node("Coin", components=[el("Image", (0, 0.5), (14, 0), (40, 40), pivot=(0, 0.5), sprite="coin",
                                        raycastTarget=False)]),
            text("MoneyLabel", "Uang: 0", (0, 0.5), (66, 0), (240, 50), 34, (1, 0.86, 0.35, 1), 0, "moneylabel",
                 pivot=(0, 0.5))]), (0, 0), (20, 20), (310, 64)),
        portrait(panel("SquadPanel", (0, 0), (24, 94), (330, 50), (0.05, 0.06, 0.12, 0.8), pivot=(0, 0), children=[
            text("SquadLabel", "Squad Kamu : 0/6", (0, 0.5), (18, 0), (280, 40), 26, (0.7, 0.88, 1, 1), 0,
                 "squadlabel", pivot=(0, 0.5))]), (0, 0), (20, 92), (310, 50)),
        portrait(text("Title", "<b>ARENA <color=#ffcc33>BRAWLER</color></b>", (0.5, 0), (0, 18), (500, 72), 56,
                      pivot=(0.5, 0)), (0.5, 0), (0, 272), (680, 72)),
        portrait(text("Subtitle", "Build your squad. Step in. Knock them out.", (0.5, 0), (0, 92), (500, 64), 24,
                      (0.8, 0.85, 1, 1), pivot=(0.5, 0)), (0.5, 0), (0, 346), (680, 40)),
        portrait(button("HelpButton", "?", popup_call(5), (0, 0), (24, 156), (96, 96), (0.3, 0.35, 0.55, 1),
                        pivot=(0, 0)), (0, 0), (20, 154), (96, 96)),
        # The language: each press the next one (the texts as written, English, Indonesian).
        language_button(),
        portrait(panel("NickPanel", (1, 0), (-24, 22), (360, 168), (0.05, 0.06, 0.12, 0.8), pivot=(1, 0), children=[
            text("NicknameLabel", "Player", (0.5, 0), (0, 8), (340, 44), 32, (1, 1, 1, 1), 1, "nicklabel",
                 pivot=(0.5, 0)),
            node("NicknameInput", id="nickinput", components=[
                el("InputField", (0, 1), (14, -12), (226, 96), (0.95, 0.96, 1, 1), pivot=(0, 1),
                   placeholder="Your nickname", characterLimit=16)]),
            button("SaveNickButton", "OK", [call(MANAGER, "QorinSaveNickName", "Save")], (1, 1), (-14, -12),
                   (96, 96), (0.25, 0.75, 0.35, 1), pivot=(1, 1))]), (1, 0), (-20, 20), (360, 168)),
    ]
    return node("CanvasMenu", components=[screen_canvas()],
                children=top + left + right)


# ---------------------------------------------------------------------------------------------
# The stage

SPAWNS = [(-3.1, 0.6), (3.1, 0.6), (-2.2, 2.3), (2.2, 2.3), (-0.9, 3.3), (0.9, 3.3)]


def stage():
    floor_c = (0.16, 0.15, 0.24)
    objs = [
        mc.static_box("Floor", (0, -0.5, 0), (60, 1, 60), floor_c),
        node("Stage", (0, 0.2, 0.8), [comp("BoxCollider", size=[1, 1, 1], walkable=True)] +
             mc.mesh("cylinder", (0.32, 0.3, 0.42)), scale=[9.5, 0.4, 9.5]),
        node("StageRim", (0, 0.02, 0.8), [comp("MeshRenderer", mesh="cylinder", material="material:StageRim")],
             scale=[10.1, 0.36, 10.1]),
        node("Pedestal", (0, 0.55, -0.9), id="pedestal",
             components=[comp("MeshRenderer", mesh="cylinder", material="material:PedestalStone", castShadow=True)],
             scale=[2.3, 0.3, 2.3]),
        mc.static_box("BackWall", (0, 4, 9), (34, 9, 1), (0.2, 0.17, 0.3)),
    ]
    # Banners on the back wall and lamps on poles round the stage.
    for i, x in enumerate((-9, -3, 3, 9)):
        objs.append(node("Banner%d" % i, (x, 4.6, 8.4), [comp("MeshRenderer", mesh="box",
                                                               material="material:BannerGlow")],
                         scale=[2.2, 4.5, 0.1]))
    for i, (x, z) in enumerate([(-5.5, -1.5), (5.5, -1.5), (-5, 5), (5, 5)]):
        objs.append(node("Lamp%d" % i, (x, 0, z), children=[
            node("Pole", (0, 1.5, 0), mc.mesh("cylinder", (0.12, 0.12, 0.15)), scale=[0.14, 3, 0.14]),
            node("Bulb", (0, 3.1, 0), [comp("MeshRenderer", mesh="sphere", material="material:LampGlow")],
                 scale=[0.55, 0.55, 0.55]),
            node("Sparkle", (0, 3.1, 0), [comp("ParticleBurst", count=10, color=[1, 0.85, 0.5, 1], speed=0.4,
                                               lifetime=1.4, size=0.07, gravity=-0.3, loop=True)])]))
    objs.append(node("SpawnPoints", children=[node("SpawnPoint%d" % i, (x, 0.42, z), id="spawn%d" % i)
                                             for i, (x, z) in enumerate(SPAWNS)]))
    objs.append({"name": "DisplayFighter", "template": "DisplayFighter", "position": [0, 0.7, -0.9]})
    objs.append(node("Main Camera", (0, 3.0, -7.6), euler=[13, 180, 0],
                     components=[comp("Camera", isMain=True, fieldOfView=48, minHorizontalFieldOfView=50,
                                       clearColor=[0.42, 0.36, 0.66, 1])]))
    return objs


def manager():
    return node("MenuManager", id="manager", components=[
        comp("SquadScript", nicknameInput="#nicklabel", squadTemplates=["template:Squad%d" % i for i in range(6)],
             spawnPoints=["#spawn%d" % i for i in range(len(SPAWNS))], SquadCount="#squadlabel",
             moneyText="#moneylabel"),
        comp("QorinShopManagerSkin", items=skin_items(), itemTemplate="template:SkinRow", itemListParent="#skinlist"),
        comp("AdsManager", rewardButton="#adagain"),
        comp("QorinSaveNickName", nicknameInput="#nickinput"),
        comp("ShopSkinSystem", items=[{"itemName": n, "itemPrice": p, "newMaterial": "material:" + m}
                                      for n, p, m in MATERIAL_ITEMS],
             itemNameText=["#matname%d" % i for i in range(3)], itemPriceText=["#matprice%d" % i for i in range(3)],
             buyButtons=["#matbuy%d" % i for i in range(3)], playerObject="#pedestal"),
    ])


def menu_scene():
    return {"navigation": {"agentRadius": 0.4, "agentHeight": 1.8, "agentMaxClimb": 0.35},
            "objects": stage() + [manager(), menu_canvas(), notif_canvas()]}


# ---------------------------------------------------------------------------------------------
# What the arenas carry

# Where the bought squad stands when the arena starts, round the player's start (which faces -z):
# a wedge on both sides and a little ahead, none behind where they would hide the player from
# its camera, and clear of the coin and the barrel straight ahead.
ARENA_SQUAD_SPOTS = [(-1.8, -0.8), (1.8, -0.8), (-2.6, 0.4), (2.6, 0.4), (-1.3, -2.0), (1.3, -2.0)]


def arena_objects(player_at):
    """The worn skin on the arena's fighters, and the squad component: the match's buttons and
    the bought squad, placed round the player (player_at, its start on the floor)."""
    x0, y0, z0 = player_at
    spots = node("SquadSpawnPoints", children=[
        node("SquadSpawnPoint%d" % i, (x0 + x, y0, z0 + z), id="squadspawn%d" % i)
        for i, (x, z) in enumerate(ARENA_SQUAD_SPOTS)])
    squad = comp("SquadScript", squadTemplates=["template:Squad%d" % i for i in range(len(SQUAD_LOOKS))],
                 spawnPoints=["#squadspawn%d" % i for i in range(len(ARENA_SQUAD_SPOTS))])
    return [spots, node("MatchFlow", id="matchflow", components=[squad]), skin_shop()]


# The K.O. screen's pieces sit on its shade, which is centred on the screen: heights from the
# middle, all in the top half (the fallen fighter lies below).
KO_BUTTONS_Y = 2
KO_BUTTONS_Y_UPRIGHT = -110


def ko_button(name, label, calls, x, color):
    """A way on from the K.O. screen: sideways at KO_BUTTONS_Y, upright under the figures."""
    return portrait(button(name, label, calls, (0.5, 0.5), (x, KO_BUTTONS_Y), (260, 96), color), (0.5, 0.5),
                    (x, KO_BUTTONS_Y_UPRIGHT), (260, 96))


def end_of_match_buttons():
    return [ko_button("RematchButton", "REMATCH", [call("#matchflow", "SquadScript", "Rematch")], -150,
                      (0.2, 0.78, 0.35, 1)),
            ko_button("MenuButton", "MENU", [call("#matchflow", "SquadScript", "Menu")], 150, (0.3, 0.5, 0.9, 1))]


def ko_figures():
    """The match's figures on the K.O. screen, filled in by MatchSummary: three columns, narrower
    upright, where a caption may take two lines."""
    cols = []
    for i, (name, caption) in enumerate([("Time", "TIME"), ("Defeated", "ENEMIES DEFEATED"),
                                         ("Money", "MONEY PICKED UP")]):
        x, xp = (i - 1) * 260, (i - 1) * 216
        cols += [portrait(text(name, "0", (0.5, 0), (x, 12), (240, 50), 44, (1, 1, 1, 1), id_="ko" + name.lower(),
                               pivot=(0.5, 0)), (0.5, 0), (xp, 12), (208, 50)),
                 portrait(text(name + "Caption", caption, (0.5, 0), (x, 64), (240, 32), 24, (0.8, 0.85, 1, 1),
                               pivot=(0.5, 0)), (0.5, 0), (xp, 64), (208, 60))]
    return portrait(panel("Figures", (0.5, 0.5), (0, -116), (800, 112), (0.05, 0.06, 0.12, 0.75), children=cols),
                    (0.5, 0.5), (0, -270), (680, 136))


def write_all():
    write_skins()
    mc.write("templates/SkinRow.json", skin_row())
    mc.write("templates/DisplayFighter.json", display_fighter())
    for i, (name, look) in enumerate(SQUAD_LOOKS):
        t = squad_template(name, look)
        t["name"] = "Squad%d" % i
        mc.write("templates/Squad%d.json" % i, t)
    mc.write("scenes/menu.json", menu_scene())
