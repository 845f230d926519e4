#!/usr/bin/env python3
"""Writes the render tests' data folder: a fighter template built from primitives, materials,
a floor texture, the "hud" scene the window tests click on and the "arena" scene of the
screenshots and the benchmark. Run it again after changing it; the output is committed."""
import json, math, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(rel, doc):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def png(rel, w, h, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(w) for c in pixel(x, y)) for y in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def mesh(mesh, color=None, material=None, skinned=False, cast=False):
    fields = {"mesh": mesh}
    if color is not None:
        fields["color"] = color
    if material:
        fields["material"] = "material:" + material
    if skinned:
        fields["skinned"] = True
    if cast:
        fields["castShadow"] = True
    return {"type": "MeshRenderer", "fields": fields}


def part(name, m, pos, scale, color=None, skinned=False):
    return {"name": name, "position": pos, "scale": scale, "components": [mesh(m, color, skinned=skinned)]}


SKIN = [0.93, 0.74, 0.6, 1]
PANTS = [0.18, 0.2, 0.28, 1]
SHOES = [0.1, 0.1, 0.12, 1]
GLOVES = [0.85, 0.12, 0.1, 1]


def fighter_template():
    kids = [
        part("Pelvis", "box", [0, 0.95, 0], [0.42, 0.22, 0.26], PANTS),
        part("Torso", "box", [0, 1.3, 0], [0.5, 0.5, 0.3], [0.8, 0.8, 0.8, 1], skinned=True),
        part("Head", "sphere", [0, 1.74, 0], [0.34, 0.36, 0.34], SKIN),
        part("EyeL", "sphere", [-0.075, 1.77, -0.15], [0.06, 0.07, 0.04], [0.08, 0.08, 0.1, 1]),
        part("EyeR", "sphere", [0.075, 1.77, -0.15], [0.06, 0.07, 0.04], [0.08, 0.08, 0.1, 1]),
    ]
    for side, x in (("L", -1), ("R", 1)):
        kids += [
            part("UpperArm" + side, "capsule", [0.34 * x, 1.3, 0], [0.14, 0.17, 0.14], [0.8, 0.8, 0.8, 1], skinned=True),
            part("Forearm" + side, "capsule", [0.37 * x, 0.99, -0.04], [0.12, 0.15, 0.12], SKIN),
            part("Glove" + side, "sphere", [0.38 * x, 0.78, -0.08], [0.17, 0.17, 0.19], GLOVES),
            part("Thigh" + side, "capsule", [0.12 * x, 0.67, 0], [0.16, 0.2, 0.16], PANTS),
            part("Shin" + side, "capsule", [0.12 * x, 0.3, 0], [0.14, 0.19, 0.14], PANTS),
            part("Shoe" + side, "box", [0.12 * x, 0.06, -0.05], [0.15, 0.12, 0.28], SHOES),
        ]
    return {"name": "Fighter", "children": kids}


def image(name, anchor, pivot, offset, size, color, fill=None, sprite=None, children=None):
    fields = {"anchor": anchor, "pivot": pivot, "offset": offset, "size": size, "color": color}
    if fill is not None:
        fields["fillAmount"] = fill
    if sprite:
        fields["sprite"] = sprite
    n = {"name": name, "components": [{"type": "Image", "fields": fields}]}
    if children:
        n["children"] = children
    return n


def label(name, text, anchor, pivot, offset, size, font, color=(1, 1, 1, 1), align=1):
    return {"name": name, "components": [{"type": "TextLabel", "fields": {
        "anchor": anchor, "pivot": pivot, "offset": offset, "size": size, "color": list(color),
        "text": text, "fontSize": font, "alignment": align}}]}


def button(name, text, anchor, pivot, offset, size, color, calls=None, interactable=True):
    fields = {"anchor": anchor, "pivot": pivot, "offset": offset, "size": size, "color": color, "label": text}
    if calls:
        fields["onClick"] = calls
    if not interactable:
        fields["interactable"] = False
    return {"name": name, "components": [{"type": "Button", "fields": fields}]}


def camera(pos, euler, clear=None):
    fields = {"isMain": True, "fieldOfView": 55}
    if clear:
        fields["clearColor"] = clear
    return {"name": "Main Camera", "position": pos, "euler": euler, "components": [{"type": "Camera", "fields": fields}]}


