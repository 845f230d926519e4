#!/usr/bin/env python3
"""Writes the game's figure templates, animation clips, controllers and the scenes "menu",
"scene1" and "mabar" under assets/ (the list is assets/GENERATED.txt). The shared pieces are
content.py (writing, objects), figures.py (the fighters), catalogue.py (the shops' items) and
menu_content.py (the main menu).

The fighters are jointed figures of primitive parts; every clip is keyframes on the joints.
Run it after changing a figure or a move:  python3 tools/make_content.py
"""
import json
import math
import os

import catalogue
import menu_content  # the main menu's scene and what the arenas carry of the shop and the squad
from content import ROOT, VISUALS, WRITTEN, comp, mesh, node, portrait, screen_canvas, set_layer, static_box, ui, write
from figures import ENEMY_LAYER, Look, enemy_template, figure, set_hit_tags, trigger_capsule

# ---------------------------------------------------------------------------------------------
# Clips: joint rotations in degrees (x < 0 swings a limb forward), on paths below the root.

J = {
    "spine": "Model/Hips/Spine", "neck": "Model/Hips/Spine/Neck", "hips": "Model/Hips", "model": "Model",
    "shL": "Model/Hips/Spine/ShoulderL", "shR": "Model/Hips/Spine/ShoulderR",
    "elL": "Model/Hips/Spine/ShoulderL/ElbowL", "elR": "Model/Hips/Spine/ShoulderR/ElbowR",
    "hipL": "Model/Hips/HipL", "hipR": "Model/Hips/HipR",
    "knL": "Model/Hips/HipL/KneeL", "knR": "Model/Hips/HipR/KneeR",
    "hbL": "Model/Hips/Spine/ShoulderL/ElbowL/HandL/HitboxL",
    "hbR": "Model/Hips/Spine/ShoulderR/ElbowR/HandR/HitboxR",
    "fhL": "Model/Hips/HipL/KneeL/AnkleL/FootHitboxL",
    "fhR": "Model/Hips/HipR/KneeR/AnkleR/FootHitboxR",
}
GUARD = {"shL": (-45, 0, -10), "shR": (-45, 0, 10), "elL": (-80, 0, 0), "elR": (-80, 0, 0)}
HITBOXES = ("hbL", "hbR", "fhL", "fhR")


def clip(length, loop, keys, active=None, hips_y=None, model=None):
    """keys: joint -> [(t, (x, y, z)), ...]."""
    tracks = {}
    for j, ks in keys.items():
        tracks.setdefault(J[j], {})["rotation"] = [{"t": t, "euler": list(e)} for t, e in ks]
    if hips_y:
        tracks.setdefault(J["hips"], {})["position"] = [{"t": t, "v": [0, y, 0]} for t, y in hips_y]
    if model:
        for prop, ks in model.items():
            if prop == "rotation":
                tracks.setdefault(J["model"], {})["rotation"] = [{"t": t, "euler": list(e)} for t, e in ks]
            else:
                tracks.setdefault(J["model"], {})["position"] = [{"t": t, "v": list(v)} for t, v in ks]
    # Every clip says where every hitbox is: off unless the move switches it on.
    for hb in HITBOXES:
        windows = (active or {}).get(hb)
        keys_ = [{"t": 0, "v": False}]
        if windows:
            on, off = windows
            keys_ = [{"t": 0, "v": False}, {"t": on, "v": True}, {"t": off, "v": False}]
        tracks.setdefault(J[hb], {})["active"] = keys_
    out = [dict(path=p, **c) for p, c in tracks.items()]
    return {"length": length, "loop": loop, "tracks": out}


def still(pose, t=0.0):
    return {j: [(t, e)] for j, e in pose.items()}


def merge(*dicts):
    out = {}
    for d in dicts:
        for k, v in d.items():
            out.setdefault(k, []).extend(v)
    for k in out:
        out[k].sort(key=lambda kv: kv[0])
    return out


def cycle(length, swing, arm_swing, sign=1):
    """A walk or run loop: legs and arms swing against each other."""
    q = length / 4
    s, a = swing * sign, arm_swing * sign
    legs = {
        "hipL": [(0, (-s, 0, 0)), (2 * q, (s, 0, 0)), (length, (-s, 0, 0))],
        "hipR": [(0, (s, 0, 0)), (2 * q, (-s, 0, 0)), (length, (s, 0, 0))],
        "knL": [(0, (10, 0, 0)), (q, (50, 0, 0)), (2 * q, (5, 0, 0)), (length, (10, 0, 0))],
        "knR": [(0, (5, 0, 0)), (2 * q, (10, 0, 0)), (3 * q, (50, 0, 0)), (length, (5, 0, 0))],
        "shL": [(0, (a - 30, 0, -8)), (2 * q, (-a - 30, 0, -8)), (length, (a - 30, 0, -8))],
        "shR": [(0, (-a - 30, 0, 8)), (2 * q, (a - 30, 0, 8)), (length, (-a - 30, 0, 8))],
        "elL": [(0, (-75, 0, 0))], "elR": [(0, (-75, 0, 0))],
        "spine": [(0, (8 * sign, 0, 0))],
    }
    bob = [(0, 0.95), (q, 0.99), (2 * q, 0.95), (3 * q, 0.99), (length, 0.95)]
    return legs, bob


