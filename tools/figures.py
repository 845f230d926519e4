"""The jointed fighter figures of primitive parts, and the enemies built on them (used by the
arena's templates and by the menu's squad)."""
from content import comp, mesh, node, set_layer

class Look:
    def __init__(self, shirt, pants, skin, belt, gloves, scale=1.0, bulk=1.0, reach=1.0, skinned=False):
        self.shirt, self.pants, self.skin, self.belt, self.gloves = shirt, pants, skin, belt, gloves
        # reach scales the fists' and feet's hit volumes
        self.scale, self.bulk, self.reach = scale, bulk, reach
        self.skinned = skinned  # the shirt parts take the worn skin


def part(name, pos, shape, size, color, skinned=False):
    """A joint-free mesh part; size is the box size or (diameter,) for spheres."""
    return node(name, pos, mesh(shape, color, **({"skinned": True} if skinned else {})), scale=list(size))


def limb_hitbox(name, tag, radius):
    return node(name, (0, 0, 0), [comp("SphereCollider", radius=radius, isTrigger=True)],
                tag=tag, active=False)


def arm(side, look, hit_tag):
    x = -0.28 if side == "L" else 0.28
    b = look.bulk
    hand_children = [part("Hand" + side + "Mesh", (0, 0, 0), "sphere", (0.17 * b, 0.17 * b, 0.17 * b), look.gloves)]
    if hit_tag:
        hand_children.append(limb_hitbox("Hitbox" + side, hit_tag, round(0.2 * look.reach, 3)))
    return node("Shoulder" + side, (x * b, 0.45, 0), children=[
        part("UpperArm" + side, (0, -0.15, 0), "box", (0.13 * b, 0.32, 0.13 * b), look.shirt, look.skinned),
        node("Elbow" + side, (0, -0.3, 0), children=[
            part("Forearm" + side, (0, -0.13, 0), "box", (0.11 * b, 0.27, 0.11 * b), look.skin),
            node("Hand" + side, (0, -0.3, 0), children=hand_children)])])


def leg(side, look, hit_tag):
    x = -0.11 if side == "L" else 0.11
    b = look.bulk
    foot_children = [part("Foot" + side + "Mesh", (0, 0, -0.05), "box", (0.15 * b, 0.09, 0.28), look.belt)]
    if hit_tag:
        foot_children.append(limb_hitbox("FootHitbox" + side, hit_tag, round(0.22 * look.reach, 3)))
    return node("Hip" + side, (x * b, -0.05, 0), children=[
        part("Thigh" + side, (0, -0.21, 0), "box", (0.17 * b, 0.44, 0.17 * b), look.pants),
        node("Knee" + side, (0, -0.42, 0), children=[
            part("Shin" + side, (0, -0.2, 0), "box", (0.14 * b, 0.42, 0.14 * b), look.pants),
            node("Ankle" + side, (0, -0.43, 0), children=foot_children)])])


def figure(look, hit_tag):
    b = look.bulk
    return node("Model", (0, 0, 0), scale=[look.scale] * 3, children=[
        node("Hips", (0, 0.95, 0), children=[
            part("HipsMesh", (0, 0, 0), "box", (0.38 * b, 0.18, 0.24 * b), look.belt),
            node("Spine", (0, 0.08, 0), children=[
                part("Chest", (0, 0.27, 0), "box", (0.46 * b, 0.5, 0.27 * b), look.shirt, look.skinned),
                node("Neck", (0, 0.55, 0), children=[
                    part("Head", (0, 0.15, 0), "sphere", (0.3, 0.32, 0.3), look.skin),
                    part("Band", (0, 0.22, 0), "box", (0.31, 0.05, 0.31), look.belt)]),
                arm("L", look, hit_tag), arm("R", look, hit_tag)]),
            leg("L", look, hit_tag), leg("R", look, hit_tag)])])


def trigger_capsule(radius, height, center):
    return comp("CapsuleCollider", radius=radius, height=round(height, 4), center=[round(v, 4) for v in center], isTrigger=True,
                hitsTriggers=True)