def health_bar(fill):
    return image("HealthBack", [0, 0], [0, 0], [40, 40], [400, 40], [0.06, 0.07, 0.1, 0.85], children=[
        image("HealthFill", [0, 0], [0, 0], [5, 5], [390, 30], [0.2, 0.85, 0.3, 1], fill=fill),
        label("HealthText", "100 / 100 HP", [0.5, 0.5], [0.5, 0.5], [0, 0], [390, 30], 22),
    ])


def hud_scene():
    ui = {"name": "CanvasUI", "id": "canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}],
          "children": [
              health_bar(1.0),
              button("AttackButton", "Attack", [1, 1], [1, 1], [-60, -60], [200, 120], [0.95, 0.55, 0.2, 1],
                     [{"target": "#fill", "component": "Image", "call": "SetFillAmount", "arg": 0.25}]),
              button("LockedButton", "Locked", [1, 1], [1, 1], [-300, -60], [160, 120], [0.4, 0.6, 0.9, 1],
                     [{"target": "#fill", "component": "Image", "call": "SetFillAmount", "arg": 0.5}], interactable=False),
              {"name": "FixedJoystick", "components": [{"type": "VirtualJoystick", "fields": {
                  "anchor": [0, 1], "pivot": [0, 1], "offset": [60, -60], "size": [240, 240]}}]},
              {"name": "NameInput", "components": [{"type": "InputField", "fields": {
                  "anchor": [0.5, 0], "pivot": [0.5, 0], "offset": [0, 40], "size": [360, 56],
                  "placeholder": "Nickname", "characterLimit": 12}}]},
              {"name": "LookPad", "components": [{"type": "LookControl", "fields": {
                  "anchor": [1, 0.5], "pivot": [1, 0.5], "offset": [-40, -40], "size": [420, 300]}}]},
              image("Icon", [1, 0], [1, 0], [-40, 40], [80, 80], [1, 1, 1, 1], sprite="icon"),
              image("NoIcon", [1, 0], [1, 0], [-140, 40], [80, 80], [0.3, 0.3, 0.3, 1], sprite="nothing_here"),
          ]}
    ui["children"][0]["children"][0]["id"] = "fill"
    return {"objects": [
        camera([0, 2.2, 6], [12, 0, 0]),
        {"name": "Floor", "position": [0, -0.5, 0], "scale": [20, 1, 20], "components": [mesh("box", [0.76, 0.7, 0.55, 1])]},
        {"name": "Player", "tag": "Player", "template": "Fighter", "position": [0, 0, 0], "euler": [0, 180, 0]},
        ui,
    ]}


ENEMY_SHIRTS = [[0.85, 0.2, 0.22, 1], [0.55, 0.25, 0.75, 1], [0.95, 0.55, 0.15, 1], [0.25, 0.7, 0.45, 1],
                [0.9, 0.85, 0.25, 1], [0.8, 0.3, 0.55, 1], [0.3, 0.3, 0.35, 1], [0.2, 0.6, 0.8, 1], [0.7, 0.45, 0.3, 1]]


def info_label(name, hp, max_hp):
    return {"name": "InfoDarah", "position": [0, 2.25, 0], "components": [
        {"type": "Canvas", "fields": {"referenceResolution": [220, 64], "worldSpace": True, "worldScale": 0.0065}}],
        "children": [
            label("TeksNama", name, [0.5, 0], [0.5, 0], [0, 0], [220, 28], 22),
            image("BarBack", [0.5, 1], [0.5, 1], [0, -4], [200, 22], [0.05, 0.05, 0.07, 0.85], children=[
                image("GambarDarah", [0, 0], [0, 0], [3, 3], [194, 16], [0.92, 0.22, 0.2, 1], fill=hp / max_hp)]),
            label("TeksDarah", f"{hp} / {max_hp}", [0.5, 1], [0.5, 1], [0, -4], [200, 22], 18),
        ]}


def spark(name, pos, color, loop=True, count=26, speed=4.5, life=0.45, size=0.12, gravity=7, spread=1.0):
    return {"name": name, "position": pos, "components": [{"type": "ParticleBurst", "fields": {
        "count": count, "color": color, "speed": speed, "lifetime": life, "size": size, "gravity": gravity,
        "spread": spread, "loop": loop}}]}