def clips():
    c = {}
    c["Idle"] = clip(1.6, True, merge(still(GUARD), {
        "spine": [(0, (4, 0, 0)), (0.8, (7, 0, 0)), (1.6, (4, 0, 0))],
        "hipL": [(0, (-8, 0, -4))], "hipR": [(0, (12, 0, 4))], "knL": [(0, (12, 0, 0))], "knR": [(0, (8, 0, 0))]}),
        hips_y=[(0, 0.95), (0.8, 0.92), (1.6, 0.95)])
    legs, bob = cycle(0.5, 40, 35)
    c["Run"] = clip(0.5, True, legs, hips_y=bob)
    legs, bob = cycle(0.8, 22, 15, sign=-1)
    c["WalkBackward"] = clip(0.8, True, merge(legs, still({"shL": GUARD["shL"], "shR": GUARD["shR"]})), hips_y=bob)
    c["Punch"] = clip(0.45, False, merge({
        "shR": [(0, GUARD["shR"]), (0.14, (-92, -5, 5)), (0.3, (-80, 0, 8)), (0.45, GUARD["shR"])],
        "elR": [(0, (-80, 0, 0)), (0.14, (-5, 0, 0)), (0.3, (-20, 0, 0)), (0.45, (-80, 0, 0))],
        "spine": [(0, (5, 0, 0)), (0.14, (8, -28, 0)), (0.45, (5, 0, 0))],
        "hipL": [(0, (-20, 0, 0))], "hipR": [(0, (15, 0, 0))]}, still({"shL": GUARD["shL"], "elL": GUARD["elL"]})),
        active={"hbR": (0.06, 0.28)})
    c["Kick"] = clip(0.6, False, merge({
        "hipR": [(0, (0, 0, 0)), (0.1, (-40, 0, 0)), (0.24, (-95, 0, 0)), (0.42, (-30, 0, 0)), (0.6, (0, 0, 0))],
        "knR": [(0, (10, 0, 0)), (0.1, (80, 0, 0)), (0.24, (2, 0, 0)), (0.42, (60, 0, 0)), (0.6, (10, 0, 0))],
        "spine": [(0, (5, 0, 0)), (0.24, (-18, 0, 0)), (0.6, (5, 0, 0))],
        "hipL": [(0, (8, 0, 0))]}, still(GUARD)), active={"fhR": (0.14, 0.36)})
    c["Uppercut"] = clip(0.6, False, merge({
        "shL": [(0, GUARD["shL"]), (0.15, (-10, 0, -15)), (0.3, (-170, 0, -5)), (0.6, GUARD["shL"])],
        "elL": [(0, (-80, 0, 0)), (0.15, (-100, 0, 0)), (0.3, (-30, 0, 0)), (0.6, (-80, 0, 0))],
        "spine": [(0, (5, 0, 0)), (0.15, (20, 20, 0)), (0.3, (-15, -15, 0)), (0.6, (5, 0, 0))],
        "knL": [(0, (10, 0, 0)), (0.15, (45, 0, 0)), (0.3, (0, 0, 0)), (0.6, (10, 0, 0))],
        "knR": [(0, (10, 0, 0)), (0.15, (45, 0, 0)), (0.3, (0, 0, 0)), (0.6, (10, 0, 0))]},
        still({"shR": GUARD["shR"], "elR": GUARD["elR"]})),
        active={"hbL": (0.18, 0.38)}, hips_y=[(0, 0.95), (0.15, 0.8), (0.3, 1.02), (0.6, 0.95)])
    c["HighSmash"] = clip(0.7, False, {
        "shL": [(0, (-30, 0, 0)), (0.25, (-175, 0, -10)), (0.42, (-60, 0, 0)), (0.7, GUARD["shL"])],
        "shR": [(0, (-30, 0, 0)), (0.25, (-175, 0, 10)), (0.42, (-60, 0, 0)), (0.7, GUARD["shR"])],
        "elL": [(0, (-60, 0, 0)), (0.25, (-10, 0, 0)), (0.7, (-80, 0, 0))],
        "elR": [(0, (-60, 0, 0)), (0.25, (-10, 0, 0)), (0.7, (-80, 0, 0))],
        "spine": [(0, (0, 0, 0)), (0.25, (-20, 0, 0)), (0.42, (35, 0, 0)), (0.7, (5, 0, 0))],
        "hipL": [(0, (-50, 0, 0)), (0.42, (-10, 0, 0)), (0.7, (0, 0, 0))],
        "hipR": [(0, (-50, 0, 0)), (0.42, (-10, 0, 0)), (0.7, (0, 0, 0))],
        "knL": [(0, (90, 0, 0)), (0.42, (40, 0, 0)), (0.7, (10, 0, 0))],
        "knR": [(0, (90, 0, 0)), (0.42, (40, 0, 0)), (0.7, (10, 0, 0))]},
        active={"hbL": (0.3, 0.5), "hbR": (0.3, 0.5)},
        model={"position": [(0, (0, 0.6, 0)), (0.25, (0, 0.8, 0)), (0.42, (0, 0, 0)), (0.7, (0, 0, 0))]})
    tuck = {"hipL": (-55, 0, 0), "hipR": (-35, 0, 0), "knL": (90, 0, 0), "knR": (70, 0, 0),
            "shL": (-60, 0, -35), "shR": (-60, 0, 35), "elL": (-60, 0, 0), "elR": (-60, 0, 0)}
    c["Jump"] = clip(0.35, False, merge({j: [(0, (0, 0, 0))] for j in tuck}, still(tuck, 0.2)),
                     model={"position": [(0, (0, 0, 0)), (0.12, (0, -0.12, 0)), (0.35, (0, 0.75, 0))]})
    c["InAir"] = clip(0.6, False, still(tuck),
                      model={"position": [(0, (0, 0.75, 0)), (0.25, (0, 0.85, 0)), (0.6, (0, 0, 0))]})
    c["Victory"] = clip(1.4, False, {
        "shL": [(0, GUARD["shL"]), (0.3, (-170, 0, -20)), (0.7, (-160, 0, -40)), (1.1, (-170, 0, -20)), (1.4, GUARD["shL"])],
        "shR": [(0, GUARD["shR"]), (0.3, (-170, 0, 20)), (0.7, (-160, 0, 40)), (1.1, (-170, 0, 20)), (1.4, GUARD["shR"])],
        "elL": [(0, (-80, 0, 0)), (0.3, (-20, 0, 0)), (1.4, (-80, 0, 0))],
        "elR": [(0, (-80, 0, 0)), (0.3, (-20, 0, 0)), (1.4, (-80, 0, 0))],
        "spine": [(0, (5, 0, 0)), (0.3, (-12, 0, 0)), (1.1, (-12, 0, 0)), (1.4, (5, 0, 0))]},
        hips_y=[(0, 0.95), (0.3, 1.05), (0.5, 0.95), (0.7, 1.05), (0.9, 0.95), (1.4, 0.95)])
    c["LightHit"] = clip(0.4, False, merge({
        "spine": [(0, (5, 0, 0)), (0.08, (-25, 10, 0)), (0.4, (5, 0, 0))],
        "neck": [(0, (0, 0, 0)), (0.08, (-25, 0, 0)), (0.4, (0, 0, 0))]}, still(GUARD)),
        hips_y=[(0, 0.95), (0.08, 0.9), (0.4, 0.95)])
    fall = {"model": [(0, (0, 0, 0)), (0.35, (-88, 0, 0))]}
    c["Knockdown"] = clip(1.9, False, {
        "shL": [(0, (-150, 0, -30)), (1.4, (-150, 0, -30)), (1.9, GUARD["shL"])],
        "shR": [(0, (-150, 0, 30)), (1.4, (-150, 0, 30)), (1.9, GUARD["shR"])],
        "hipL": [(0, (-20, 0, 0)), (1.4, (-20, 0, 0)), (1.9, (0, 0, 0))]},
        model={"rotation": [(0, (0, 0, 0)), (0.35, (-88, 0, 0)), (1.3, (-88, 0, 0)), (1.9, (0, 0, 0))],
               "position": [(0, (0, 0, 0)), (0.35, (0, 0.12, 0.4)), (1.3, (0, 0.12, 0.4)), (1.9, (0, 0, 0))]})
    c["Death"] = clip(2.2, False, {
        "shL": [(0, (-150, 0, -40))], "shR": [(0, (-150, 0, 40))],
        "hipL": [(0, (-25, 0, 0))], "knL": [(0, (40, 0, 0))]},
        model={"rotation": [(0, (0, 0, 0)), (0.45, (-90, 0, 0)), (2.2, (-90, 0, 0))],
               "position": [(0, (0, 0, 0)), (0.45, (0, 0.12, 0.45)), (2.2, (0, 0.12, 0.45))]})
    return c


