"""What every content script shares: where the assets are, writing a file (and listing it for
assets/GENERATED.txt), and the pieces of scene and template objects."""
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
VISUALS = "--no-visuals" not in sys.argv


WRITTEN = []  # every file this script writes, listed in assets/GENERATED.txt


def write(rel, data):
    WRITTEN.append(rel)
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def comp(type_, **fields):
    c = {"type": type_}
    if fields:
        c["fields"] = fields
    return c


def mesh(shape, color, **extra):
    if not VISUALS:
        return []
    return [comp("MeshRenderer", mesh=shape, color=list(color) + [1.0], **extra)]


def node(name, pos=(0, 0, 0), components=None, children=None, **kw):
    n = {"name": name, "position": [round(v, 4) for v in pos]}
    n.update(kw)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def static_box(name, pos, size, color, walkable=True, **kw):
    return node(name, pos, [comp("BoxCollider", size=[1, 1, 1], walkable=walkable)] + mesh("box", color), scale=list(size), **kw)


def ui(name, type_, id_=None, **fields):
    n = {"name": name, "components": [comp(type_, **fields)]}
    if id_:
        n["id"] = id_
    return n


def set_layer(n, layer):
    n["layer"] = layer
    for c in n.get("children", []):
        set_layer(c, layer)
    return n


# Every screen canvas: laid out on a 1280x720 reference, scaled to the screen's short side and
# turned with the screen, so a phone held either way shows everything at one size. On that
# reference 2 pixels are 1 dp: a tappable thing is at least 96 across, a text at least 24 high.
def screen_canvas(sort=0):
    return comp("Canvas", referenceResolution=[1280, 720], sortOrder=sort, screenMatchMode=2,
                matchWidthOrHeight=1, turnWithScreen=True)


def portrait(n, anchor, offset, size, pivot=None):
    """Where node n's element sits on an upright screen (a 720 wide reference)."""
    n["components"][0].setdefault("fields", {})["portrait"] = {
        "anchor": list(anchor), "pivot": list(pivot or anchor), "offset": list(offset), "size": list(size)}
    return n
