"""The shops' one catalogue: the skins (id 0 is the fighter's own look) and the pedestal's
materials. Every scene with a skin shop (the menu and both arenas) takes its items from here, and
the menu's material shop its pedestals."""
from content import comp, node


SKINS = [
    # id, name, price, material name, material
    (0, "Classic Blue", 0, "SkinClassic", {"color": [0.12, 0.36, 0.86, 1]}),
    (1, "Crimson", 500, "SkinCrimson", {"color": [0.78, 0.08, 0.12, 1]}),
    (2, "Jungle Camo", 1200, "SkinCamo", {"color": [1, 1, 1, 1], "texture": "camo", "tiling": [1, 1]}),
    (3, "Tiger", 1800, "SkinTiger", {"color": [1, 1, 1, 1], "texture": "tiger", "tiling": [1, 1]}),
    (4, "Royal Gold", 2500, "SkinGold", {"color": [1.0, 0.76, 0.18, 1], "emissive": [0.22, 0.15, 0.0]}),
    (5, "Neon Ghost", 4000, "SkinNeon", {"color": [0.1, 0.95, 0.6, 1], "emissive": [0.05, 0.55, 0.32]}),
]


def skin_items():
    return [{"id": i, "name": n, "price": p, "icon": "sprite:skin_%d" % i, "Barang3D": "material:" + m}
            for i, n, p, m, _ in SKINS]


def skin_shop():
    """The arenas' skin shop: no rows on screen, only the worn skin on their fighters."""
    return node("SkinShop", components=[comp("QorinShopManagerSkin", items=skin_items())])


# The material shop dresses the display fighter's pedestal.
PEDESTALS = [
    ("PedestalMarble", {"color": [0.92, 0.9, 0.86, 1]}),
    ("PedestalGold", {"color": [1.0, 0.78, 0.22, 1], "emissive": [0.2, 0.14, 0.0]}),
    ("PedestalLava", {"color": [0.9, 0.25, 0.05, 1], "emissive": [0.6, 0.12, 0.0]}),
]
MATERIAL_ITEMS = [("Marmer", 300, "PedestalMarble"), ("Emas", 800, "PedestalGold"), ("Lava", 1500, "PedestalLava")]