# ---------------------------------------------------------------------------------------------
# Controllers

ATTACKS = [("PunchTrigger", "Punch"), ("KickTrigger", "Kick"), ("UppercutTrigger", "Uppercut"),
           ("HighSmashTrigger", "HighSmash")]


def controller(prefix):
    params = [{"name": n, "kind": "bool"} for n in
              ["Run", "Walk Backward", "InAir", "PunchTrigger", "KickTrigger", "UppercutTrigger",
               "LightHitTrigger", "KnockdownTrigger"]]
    params.insert(2, {"name": "Idle", "kind": "bool", "default": True})
    params += [{"name": n, "kind": "trigger"} for n in
               ["PunchTrigger", "KickTrigger", "UppercutTrigger", "HighSmashTrigger", "Victory2Trigger",
                "JumpTrigger", "InAir", "LightHitTrigger", "KnockdownTrigger", "DeathTrigger"]]
    names = ["Idle", "Run", "WalkBackward", "Punch", "Kick", "Uppercut", "HighSmash", "Jump", "InAir",
             "Victory", "LightHit", "Knockdown", "Death"]
    states = [{"name": n, "clip": "clip:" + prefix + n} for n in names]
    t = [{"from": "any", "to": "Death", "conditions": [{"trigger": "DeathTrigger"}]}]
    reactions = [{"from": "any", "to": "Knockdown", "conditions": [{"trigger": "KnockdownTrigger"}], "toSelf": True},
                 {"from": "any", "to": "LightHit", "conditions": [{"trigger": "LightHitTrigger"}], "toSelf": True}]
    reactions += [{"from": "any", "to": s, "conditions": [{"trigger": p}], "toSelf": True} for p, s in ATTACKS]
    reactions += [{"from": "any", "to": "Victory", "conditions": [{"trigger": "Victory2Trigger"}]},
                  {"from": "any", "to": "Jump", "conditions": [{"trigger": "JumpTrigger"}]}]
    # Nobody gets up from Death: the last blow's own hit reaction, still pending when the fighter
    # goes down, would stand it up again. What a fighter reacts to "from any state" is spelled
    # out for every state but Death.
    for r in reactions:
        for n in names:
            if n == "Death" or (n == r["to"] and not r.get("toSelf")):
                continue
            t.append({"from": n, "to": r["to"], "conditions": r["conditions"]})
    t += [{"from": "Jump", "to": "InAir", "exitTime": 1.0},
          {"from": "InAir", "to": "Idle", "exitTime": 1.0}]
    for s in ["Punch", "Kick", "Uppercut", "HighSmash", "Victory", "LightHit", "Knockdown"]:
        t.append({"from": s, "to": "Idle", "exitTime": 1.0})
    for a, b, cond in [("Idle", "Run", ("Run", True)), ("Idle", "WalkBackward", ("Walk Backward", True)),
                       ("Run", "Idle", ("Run", False)), ("WalkBackward", "Idle", ("Walk Backward", False)),
                       ("Run", "WalkBackward", ("Walk Backward", True)), ("WalkBackward", "Run", ("Run", True))]:
        t.append({"from": a, "to": b, "conditions": [{"bool": cond[0], "is": cond[1]}]})
    return {"parameters": params, "states": states, "defaultState": "Idle", "transitions": t}



