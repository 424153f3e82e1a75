#!/usr/bin/env python3
"""The source checker must pass the committed resources and catch each kind of fault in a damaged copy."""
import json
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_sources  # noqa: E402
import gen_rule_tables  # noqa: E402

RESOURCES = os.path.normpath(os.path.join(HERE, "..", "..", "resources"))


def edit_json(root, rel, change):
    path = os.path.join(root, rel)
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    change(data)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False)


def row(rows, rid):
    return next(r for r in rows if r["id"] == rid)


# (what is damaged, file, change, text the report must hold)
CASES = [
    ("jewel count singular", "strings/strings.json", lambda d: d["limited_event25"].update(en="You got %d jewel!"),
     "\"limited_event25\" counts jewels in the singular"),
    ("id used twice", "tables/FoodMirel.json", lambda d: d.append(dict(d[0])), "id 101 is used twice"),
    ("id out of range", "tables/CharaMirel.json", lambda d: row(d, 523).update(id=600), "id 600 is outside 500-599"),
    ("column missing", "tables/MarketSdMirel.json", lambda d: row(d, 403).pop("sell_flag"), "column \"sell_flag\" missing"),
    ("real written as integer", "tables/FoodMirel.json", lambda d: row(d, 101).update(attack_power=8), "\"attack_power\" is not float"),
    ("date written as text", "tables/Sales.json", lambda d: d[0].update(updated_at="2025/01/01 00:00"), "\"updated_at\" is not date"),
    ("follow-up quest missing", "tables/QuestMirel.json", lambda d: row(d, 2).update(unlock_quest_id_1=999), "unlock_quest_id_1 999 is not a quest"),
    ("stage guest missing", "tables/StageMirel.json", lambda d: d[0].update(guest_2=580), "guest_2 580 is not a character"),
    ("stage reward no guest", "tables/StageMirel.json", lambda d: d[0].update(reward_character=504),
     "StageMirel 1: reward_character 504 is none of its guests"),
    ("guest craving too short", "tables/CharaMirel.json", lambda d: row(d, 501).update(shrinking_speed=300),
     "CharaMirel 501: shrinking_speed 300 gives a craving of 0.6 s"),
    ("event craving too short", "tables/event.json", lambda d: d[0].update(shrinking_speed=240.0),
     "event 1: shrinking_speed 240.0 gives a craving of 0.5 s"),
    ("crop without food", "tables/FoodMirel.json", lambda d: d.remove(row(d, 203)), "crop without a FoodMirel row"),
    ("refreshed ids descend", "tables/Sales.json", lambda d: d.reverse(), "ids must ascend"),
    ("event food not limited", "tables/MarketSdMirel.json", lambda d: row(d, 106).update(sell_flag=1), "sell_flag 2"),
    ("tutorial levels up early", "tables/QuestMirel.json", lambda d: row(d, 2).update(xp=30), "reach level 2 only with the last one"),
    ("tutorial coins short", "tables/QuestMirel.json", lambda d: row(d, 1).update(coin=50), "must pay the first land"),
    ("special id missing", "tables/MarketSdMirel.json", lambda d: d.remove(row(d, 433)), "names item 433"),
    ("language missing", "strings/strings.json", lambda d: d["button1_OK"].pop("ko"), "\"button1_OK\" has no \"ko\" text"),
    ("placeholders differ", "strings/strings.json", lambda d: d["exp02"].update(ja="%@コイン"), "\"exp02\" in \"ja\" has placeholders"),
    ("key missing", "strings/strings.json", lambda d: d.pop("q_text3"), "key \"q_text3\" missing"),
    ("table picture missing", "art/manifest.json",
     lambda d: d["images"].remove(next(e for e in d["images"] if e["name"] == "crop_gumdrops_young.png")),
     "\"crop_gumdrops_young.png\" (MarketSdMirel 301 anime2_file) missing"),
    ("animation frames missing", "art/manifest.json",
     lambda d: d["images"].remove(next(e for e in d["images"] if e["name"] == "windmill_1.png")), "has no frame windmill_1.png"),
    ("item picture off the farm's sheets", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "deco_tulipbed.png").update(sheet="mirel_minigame"),
     "which the farm does not load"),
    ("footprint outside the picture", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "expandable.png").update(footprint=[0, 300, 480, 240]),
     "\"expandable.png\" has a footprint outside the picture"),
    ("level-up picture smaller than the window",
     "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "levelup.png").update(size=[400, 280]),
     "\"levelup.png\" is [400, 280], its layout needs [480, 320]"),
    ("level-up arrow pointing the wrong way",
     "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "arrow_next.png").pop("vars"),
     "arrow \"arrow_next.png\" is turned by 0, its screen needs 180"),
    ("quest list edge running over the rim",
     "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "quest_fade_top.png").update(size=[226, 14]),
     "\"quest_fade_top.png\" is [226, 14], its layout needs [218, 14]"),
    ("picture without an authored source", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "coin_small.png").update(template="none", glyph=None) or
     next(e for e in d["images"] if e["name"] == "coin_small.png").pop("glyph"),
     "\"coin_small.png\" has no authored source"),
    ("picture template unknown", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "exit_button.png").update(template="box"),
     "\"exit_button.png\" has no authored source: template 'box' unknown"),
    ("label printed into a picture", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "button_yellow_x.png").update(label="button yellow x"),
     "\"button_yellow_x.png\" still has placeholder keys ['label']"),
    ("blink pictures of two sizes", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "main_status_270_x.png").update(size=[64, 64]),
     "take turns and must be of one size"),
    ("status figures over the character count", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "character_count.png").update(size=[64, 64]),
     "\"character_count.png\" is [64, 64], its layout needs [22, 22]"),
    ("tool bar buttons overlap", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "move_tool_sell.png").update(size=[64, 64]),
     "wider than its 48-point place"),
    ("object off its footprint", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "deco_fountain.png").update(size=[120, 120]),
     "not standing on its 2x2-tile footprint"),
    ("glyph with words", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "shop_icon.png").update(glyph="1F3EA"),
     "\"shop_icon.png\" is composed of glyph 1F3EA, whose picture holds letters or digits"),
    ("HUD buttons overlap on the tablet", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "letter_icon.png").update(size=[48, 48]),
     "\"letter_icon.png\" and \"quest_icon.png\" overlap on the pad HUD"),
    ("status window over the quest button", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "main_status_270.png").pop("footprint"),
     "\"main_status_270.png\" and \"quest_icon.png\" overlap on the phone HUD"),
    ("HUD button off the screen", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "fullscreen_full.png").update(size=[40, 40]),
     "\"fullscreen_full.png\" leaves the phone screen"),
    ("glyph behind a button's words", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "help_butt.png").update(glyph="2753"),
     "\"help_butt.png\" carries the game's words and may hold no glyph"),
    ("regret pill's jewels off its button", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "help_butt.png").update(size=[200, 40]),
     "the regret pill's jewel at 0.30 of the card is not on its button's face"),
    ("regret pill over the food counts", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "help_butt.png").update(size=[240, 80]),
     "covers the result card's food counts"),
    ("help buttons out of their strip", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "help_butt.png").update(size=[240, 60]),
     "the help screen's support button (\"help_butt.png\" [240, 60]) leaves its 40-point strip"),
    ("guest's heart under the exit button", "art/manifest.json",
     lambda d: [e.update(size=[64, 64]) for e in d["images"] if e["name"] in ("heartbar_empty.png", "heartbar_full.png")],
     "\"exit_button_sm.png\" and \"heartbar_empty.png\" overlap in the snack-toss round on the phone screen"),
    ("a plate drawn as a food", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "plate_pastry_sm.png").update(glyph="1F950"),
     "\"plate_pastry_sm.png\" draws the food \"pastry_croissant.png\" (glyph 1F950)"),
    ("a market drawn as a decoration", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "market_marchhare.png")["glyphs"][0].update(code="1FAD6"),
     "\"market_marchhare.png\" is drawn as the decoration \"deco_teatable.png\" is (glyph 1FAD6)"),
    ("a flying friend that cannot fly", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "fly_bee_1.png")["glyph"].update(code="1F438"),
     "\"fly_bee_1.png\" (flying friend 766) is drawn as a creature that cannot fly (glyph 1F438)"),
    ("two foods drawn alike", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "pastry_apricotscone.png").update(glyph="1F950"),
     "\"pastry_croissant.png\" (FoodMirel 205) is drawn as \"pastry_apricotscone.png\" is (glyph 1F950)"),
    ("clock hand past the dial", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "pointer.png").update(size=[64, 64]),
     "\"pointer.png\" [64, 64] reaches past the hour marks of \"clock.png\""),
    ("info panel's time text off the screen", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "crop_status.png").update(size=[480, 140]),
     "\"crop_status.png\" [480, 140] puts the info windows' time text off the screen"),
    ("info panel's share rows off the fixed rows", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "crop_status.png").update(size=[480, 76]),
     "puts the character window's name at y 53.4, not on the row at 64"),
    ("info panel's ornament a block", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "vert_fleuron_1.png").update(size=[64, 64]),
     "\"vert_fleuron_1.png\" [64, 64] is no upright ornament inside the info panel"),
    ("info panel's ornament over a button", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "vert_fleuron_1.png").update(size=[40, 90]),
     "\"vert_fleuron_1.png\" [40, 90] covers \"use_mushrooms_button.png\" in the crop window"),
    ("a guest drawn as a stock pair of people", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "chara_tweedle02.png").update(glyph={"code": "1F46C", "angle": -4}),
     "\"chara_tweedle02.png\" (CharaMirel 524) shows a stock group of people (glyph 1F46C)"),
    ("a guest's card drawn as a stock couple", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "card_gryphon.png").update(glyph="1F46B"),
     "\"card_gryphon.png\" (CharaMirel 521) shows a stock group of people (glyph 1F46B)"),
    ("picture book's ornament over its title", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "book_fleuron.png").update(size=[64, 64]),
     "\"book_fleuron.png\" [64, 64] covers the picture book's title"),
    ("picture book's ornament over its chapters", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "book_fleuron.png").update(size=[120, 60]),
     "\"book_fleuron.png\" [120, 60] covers the picture book's first row of chapters"),
    ("bake sale's count buttons off the panel", "art/manifest.json",
     lambda d: [e.update(size=[110, 40]) for e in d["images"] if e["name"] in ("sale_button_minus.png", "sale_button_plus.png")],
     "the bake sale's count button \"sale_button_minus.png\" [110, 40] leaves its panel"),
    ("bake sale's count button over the count", "art/manifest.json",
     lambda d: next(e for e in d["images"] if e["name"] == "sale_button_plus.png").update(size=[60, 40]),
     "\"sale_button_plus.png\" [60, 40] covers the count"),
    ("event bar drawn as a disc", "art/manifest.json",
     lambda d: [e.update(size=[64, 64]) for e in d["images"] if e["name"] in ("hp_bar_bar.png", "hp_bar_hp.png")],
     "bar \"hp_bar_bar.png\" [64, 64] is not drawn along its length"),
    ("event bar under the clock", "art/manifest.json",
     lambda d: [e.update(size=[400, 14]) for e in d["images"] if e["name"] in ("hp_bar_bar.png", "hp_bar_hp.png")],
     "\"hp_bar_bar.png\" [400, 14] and \"clock.png\" overlap in the event round on the phone screen"),
    ("cross bar wider than a result card", "art/manifest.json",
     lambda d: [e.update(size=[200, 12]) for e in d["images"] if e["name"] in ("cross_bar.png", "cross_bar_front.png")],
     "\"cross_bar.png\" [200, 12] is wider than the result card"),
    ("cross bar over the percentage", "art/manifest.json",
     lambda d: [e.update(size=[76, 19]) for e in d["images"] if e["name"] in ("cross_bar.png", "cross_bar_front.png")],
     "\"cross_bar.png\" [76, 19] does not fit between the percentage and the bean bubble"),
    ("template with words", "art/templates/panel.svg", None, "template \"panel\" draws text"),
    ("sound missing", "sounds/manifest.json", lambda d: d["effects"].pop(0), "\"bean_plant.caf\" missing"),
    ("featured tiles overlap", "featured/featured.json", lambda d: d["tiles"].append(dict(d["tiles"][0], x=39)), "overlaps the tile"),
    ("a feature loses its rows", "tables/QuestMirel.json", lambda d: d.remove(row(d, 30)), "quest_type 29"),
    ("map layer renamed", "map/square.json", lambda d: d["layers"][0].update(name="ground"), "layers must be exactly"),
]


