"""Seed profiles for the profile store's fuzz target, written into the folder given.

A profile as the game writes it, one from before the profile ids, another program's database,
and a profile followed by its own -wal journal (after the "\\n--wal--\\n" marker the target
splits on)."""
import os
import shutil
import sqlite3
import sys
import tempfile

APPLICATION_ID = 0x42726177
MARKER = b"\n--wal--\n"


def make(path, sql, wal_sql=None):
    con = sqlite3.connect(path)
    con.executescript(sql)
    con.commit()
    if wal_sql is None:
        con.close()
        with open(path, "rb") as f:
            return f.read()
    con.execute("PRAGMA journal_mode = WAL")
    con.execute("PRAGMA wal_autocheckpoint = 0")
    con.executescript(wal_sql)
    con.commit()
    with open(path, "rb") as f:
        main = f.read()
    with open(path + "-wal", "rb") as f:
        wal = f.read()
    con.close()
    return main + MARKER + wal


def main(out):
    os.makedirs(out, exist_ok=True)
    table = "CREATE TABLE profile (key TEXT PRIMARY KEY NOT NULL, value);"
    rows = ("INSERT INTO profile VALUES ('Uang', 1234), ('nickname', 'Rina'), "
            "('squadcount', 2);")
    ids = f"PRAGMA application_id = {APPLICATION_ID}; PRAGMA user_version = 4242;"
    seeds = {
        "profile.db": (ids + table + rows, None),
        "legacy.db": (table + rows, None),
        "other-program.db": ("CREATE TABLE scores (player TEXT, points INTEGER);"
                             "INSERT INTO scores VALUES ('a', 1);", None),
        "with-journal.db": (ids + table + rows,
                            "PRAGMA user_version = 4242; UPDATE profile SET value = 99 "
                            "WHERE key = 'Uang';"),
    }
    scratch = tempfile.mkdtemp()
    try:
        for name, (sql, wal_sql) in seeds.items():
            data = make(os.path.join(scratch, name), sql, wal_sql)
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main(sys.argv[1])