def effect(name, **burst):
    return node(name, components=[comp("ParticleBurst", **burst)] if VISUALS else None)


def count_for_combo(n):
    """The fists and feet count for the combo counter (ComboCount) of the fighter they belong to."""
    if n.get("tag") == "PlayerHit":
        n["components"].append(comp("ComboHitbox"))
    for c in n.get("children", []):
        count_for_combo(c)
    return n


def show_through(n):
    """The fighter's body shows as a silhouette through whatever stands before the camera."""
    for c in n.get("components", []):
        if c["type"] == "MeshRenderer":
            c["fields"]["showThroughOccluders"] = True
    for c in n.get("children", []):
        show_through(c)
    return n


def player_template(look):
    fig = figure(look, "__HIT__")
    set_hit_tags(fig, "PlayerHit")
    count_for_combo(fig)
    show_through(fig)
    damaged = [
        {"NamaTag": "EnemyHit", "CustomDMG": 4, "ParticleEffect": "template:HitSpark"},
        {"NamaTag": "Hazard", "CustomDMG": 30, "ParticleEffect": "template:HitSpark"},
    ]
    collect = [{"NamaTag": "Coin", "IsObjHasParent": True, "TambahUang": 50, "CustomSuara": "sound:coin"},
               {"NamaTag": "BigCoin", "IsObjHasParent": True, "TambahUang": 150, "CustomSuara": "sound:coin"}]
    root = node("Player", tag="Player", id="player", components=[
        comp("L_P_Controller", AreaJurus="#jurus", AnimTangan="#player", TimeNyerang=0.45,
             SuaraMukul=["sound:punch_1", "sound:punch_2", "sound:punch_3", "sound:kick_1"],
             MacamSerangan=[0, 0, 1, 2], TagDamaged=damaged, TagCollectable=collect,
             PartikelTambahan=["template:HitSpark"], PosisiPartikel=["#fxpoint"], Cam="#cam"),
        comp("playermovement", karakter="#player", speed=6.0),
        comp("Animator", controller="controller:Fighter"),
        comp("CharacterController", radius=0.35, height=1.8, center=[0, 0.9, 0], stepOffset=0.35),
        comp("RigidBody", useGravity=False, freezeRotationX=True, freezeRotationY=True, freezeRotationZ=True),
        trigger_capsule(0.45, 1.8, (0, 0.9, 0)),
        comp("L_KumpulanParticle", ParticleEfek=["template:JumpBlast", "template:SkillAura"],
             PosisiEfekGround=["#ground0", "#ground1"]),
    ], children=[
        fig,
        node("FxPoint", (0, 1.3, -0.2), id="fxpoint"),
        node("GroundPoint0", (0, 0, 0), id="ground0"),
        node("GroundPoint1", (0, 0, 0), id="ground1"),
        node("AreaJurus", (0, 0, 0), id="jurus", tag="PlayerJurus", active=False, components=[
            comp("SphereCollider", radius=2.2, center=[0, 0.6, 0], isTrigger=True, hitsTriggers=True),
            comp("ComboHitbox")]),
        node("CameraPivot", (0, 1.55, 0), components=[comp("fpscam", mousesensi=120.0)], children=[
            node("Main Camera", (0.55, 0.75, 4.6), id="cam", euler=[6, 0, 0],
                 components=[comp("Camera", isMain=True, fieldOfView=58, minHorizontalFieldOfView=56)])]),
    ])
    return root


def nickname_label():
    return node("Nickname", (0, 2.1, 0), components=[
        comp("Canvas", worldSpace=True, worldScale=0.007, referenceResolution=[260, 40]),
        comp("HadapPlayer"),
    ], children=[
        node("Plate", id="plate", components=[comp("Image", size=[200, 34], color=[0.05, 0.06, 0.1, 0.55])]),
        node("Text", id="nick", components=[comp("TextLabel", size=[260, 34], fontSize=24,
                                                 color=[1, 0.92, 0.55, 1])]),
    ])


def online(template, name, pos=None, fighter=False):
    """The online arena's copy of a template: a network view and the transform-and-animation
    sync on the root; the player's fighter also shows its owner's nickname and turns its own
    body with the look control (no object in the online arena is tagged "Online")."""
    t = json.loads(json.dumps(template))
    t["name"] = name
    if pos is not None:
        t["position"] = list(pos)
    t["components"] += [comp("NetworkView"), comp("TransformSync")]
    if fighter:
        t["children"].append(nickname_label())
        for c in t["components"]:
            if c["type"] == "L_P_Controller":
                c["fields"]["nicknameText"] = "#nick"
                c["fields"]["nicknamePlate"] = "#plate"

        def walk(n):
            for c in n.get("components", []):
                if c["type"] == "fpscam":
                    c.setdefault("fields", {})["pbody"] = "#player"
            for ch in n.get("children", []):
                walk(ch)
        walk(t)
    return t