def arena_scene(enemies=9):
    objs = [camera([0, 5.2, 10.5], [20, 0, 0], [0.42, 0.6, 0.85, 1])]
    objs.append({"name": "Grass", "position": [0, -1.02, 0], "scale": [14, 1, 14],
                 "components": [mesh("plane", [0.33, 0.5, 0.3, 1])]})
    objs.append({"name": "Floor", "position": [0, -0.5, 0], "scale": [30, 1, 30],
                 "components": [mesh("box", material="ArenaFloor")]})
    for i, (x, z, sx, sz) in enumerate([(0, -15.3, 31.2, 0.6), (0, 15.3, 31.2, 0.6), (-15.3, 0, 0.6, 30), (15.3, 0, 0.6, 30)]):
        objs.append({"name": f"Wall{i}", "position": [x, 0.25, z], "scale": [sx, 0.9, sz],
                     "components": [mesh("box", [0.55, 0.38, 0.28, 1])]})
    for i, (x, z) in enumerate([(-15, -15), (15, -15), (-15, 15), (15, 15)]):
        objs.append({"name": f"Pillar{i}", "position": [x, 1.5, z], "scale": [1.3, 1.5, 1.3],
                     "components": [mesh("cylinder", [0.86, 0.83, 0.78, 1])],
                     "children": [{"name": "Lamp", "position": [0, 1.35, 0], "scale": [0.8, 0.6, 0.8],
                                   "components": [mesh("sphere", material="Lamp")]}]})
    for i, (x, z, r) in enumerate([(-9, -9, 20), (-7.6, -9.4, 55), (10, -6, 10), (9, 9, 35), (-11, 6, 0)]):
        objs.append({"name": f"Crate{i}", "position": [x, 0.5, z], "euler": [0, r, 0], "scale": [1, 1, 1],
                     "components": [mesh("box", material="Crate")]})

    player = {"name": "Player", "tag": "Player", "template": "Fighter", "position": [0, 0, 3.2],
              "set": {"Torso:MeshRenderer": {"material": "material:PlayerSkin"},
                      "UpperArmL:MeshRenderer": {"material": "material:PlayerSkin"},
                      "UpperArmR:MeshRenderer": {"material": "material:PlayerSkin"}}}
    objs.append(player)
    objs.append(spark("Aura", [0, 0.1, 3.2], [0.35, 0.8, 1.0, 0.9], count=46, speed=1.1, life=1.1, size=0.2,
                      gravity=-1.6, spread=0.3))
    for i in range(enemies):
        a = math.radians(-62 + 124 * i / max(1, enemies - 1))
        d = 5.5 + 2.2 * (i % 3)
        x, z = d * math.sin(a), -d * math.cos(a) + 1.5
        yaw = math.degrees(math.atan2(-x, 3.2 - z))
        hp = [10, 7, 4, 9, 2, 6, 8, 5, 3][i % 9]
        objs.append({"name": f"Musuh {i + 1}", "tag": "Musuh", "template": "Fighter",
                     "position": [round(x, 3), 0, round(z, 3)], "euler": [0, round(180 + yaw, 2), 0],
                     "set": {"Torso:MeshRenderer": {"color": ENEMY_SHIRTS[i % 9]},
                             "UpperArmL:MeshRenderer": {"color": ENEMY_SHIRTS[i % 9]},
                             "UpperArmR:MeshRenderer": {"color": ENEMY_SHIRTS[i % 9]}},
                     "children": [info_label(f"Musuh {i + 1}", hp, 10)]})
    objs.append(spark("HitSpark", [-1.9, 1.35, -2.6], [1.0, 0.75, 0.25, 1]))
    objs.append({"name": "Coin", "position": [2.6, 0.35, 1.4], "euler": [90, 0, 0], "scale": [0.45, 0.04, 0.45],
                 "components": [mesh("cylinder", material="Gold", cast=True)]})
    objs.append(spark("Glint", [2.6, 0.4, 1.4], [1.0, 0.9, 0.4, 1], count=10, speed=0.6, life=1.2, size=0.14,
                      gravity=-0.6, spread=0.5))

    hud = [
        image("Portrait", [0, 0], [0, 0], [28, 24], [64, 64], [0.2, 0.45, 0.95, 1], sprite="circle"),
        label("Nickname", "<b>Rina</b>", [0, 0], [0, 0], [104, 20], [300, 30], 24, align=0),
        image("HealthBack", [0, 0], [0, 0], [104, 52], [360, 30], [0.06, 0.07, 0.1, 0.8], sprite="rounded", children=[
            image("HealthFill", [0, 0], [0, 0], [4, 4], [352, 22], [0.25, 0.85, 0.35, 1], fill=0.8, sprite="rounded"),
            label("TeksDarah", "80 / 100 HP", [0.5, 0.5], [0.5, 0.5], [0, 0], [352, 22], 17)]),
        image("MoneyBack", [1, 0], [1, 0], [-28, 24], [220, 48], [0.06, 0.07, 0.1, 0.7], sprite="rounded", children=[
            image("Coin", [0, 0.5], [0, 0.5], [12, 0], [28, 28], [1.0, 0.8, 0.2, 1], sprite="circle"),
            label("MoneyText", "Uang  <color=#FFD24A><b>1250</b></color>", [0, 0.5], [0, 0.5], [50, 0], [160, 40], 22, align=0)]),
        label("cooldownText", "Cooldown: <color=#FF6A4A>42</color>", [1, 1], [1, 1], [-215, -235], [300, 30], 22, align=2),
        label("ComboText", "<b><color=#FFD24A>3</color> Combo!</b>", [0.5, 0], [0.5, 0], [0, 110], [400, 50], 40),
        {"name": "LookPad", "components": [{"type": "LookControl", "fields": {
            "anchor": [1, 0.5], "pivot": [1, 0.5], "offset": [-30, -60], "size": [460, 260]}}]},
        {"name": "FixedJoystick", "components": [{"type": "VirtualJoystick", "fields": {
            "anchor": [0, 1], "pivot": [0, 1], "offset": [50, -40], "size": [230, 230], "horizontal": 0.35, "vertical": 0.5}}]},
        button("AttackButton", "Attack", [1, 1], [1, 1], [-50, -40], [170, 170], [0.95, 0.35, 0.22, 1]),
        button("JumpButton", "Jump", [1, 1], [1, 1], [-240, -40], [120, 110], [0.3, 0.65, 0.95, 1]),
        button("SkillButton", "Skill", [1, 1], [1, 1], [-70, -230], [130, 90], [0.55, 0.4, 0.9, 1], interactable=False),
    ]
    objs.append({"name": "CanvasUI", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720]}}],
                 "children": hud})
    return {"objects": objs}


