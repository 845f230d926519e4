#!/usr/bin/env python3
"""The translation catalogues: po/brawler.pot and po/<language>.po.

    tools/po_update.py            refresh po/brawler.pot from the data files and the code, and
                                  merge it into every po/*.po (a new text comes in untranslated)
    tools/po_update.py --check    exit 1, naming each text, when a text the game shows has no
                                  translation in a catalogue or po/brawler.pot is out of date

The texts are the message ids exactly as the game writes them. They come from the data files
(a TextLabel's text, a Button's label, an InputField's placeholder, the shops' item names, an
enemy's name, the texts bound calls hand to SetText and LogFeedback) and from the code (every
string inside shownText(...), the marker of a text a player sees). Texts of digits and ASCII
signs only ("0 / 100", "?") are the same in every language and are left out. After a merge, fill the new
entries' msgstr in each po/<language>.po; msgfmt compiles them when the game builds.
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POT = os.path.join("po", "brawler.pot")

# component type -> its fields that hold a shown text; "items[].name" walks a list of records.
SHOWN_FIELDS = {
    "TextLabel": ["text"],
    "Button": ["label"],
    "InputField": ["placeholder"],
    "QorinShopManagerSkin": ["items[].name"],
    "ShopSkinSystem": ["items[].itemName"],
    "AIMusuhController": ["NamaMusuh"],
    "RewardedAdButton": ["readyLabel", "loadingLabel"],
}
# Operations whose argument is a shown text when a scene binds them.
SHOWN_CALLS = {("TextLabel", "SetText"), ("Launcher", "LogFeedback")}


def has_letters(text):
    # Anything beyond ASCII counts too ("×"): the game's own check cannot tell letters there.
    return any(c.isalpha() or ord(c) > 127 for c in text)


def field_texts(fields, path):
    name, _, rest = path.partition("[].")
    value = fields.get(name)
    if rest:
        return [item.get(rest) for item in value or [] if isinstance(item, dict)]
    return [value]


def walk(node, found, where):
    if isinstance(node, dict):
        kind = node.get("type")
        fields = node.get("fields")
        if isinstance(kind, str) and isinstance(fields, dict):
            for path in SHOWN_FIELDS.get(kind, []):
                for t in field_texts(fields, path):
                    if isinstance(t, str):
                        found.setdefault(t, set()).add(where)
        if (node.get("component"), node.get("call")) in SHOWN_CALLS and isinstance(node.get("arg"), str):
            found.setdefault(node["arg"], set()).add(where)
        for v in node.values():
            walk(v, found, where)
    elif isinstance(node, list):
        for v in node:
            walk(v, found, where)


def data_texts():
    found = {}
    for path in sorted(glob.glob(os.path.join(ROOT, "assets", "*", "*.json"))):
        with open(path, encoding="utf-8") as f:
            walk(json.load(f), found, os.path.relpath(path, ROOT))
    return {t: w for t, w in found.items() if has_letters(t)}


def po_quote(text):
    out = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
    return '"' + out + '"'


def write_data_pot(path, texts):
    with open(path, "w", encoding="utf-8") as f:
        f.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
        for text in sorted(texts):
            f.write("#: " + " ".join(sorted(texts[text])) + "\n")
            f.write("msgid " + po_quote(text) + '\nmsgstr ""\n\n')


def code_files():
    files = []
    for folder in ("src",):
        for path in sorted(glob.glob(os.path.join(ROOT, folder, "**", "*.cpp"), recursive=True)):
            files.append(os.path.relpath(path, ROOT))
    return files


def make_pot(out):
    """The template from the data files and the code, with no date in it (it is committed)."""
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data.pot")
        write_data_pot(data, data_texts())
        subprocess.run(["xgettext", "--language=C++", "--keyword=", "--keyword=shownText",
                        "--from-code=UTF-8", "--add-location=file", "--sort-output", "--no-wrap",
                        "--package-name=brawler", "--msgid-bugs-address=maintainers@brawler-game.org",
                        "--output=" + os.path.join(tmp, "code.pot")] + code_files(),
                       cwd=ROOT, check=True)
        # One template of both, each text once with all the places it comes from.
        subprocess.run(["msgcat", "--sort-output", "--no-wrap", "--use-first", "--output-file=" + out,
                        os.path.join(tmp, "code.pot"), data], cwd=ROOT, check=True)
    with open(out, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r'"POT-Creation-Date: [^"]*\\n"\n', "", text)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def parse_po(path):
    """msgid -> (msgstr, fuzzy) for the live entries of a catalogue (no header, no obsolete)."""
    entries, msgid, msgstr, fuzzy, part = {}, None, None, False, None

    def finish():
        if msgid:
            entries[msgid] = (msgstr or "", fuzzy)

    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("#~"):
                continue
            if line.startswith("#,"):
                fuzzy = "fuzzy" in line
            elif line.startswith("msgid "):
                finish()
                msgid, msgstr, part = unquote(line[6:]), None, "id"
            elif line.startswith("msgstr "):
                msgstr, part = unquote(line[7:]), "str"
            elif line.startswith('"') and part == "id":
                msgid += unquote(line)
            elif line.startswith('"') and part == "str":
                msgstr += unquote(line)
            elif not line:
                finish()
                msgid, msgstr, fuzzy, part = None, None, False, None
    finish()
    return entries


def unquote(s):
    return json.loads(s)


def catalogues():
    return sorted(glob.glob(os.path.join(ROOT, "po", "*.po")))


def check():
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        fresh = os.path.join(tmp, "brawler.pot")
        make_pot(fresh)
        wanted = parse_po(fresh)
        with open(fresh, encoding="utf-8") as f:
            fresh_text = f.read()
    committed = os.path.join(ROOT, POT)
    if not os.path.exists(committed) or open(committed, encoding="utf-8").read() != fresh_text:
        problems.append(POT + " is out of date: run tools/po_update.py")
    if not catalogues():
        problems.append("po/ holds no catalogue")
    for po in catalogues():
        have = parse_po(po)
        missing = [t for t in sorted(wanted) if t not in have or not have[t][0] or have[t][1]]
        if missing:
            name = os.path.relpath(po, ROOT)
            problems.append(name + ": " + str(len(missing)) + " shown text(s) with no translation:\n" +
                            "\n".join("  " + po_quote(t) for t in missing))
    for p in problems:
        print("po_update: " + p, file=sys.stderr)
    return 1 if problems else 0


def update():
    make_pot(os.path.join(ROOT, POT))
    for po in catalogues():
        subprocess.run(["msgmerge", "--quiet", "--update", "--backup=off", "--no-fuzzy-matching", "--no-wrap",
                        "--sort-output", po, POT], cwd=ROOT, check=True)
        print("po_update: merged " + os.path.relpath(po, ROOT))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="only check; change nothing")
    args = parser.parse_args()
    return check() if args.check else update()


if __name__ == "__main__":
    sys.exit(main())