def coin(name, value_scale, color):
    # The drop's impulse (3 to 8 up, 0 to 2 across) on a mass of 1 is a toss of one to three
    # units; a flat box with some drag lands and stays where it fell instead of rolling away.
    # Loose: the player's mover walks through it (the pickup volume collects it) instead of
    # stepping out of it and flinging it off, or standing on it.
    return node(name, components=[
        comp("RigidBody", mass=1.0, drag=0.5, angularDrag=2.0, loose=True),
        comp("BoxCollider", size=[1, 1, 1]),
    ] + mesh("cylinder", color, castShadow=True), scale=[0.45 * value_scale, 0.08, 0.45 * value_scale], children=[
        node("Pickup", id="pickup", tag=name, components=[
            {"type": "SphereCollider", "enabled": False,
             "fields": {"radius": 0.5, "isTrigger": True, "hitsTriggers": True}}]),
    ] + ([effect("Glint", count=6, color=[1, 0.95, 0.5, 1], speed=0.6, lifetime=0.8, size=0.08, gravity=0.0,
                 loop=True)] if VISUALS else []))


def with_drop_timer(n):
    n["components"].append(comp("L_Drop_Aktif", waktu=0.6, Col="#pickup"))
    # Loot that lands where the fighter cannot go (a crate's top) is set down beside it.
    n["components"].append(comp("LootReach"))
    # On the enemies' layer, which ignores itself: the enemies' bodies walk through the loot
    # instead of batting it about (and over the wall).
    return set_layer(n, ENEMY_LAYER)


# The fighter's on-screen actions: name, label, offset, size, colour, then the call.
ACTION_BUTTONS = [
    ("AttackButton", "ATTACK", [-40, -40], [160, 160], [0.9, 0.25, 0.2, 0.85], "btn_hit"),
    ("SkillButton", "SKILL", [-220, -50], [110, 110], [0.2, 0.6, 0.95, 0.85], "Skill"),
    ("JumpButton", "JUMP", [-60, -220], [110, 110], [0.3, 0.8, 0.35, 0.85], "Lompat", "#canvasui", "UIControl"),
]


def action_click(call, target="#healthbar", component="L_Button"):
    return [{"target": target, "component": component, "call": call}]


def look_pad():
    """The right part of the screen looks around; the action buttons sit on it."""
    return portrait(ui("LookPad", "LookControl", anchor=[1, 0.5], pivot=[1, 0.5], size=[620, 720],
                       color=[1, 1, 1, 0.04]), (1, 0.5), (0, 0), (400, 1100))


def hud():
    bar = node("HealthBar", id="healthbar", components=[
        comp("Image", anchor=[0, 0], pivot=[0, 0], offset=[24, 20], size=[380, 40], color=[0.05, 0.05, 0.08, 0.75]),
        comp("L_Button", TeksDarah="#hptext", GambarDarah="#hpfill")], children=[
        ui("Fill", "Image", "hpfill", anchor=[0, 0], pivot=[0, 0], offset=[5, 5], size=[370, 30],
           color=[0.2, 0.85, 0.3, 1]),
        ui("Text", "TextLabel", "hptext", anchor=[0, 0], pivot=[0, 0], offset=[0, 0], size=[380, 40], fontSize=26,
           text="100 / 100 HP")])

    def button(name, label, offset, size, color, call, target="#healthbar", component="L_Button"):
        return node(name, components=[comp("Button", anchor=[1, 1], pivot=[1, 1], offset=offset, size=size,
                                           color=color, label=label, onClick=action_click(call, target, component))])

    return node("CanvasUI", id="canvasui", components=[screen_canvas(), comp("UIControl")], children=[
        look_pad(),
        bar,
        portrait(ui("cooldownText", "TextLabel", anchor=[0.5, 0], pivot=[0.5, 0], offset=[0, 24], size=[420, 44],
                    fontSize=30, color=[0.55, 0.9, 1, 1]), (0.5, 0), (0, 80), (420, 44)),
        ui("ComboLabel", "TextLabel", "combolabel", anchor=[1, 0], pivot=[1, 0], offset=[-30, 24], size=[280, 48],
           fontSize=34, color=[1, 0.85, 0.25, 1], text="Combo: 0"),
        *[button(*b) for b in ACTION_BUTTONS],
        ui("FixedJoystick", "VirtualJoystick", anchor=[0, 1], pivot=[0, 1], offset=[40, -40], size=[230, 230],
           color=[1, 1, 1, 0.35]),
    ])