def floor_pixel(x, y):
    # Big stone tiles with soft grout and a little noise, 128×128, tiled by the material.
    tx, ty = x % 64, y % 64
    edge = min(tx, ty, 63 - tx, 63 - ty)
    n = ((x * 73856093) ^ (y * 19349663)) % 23
    shade = 0.9 + 0.1 * (((x // 64) + (y // 64)) % 2)
    base = (196, 182, 150) if edge > 1 else (150, 138, 112)
    return tuple(min(255, int(c * shade) + n - 11) for c in base) + (255,)


def crate_pixel(x, y):
    tx, ty = x % 64, y % 64
    frame = tx < 6 or ty < 6 or tx > 57 or ty > 57 or abs(tx - ty) < 4
    plank = (ty // 13) % 2
    c = (120, 78, 44) if frame else ((170, 118, 70) if plank else (160, 110, 64))
    n = ((x * 1103515245 + y * 12345) >> 3) % 15
    return tuple(min(255, v + n - 7) for v in c) + (255,)


if __name__ == "__main__":
    write("templates/Fighter.json", fighter_template())
    write("materials/PlayerSkin.json", {"color": [0.2, 0.45, 0.95, 1]})
    write("materials/ArenaFloor.json", {"color": [1, 1, 1, 1], "texture": "arena_floor", "tiling": [12, 12]})
    write("materials/Crate.json", {"texture": "crate"})
    write("materials/Lamp.json", {"color": [1, 0.85, 0.5, 1], "emissive": [0.9, 0.6, 0.25]})
    write("materials/Gold.json", {"color": [1, 0.8, 0.25, 1], "emissive": [0.35, 0.25, 0.0]})
    write("materials/BadKey.json", {"colour": [1, 0, 0, 1]})
    png("textures/arena_floor.png", 128, 128, floor_pixel)
    png("textures/crate.png", 64, 64, crate_pixel)
    png("sprites/icon.png", 16, 16, lambda x, y: (255, 0, 200, 255) if x < 8 else (0, 200, 255, 255))
    write("scenes/hud.json", hud_scene())
    write("scenes/arena.json", arena_scene())
