#!/usr/bin/env python3
"""Writes the tables whose rows follow one rule: levels, field levels and land prices.

Run from anywhere:  python3 tools/resources/gen_rule_tables.py
It rewrites resources/tables/{XpLvMirel,CropEvoMirel,ExpansionPrice,ExpansionHeart}.json.
Edit the rules here, never the generated files.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.normpath(os.path.join(HERE, "..", "..", "resources", "tables"))


def xp_levels():
    # Level L begins at 15 * (L - 1) * L XP: level 2 at 30, level 10 at 1350, level 31 at 13950.
    # Level 101 is the row read when the player stands at level 100.
    rows = []
    for level in range(1, 102):
        rows.append({
            "id": level,
            "required_xp": 15 * (level - 1) * level,
            # field plots added when the level before this one is reached
            "unlock_num_hatake": 2 if level <= 10 else 1,
            # jewels of the level-up popup: 3 on every fifth level, else 1
            "jewel": 3 if level % 5 == 0 else 1,
        })
    return rows


def field_levels():
    # Field level 1..20: the harvest range widens by one piece every second level;
    # the upgrade from a level costs level + 1 mushrooms (times floor(sqrt(snack_power))).
    rows = []
    for level in range(1, 21):
        low = 1 + (level - 1) // 2
        rows.append({"id": level, "min_harvest": low, "max_harvest": low + 2, "required_shrooms": level + 1})
    return rows


def expansion_prices():
    # The n-th land bought with coins costs 100 * n^2 (100, 400, 900 ...); with jewels 5 + 2 (n - 1).
    coins = [{"id": n, "expansion_price": 100 * n * n} for n in range(1, 33)]
    jewels = [{"id": n, "expansion_heart": 5 + 2 * (n - 1)} for n in range(1, 33)]
    return coins, jewels


def write(name, rows):
    path = os.path.join(TABLES, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(rows, f, ensure_ascii=False, indent=2)
        f.write("\n")


def main():
    os.makedirs(TABLES, exist_ok=True)
    write("XpLvMirel", xp_levels())
    write("CropEvoMirel", field_levels())
    coins, jewels = expansion_prices()
    write("ExpansionPrice", coins)
    write("ExpansionHeart", jewels)


if __name__ == "__main__":
    main()