def online_hud():
    """The online arena's HUD: the health bar is networked (its owner's health travels), and there
    is no combo counter."""
    def button(name, label, offset, size, color, *call):
        return ui(name, "Button", anchor=[1, 1], pivot=[1, 1], offset=offset, size=size, color=color, label=label,
                  onClick=action_click(*call))

    bar = {"name": "HealthBar", "id": "healthbar", "components": [
        comp("Image", anchor=[0, 0], pivot=[0, 0], offset=[24, 20], size=[380, 40], color=[0.05, 0.05, 0.08, 0.75]),
        comp("NetworkView", viewId=1),
        comp("L_Button", TeksDarah="#hptext", GambarDarah="#hpfill")], "children": [
        {"name": "Fill", "id": "hpfill", "components": [comp("Image", anchor=[0, 0], pivot=[0, 0], offset=[5, 5],
                                                             size=[370, 30], color=[0.2, 0.85, 0.3, 1])]},
        {"name": "Text", "id": "hptext", "components": [comp("TextLabel", anchor=[0, 0], pivot=[0, 0], offset=[0, 0],
                                                             size=[380, 40], fontSize=26, text="100 / 100 HP")]}]}
    # Who joined or left, for a moment after the arena reloads for it (GameManager shows it).
    # Below the room's buttons (top right), sideways and upright.
    news = dict(portrait(ui("RoomNews", "TextLabel", "roomnews", anchor=[0.5, 0], pivot=[0.5, 0], offset=[0, 130],
                            size=[520, 44], fontSize=30, color=[1, 0.92, 0.6, 1]), (0.5, 0), (0, 240), (520, 44)),
                active=False)
    return {"name": "CanvasUI", "id": "canvasui", "position": [0, 0, 0], "components": [
        screen_canvas(), comp("UIControl")], "children": [
        look_pad(),
        bar,
        portrait(ui("cooldownText", "TextLabel", anchor=[0.5, 0], pivot=[0.5, 0], offset=[0, 24], size=[360, 44],
                    fontSize=30, color=[0.55, 0.9, 1, 1]), (0.5, 0), (0, 186), (420, 44)),
        news,
        *[button(*b) for b in ACTION_BUTTONS],
        ui("FixedJoystick", "VirtualJoystick", anchor=[0, 1], pivot=[0, 1], offset=[40, -40], size=[230, 230],
           color=[1, 1, 1, 0.35])]}


def room_buttons():
    """A row at the top right; upright, under the health bar."""
    def button(name, label, x, width, color, call):
        return portrait(ui(name, "Button", anchor=[1, 0], pivot=[1, 0], offset=[x, 20], size=[width, 96], color=color,
                           label=label, onClick=[{"target": "#gm", "component": "GameManager", "call": call}]),
                        (1, 0), (x + 4, 76), (width, 96))

    return node("CanvasRoom", components=[screen_canvas(5)], children=[
        button("RematchButton", "REMATCH", -24, 170, [0.95, 0.7, 0.2, 0.9], "Rematch"),
        button("LeaveButton", "LEAVE", -204, 130, [0.25, 0.3, 0.45, 0.9], "LeaveRoom"),
        button("QuitButton", "QUIT", -344, 110, [0.55, 0.15, 0.15, 0.9], "QuitApplication")])


def transition(buttons):
    # All of it in the top half of the screen, sideways and upright: the fallen fighter lies in
    # the bottom half. The figures are the match's (MatchSummary counts until the panel comes up).
    return node("CanvasTransisi", components=[screen_canvas(10),
                                              comp("Animator", controller="controller:Transition"),
                                              comp("MatchSummary", koScreen="#kopanel", timeText="#kotime",
                                                   defeatedText="#kodefeated", moneyText="#komoney")], children=[
        node("Panel", id="kopanel", active=False,
             components=[comp("Image", stretch=True, color=[0.05, 0.0, 0.0, 0.55])],
             children=[portrait(ui("KO", "TextLabel", offset=[0, -254], size=[800, 140], fontSize=110,
                                   color=[1, 0.3, 0.2, 1], text="<b>K.O.</b>"), (0.5, 0.5), (0, -430), (680, 140)),
                       menu_content.ko_figures()] + buttons)])


def online_ko_buttons():
    """The online K.O. screen's way on: the arena manager's own rematch (this member's fighter and
    enemies made again) or out of the room."""
    return [menu_content.ko_button("RematchButton", "REMATCH", [menu_content.call("#gm", "GameManager", "Rematch")],
                                   -150, (0.2, 0.78, 0.35, 1)),
            menu_content.ko_button("LeaveButton", "LEAVE", [menu_content.call("#gm", "GameManager", "LeaveRoom")],
                                   150, (0.3, 0.5, 0.9, 1))]


def sound_bank():
    return node("Sfx", id="sfx", components=[
        comp("AudioSource"),
        comp("L_KumpulanSuara", source="#sfx", Clip=["sound:hit_1", "sound:hit_3", "sound:whoosh", "sound:skill"] +
             ["sound:chatter_%d" % i for i in range(1, 6)])])