class CheckSourcesTest(unittest.TestCase):
    def test_committed_resources_pass(self):
        checker = check_sources.Checker(RESOURCES)
        self.assertEqual(checker.run(), [])
        self.assertGreater(checker.passed, 1000)

    def test_each_fault_is_reported(self):
        for what, rel, change, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                root = os.path.join(tmp, "resources")
                shutil.copytree(RESOURCES, root)
                if change is None:  # a template: words written into it
                    with open(os.path.join(root, rel), encoding="utf-8") as f:
                        svg = f.read()
                    with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                        f.write(svg.replace("</svg>", "<text x=\"4\" y=\"12\">PANEL</text></svg>"))
                else:
                    edit_json(root, rel, change)
                problems = check_sources.Checker(root).run()
                self.assertTrue(any(expected in p for p in problems),
                                "%s: expected a report containing %r, got %r" % (what, expected, problems[:5]))

    def test_rule_tables_match_their_generator(self):
        coins, jewels = gen_rule_tables.expansion_prices()
        expected = {"XpLvMirel": gen_rule_tables.xp_levels(), "CropEvoMirel": gen_rule_tables.field_levels(),
                    "ExpansionPrice": coins, "ExpansionHeart": jewels}
        for name, rows in expected.items():
            with self.subTest(name), open(os.path.join(RESOURCES, "tables", name + ".json"), encoding="utf-8") as f:
                self.assertEqual(json.load(f), rows, "%s.json is stale: run tools/resources/gen_rule_tables.py" % name)

    def test_a_picture_the_code_names_must_be_made(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "resources")
            shutil.copytree(RESOURCES, root)
            os.makedirs(os.path.join(tmp, "Classes", "Screens"))
            with open(os.path.join(tmp, "Classes", "Screens", "Shelf.cpp"), "w", encoding="utf-8") as f:
                f.write('// "commented.png" is no use\nauto a = picture("clock.png"), b = picture("nowhere.png");\n'
                        'auto c = frame("idle%02d.png"), d = frame(stem + "_01.png");\n')
            problems = check_sources.Checker(root).run()
            self.assertEqual(problems, ["art: \"nowhere.png\" (named in Screens/Shelf.cpp) missing"])

    def test_unreadable_table_is_reported_not_raised(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, "resources")
            shutil.copytree(RESOURCES, root)
            with open(os.path.join(root, "tables", "Shrooms.json"), "w") as f:
                f.write("[{\"id\": 1,")
            problems = check_sources.Checker(root).run()
            self.assertTrue(any("tables/Shrooms.json: cannot be read" in p for p in problems))


if __name__ == "__main__":
    unittest.main()