def set_hit_tags(n, tag):
    """Fills in the hitboxes' tag (the figure is built with a placeholder)."""
    if n.get("tag") == "__HIT__":
        n["tag"] = tag
    for c in n.get("children", []):
        set_hit_tags(c, tag)


def label():
    def text(name, id_, pos, size, fontSize, color=(1, 1, 1)):
        return node(name, id=id_, components=[comp("TextLabel", anchor=[0.5, 0.5], offset=list(pos), size=list(size),
                                                   fontSize=fontSize, color=list(color) + [1])])

    return node("Label", (0, 2.35, 0), id="label", active=False, components=[
        comp("Canvas", worldSpace=True, worldScale=0.01, referenceResolution=[220, 70]),
        comp("SIstemInfoDarah", TeksNama="#lname", TeksDarah="#lhp", GambarDarah="#lbar"),
        comp("HadapPlayer"),
    ], children=[
        text("Name", "lname", (0, -20), (220, 30), 22),
        node("BarBack", components=[comp("Image", offset=[0, 8], size=[180, 16], color=[0.1, 0.1, 0.1, 0.8])]),
        node("Bar", id="lbar", components=[comp("Image", offset=[0, 8], size=[176, 12], color=[0.9, 0.15, 0.12, 1])]),
        text("Health", "lhp", (0, 28), (220, 24), 18, (1, 0.95, 0.8)),
    ])


ENEMY_LAYER = 2  # enemies pass through each other (their crowd keeps them apart)


def enemy_template(name, look, hp, attacks, time_attack, speed):
    fig = figure(look, "__HIT__")
    set_hit_tags(fig, "EnemyHit")
    rules = [{"NamaTag": "PlayerHit", "ParticleEffect": "template:HitSpark"},
             {"NamaTag": "PlayerJurus", "ParticleEffect": "template:HitSpark"}]
    return node(name, tag="Musuh", id="self", components=[
        comp("AIMusuhController", HP=hp, NamaMusuh=name, StringMusuhTag="Player", InfoDarah="#label",
             MacamSerangan=attacks, TimeAttack=time_attack, TimeNyerang=0.6,
             SuaraMusuh={"ClipTerbang": ["sound:death_1", "sound:death_2", "sound:death_3"]},
             TagDamaged=rules, PartikelTambahan=["template:HitSpark"], PosisiPartikel=["#fx"],
             OnMeninggal=[{"target": "#self", "component": "L_Loot_Drop", "call": "SpawnRandom"}],
             OnHitted=[{"target": "#self", "component": "HitFlash", "call": "Flash", "arg": 0.15}]),
        comp("HitFlash"),
        comp("Animator", controller="controller:Enemy"),
        comp("RangeSensor", detectionRadius=1.0, tags=["Player"]),
        # Light separation and a slim radius: ten of them fit round the player and close in
        # to punching distance instead of holding each other off at two units.
        comp("NavAgent", speed=speed, acceleration=12, angularSpeed=540, stoppingDistance=0.6, radius=0.2,
             height=1.8, separationWeight=0.0),
        # Heavy: the death push (an impulse of 40) throws it at 4 units/s, a tumble across the
        # floor rather than a flight over the wall.
        comp("RigidBody", mass=10.0, freezeRotationX=True, freezeRotationY=True, freezeRotationZ=True),
        comp("CapsuleCollider", radius=0.35, height=1.8 * look.scale, center=[0, 0.9 * look.scale, 0]),
        # The hurt volume stops 10 cm short of the ground: resting on the floor it would graze it
        # at every physics step of every enemy.
        trigger_capsule(0.45, 1.8 * look.scale - 0.1, (0, 0.9 * look.scale + 0.05, 0)),
        comp("L_Loot_Drop", _templatesList=[{"value": "template:Coin", "weight": 3},
                                            {"value": "template:BigCoin", "weight": 1}],
             _GachaRate=[{"value": 0, "weight": 2}, {"value": 1, "weight": 3}, {"value": 2, "weight": 1}]),
    ], children=[set_layer(fig, ENEMY_LAYER), node("FxPoint", (0, 1.3, 0), id="fx"), label()], layer=ENEMY_LAYER)