def arena():
    floor_c, wall_c, crate_c, stone_c = (0.8, 0.72, 0.56), (0.78, 0.6, 0.44), (0.72, 0.5, 0.28), (0.74, 0.76, 0.8)
    objects = [
        static_box("Floor", (0, -0.5, 0), (40, 1, 40), floor_c),
        static_box("WallNorth", (0, 0.75, -20.5), (42, 2.5, 1), wall_c),
        static_box("WallSouth", (0, 0.75, 20.5), (42, 2.5, 1), wall_c),
        static_box("WallWest", (-20.5, 0.75, 0), (1, 2.5, 40), wall_c),
        static_box("WallEast", (20.5, 0.75, 0), (1, 2.5, 40), wall_c),
        static_box("Crate1", (-7, 0.6, -6), (2.4, 1.2, 2.4), crate_c),
        static_box("Crate2", (8, 0.6, 5), (2.4, 1.2, 2.4), crate_c),
        static_box("Pillar1", (6, 1.5, -9), (1.6, 3, 1.6), stone_c),
        static_box("Pillar2", (-9, 1.5, 8), (1.6, 3, 1.6), stone_c),
        static_box("Step", (12, 0.15, -14), (4, 0.3, 3), stone_c),
    ]
    # The walls go on up, unseen, to a lid: whatever is thrown (a dying enemy, its loot) stays in.
    for name, pos, size in [("North", (0, 7, -20.5), (42, 14, 1)), ("South", (0, 7, 20.5), (42, 14, 1)),
                            ("West", (-20.5, 7, 0), (1, 14, 42)), ("East", (20.5, 7, 0), (1, 14, 42)),
                            ("Ceiling", (0, 14.5, 0), (42, 1, 42))]:
        objects.append(node("Border" + name, pos, [comp("BoxCollider", size=[1, 1, 1])], scale=list(size)))
    # The pillars too go on up to the lid: nothing comes to rest on top, out of the player's reach.
    for name, (x, z) in [("Pillar1", (6, -9)), ("Pillar2", (-9, 8))]:
        objects.append(node(name + "Column", (x, 8.5, z), [comp("BoxCollider", size=[1, 1, 1])], scale=[1.6, 11, 1.6]))
    spawns = []
    for i, (x, z) in enumerate([(-16, -16), (0, -17), (16, -16), (17, 0), (16, 16), (0, 17), (-16, 16), (-17, 0)]):
        yaw = math.degrees(math.atan2(x, z))
        spawns.append(node("SpawnPoint%d" % i, (x, 0.05, z), id="spawn%d" % i, euler=[0, round(-yaw + 180, 1) % 360, 0]))
    objects.append(node("SpawnPoints", children=spawns))
    objects.append(node("GameManager", id="spawner", components=[comp("GameManagersAI", MusuhAI=["template:Grunt", "template:Brute"],
                                                        SizeSpawn=10,
                                                        spawnPoints=["#spawn%d" % i for i in range(len(spawns))])]))
    objects.append(node("EnemyLayer", components=[comp("SetPhysicsLayersMatrix")]))
    objects.append(sound_bank())
    # A K.O. ends the match: the spawner sends no one more, not even a replacement already due.
    player = {"name": "Player", "template": "Fighter", "position": [0, 0.05, 4], "set": {"L_P_Controller": {
        "OnKalah": [{"target": "#spawner", "component": "GameManagersAI", "call": "EndMatch"}]}}, "children": [
        # The counter's volume is the fighter's fists, feet and smash (ComboHitbox): on only
        # while a swing has them on, so it counts the blows that land.
        node("Combo", components=[comp("ComboCount", comboText="#combolabel")])]}
    objects.append(player)
    # One coin and one hazard straight ahead of the fighter's start: the first things a new
    # player walks into.
    for i, (x, z) in enumerate([(0, 1.5), (-3, -2), (4, -3), (-10, 2), (11, 10)]):
        objects.append({"name": "Coin%d" % i, "template": "Coin", "position": [x, 0.3, z]})
    for i, (x, z) in enumerate([(0, -2.5), (-12, -12), (13, -3)]):
        objects.append(node("Hazard%d" % i, (x, 0.4, z), tag="Hazard", components=[
            comp("BoxCollider", size=[1, 1, 1], isTrigger=True, hitsTriggers=True)] +
            mesh("cylinder", (0.85, 0.2, 0.1), castShadow=True), scale=[0.9, 0.8, 0.9]))
    objects += [hud(), transition(menu_content.end_of_match_buttons())] + menu_content.arena_objects(player["position"])
    return {"navigation": {"agentRadius": 0.4, "agentHeight": 1.8, "agentMaxClimb": 0.35},
            "physics": {"killHeight": -10},
            "objects": objects}


def online_arena():
    """"mabar": a smaller square arena with four pillars and four barriers; every member fights its
    own enemies there (GameManager) and wears the skin it bought (the shop's one catalogue)."""
    floor_c, centre_c, wall_c, pillar_c, barrier_c = ((0.58, 0.64, 0.7), (0.7, 0.5, 0.32), (0.33, 0.38, 0.5),
                                                      (0.46, 0.52, 0.6), (0.85, 0.55, 0.2))
    corners = [(-7, -7), (7, -7), (7, 7), (-7, 7)]
    objects = [
        static_box("Floor", (0, -0.5, 0), (36, 1, 36), floor_c),
        static_box("Centre", (0, -0.48, 0), (9, 1, 9), centre_c),
        static_box("WallNorth", (0, 1, -18.5), (38, 3, 1), wall_c),
        static_box("WallSouth", (0, 1, 18.5), (38, 3, 1), wall_c),
        static_box("WallWest", (-18.5, 1, 0), (1, 3, 36), wall_c),
        static_box("WallEast", (18.5, 1, 0), (1, 3, 36), wall_c),
    ]
    for i, (x, z) in enumerate(corners):
        objects.append(node("Pillar%d" % i, (x, 1.75, z), [comp("BoxCollider", size=[1, 1, 1], walkable=True)] +
                            mesh("cylinder", pillar_c, castShadow=True), scale=[1.4, 3.5, 1.4]))
    for i, (pos, size) in enumerate([((-13, 0.5, 0), (1.2, 1, 6)), ((13, 0.5, 0), (1.2, 1, 6)),
                                     ((0, 0.5, -13), (6, 1, 1.2)), ((0, 0.5, 13), (6, 1, 1.2))]):
        objects.append(static_box("Barrier%d" % i, pos, size, barrier_c))
    # As in "scene1": the walls and pillars go on up, unseen, to a lid.
    for name, pos, size in [("North", (0, 7, -18.5), (38, 14, 1)), ("South", (0, 7, 18.5), (38, 14, 1)),
                            ("West", (-18.5, 7, 0), (1, 14, 38)), ("East", (18.5, 7, 0), (1, 14, 38)),
                            ("Ceiling", (0, 14.5, 0), (38, 1, 38))]:
        objects.append(node("Border" + name, pos, [comp("BoxCollider", size=[1, 1, 1])], scale=list(size)))
    for i, (x, z) in enumerate(corners):
        objects.append(node("Pillar%dColumn" % i, (x, 8.75, z), [comp("BoxCollider", size=[1, 1, 1])],
                            scale=[1.4, 10.5, 1.4]))
    # Eight spawn points on a circle of 15, each facing the centre.
    spawns = [{"name": "SpawnPoint%d" % i, "id": "spawn%d" % i,
               "position": [round(-15 * math.sin(math.radians(45 * i)), 2), 0.05,
                            round(-15 * math.cos(math.radians(45 * i)), 2)],
               "euler": [0, float(45 * i), 0]} for i in range(8)]
    objects.append(node("SpawnPoints", children=spawns))
    objects.append({"name": "GameManager", "id": "gm", "position": [0, 0, 0], "components": [comp(
        "GameManager", spawnPoints=["#spawn%d" % i for i in range(8)],
        MusuhAI=["template:OnlineGrunt", "template:OnlineBrute"], SizeSpawn=10,
        playerTemplate="template:OnlineFighter", newsText="#roomnews")]})
    objects += [node("EnemyLayer", components=[comp("SetPhysicsLayersMatrix")]), sound_bank(), online_hud(),
                room_buttons(), transition(online_ko_buttons()), catalogue.skin_shop()]
    return {"navigation": {"agentRadius": 0.4, "agentHeight": 1.8, "agentMaxClimb": 0.35},
            "physics": {"killHeight": -10},
            "objects": objects}


def main():
    for name, data in clips().items():
        write("clips/Fighter" + name + ".json", data)
    # One graph for the player's fighter and the enemies: a K.O. is as final as an enemy's death
    # (a rematch brings a fresh fighter).
    write("controllers/Fighter.json", controller("Fighter"))
    write("controllers/Enemy.json", controller("Fighter"))
    # The end of a match: the K.O. screen comes up and stays until the player rematches or leaves.
    write("clips/TransitionEnd.json", {"length": 2.5, "loop": False, "tracks": [
        {"path": "Panel", "active": [{"t": 0, "v": True}]}]})
    write("controllers/Transition.json", {
        "parameters": [{"name": "end", "kind": "bool"}],
        "states": [{"name": "Playing"}, {"name": "End", "clip": "clip:TransitionEnd"}],
        "transitions": [{"from": "Playing", "to": "End", "conditions": [{"bool": "end", "is": True}]},
                        {"from": "End", "to": "Playing", "exitTime": 1.0, "conditions": [{"bool": "end", "is": False}]}]})
    player = Look(shirt=(0.12, 0.36, 0.86), pants=(0.12, 0.13, 0.22), skin=(0.96, 0.78, 0.62),
                  belt=(0.9, 0.18, 0.12), gloves=(0.95, 0.85, 0.2), skinned=True)
    grunt = Look(shirt=(0.85, 0.3, 0.12), pants=(0.3, 0.14, 0.1), skin=(0.72, 0.54, 0.42),
                 belt=(0.15, 0.12, 0.1), gloves=(0.25, 0.22, 0.2), scale=0.95, reach=1.8)
    brute = Look(shirt=(0.48, 0.2, 0.62), pants=(0.2, 0.1, 0.24), skin=(0.55, 0.72, 0.45),
                 belt=(0.1, 0.1, 0.1), gloves=(0.6, 0.12, 0.1), scale=1.2, bulk=1.3, reach=1.8)
    write("templates/Fighter.json", player_template(player))
    write("templates/Grunt.json", enemy_template("Grunt", grunt, 5, [0, 0, 1], 2.0, 4.2))
    write("templates/Brute.json", enemy_template("Brute", brute, 9, [2, 0], 2.0, 3.4))
    write("templates/OnlineFighter.json", online(player_template(player), "OnlineFighter", (0, 0.05, 6), True))
    write("templates/OnlineGrunt.json", online(enemy_template("Grunt", grunt, 5, [0, 0, 1], 2.0, 4.2), "OnlineGrunt"))
    write("templates/OnlineBrute.json", online(enemy_template("Brute", brute, 9, [2, 0], 2.0, 3.4), "OnlineBrute"))
    write("templates/Coin.json", with_drop_timer(coin("Coin", 1.0, (1.0, 0.82, 0.2))))
    write("templates/BigCoin.json", with_drop_timer(coin("BigCoin", 1.5, (1.0, 0.6, 0.1))))
    write("templates/HitSpark.json", effect("HitSpark", count=16, color=[1, 0.9, 0.45, 1], speed=4.5, lifetime=0.35,
                                            size=0.09, gravity=-6.0, removeWhenDone=True))
    write("templates/JumpBlast.json", effect("JumpBlast", count=40, color=[1, 0.55, 0.15, 1], speed=6.0,
                                             lifetime=0.6, size=0.14, gravity=-2.0, spread=1.0, removeWhenDone=True))
    write("scenes/scene1.json", arena())
    write("scenes/mabar.json", online_arena())
    write("templates/SkillAura.json", effect("SkillAura", count=24, color=[0.35, 0.85, 1, 1], speed=1.4,
                                             lifetime=1.2, size=0.12, gravity=1.5, loop=True))
    menu_content.write_all()
    with open(os.path.join(ROOT, "GENERATED.txt"), "w") as f:
        f.write("# Written by tools/make_content.py (with tools/menu_content.py): change the scripts and\n"
                "# run `python3 tools/make_content.py`, not these files. The other files here are written by hand.\n")
        f.write("".join(rel + "\n" for rel in sorted(set(WRITTEN))))


if __name__ == "__main__":
    main()
