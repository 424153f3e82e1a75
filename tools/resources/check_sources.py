#!/usr/bin/env python3
"""Checks the game's resource sources under resources/ before anything is built.

    python3 tools/resources/check_sources.py [resources-folder]

Checks: every table is an array of rows with a unique integer "id" in its range; every column the
game reads is present in every row with the type the game reads it as; the references between
tables hold (foods and crops, characters, quests, stages, sales, roulettes, events, stories); the
rows the game names by id exist and have the kind it expects; the tutorial's coins and XP add up;
every feature has rows to play it (each effect code, item kind, market tab, quest type, sale kind);
every string key is there in all four languages with the same placeholders; every picture a table
names, every fixed picture, every picture the code under Classes/ names whole and every sound is in
its manifest; each stage rewards one of its own guests and every craving lasts long enough to aim
at; the map and particle descriptions are complete. Prints one line per problem and a closing "N passed, N failed" line; exits 1 on any problem.
"""
import json
import os
import re
import sys

LANGS = ["en", "ja", "zh", "ko"]
TABLE_LANGS = ["ja", "en", "zh", "ko"]


def loc(prefix, langs=TABLE_LANGS):
    return {prefix + l: "text" for l in langs}


# Columns the game reads, by table, with the kind of value it reads.
# int: integer; float: real; num: integer or real; text: string; date: {"date": ...}; intlist: array of integers.
MARKET = {c: "int" for c in [
    "id", "sd_type", "size", "size_type", "group_code", "mark_id", "sell_flag", "default_flag", "required_lv",
    "unlock_jewel", "orders", "cost_coin", "cost_jewel", "xp", "seconds", "mature_time", "price", "cost",
    "purchase_limit", "tall_item", "effect_code", "regular_xp", "regular_coin", "regular_jewel",
    "whole_effect_percentage", "field_effecting_area", "decoration_type", "unlock_table", "unlock_id1", "unlock_id2",
    "unlock_id3", "unlock_id4", "unlock_id5", "unlock_id6", "move_type", "crop_type", "hybri_orders", "rare"]}
MARKET.update({c: "text" for c in ["thmb_file", "anime1_file", "anime2_file", "anime3_file", "anime4_file", "anime5_file"]})
MARKET.update(loc("name_"))
MARKET.update(loc("description_"))

STORY = {"id": "int", "sell_flag": "int", "orders": "int", "left_character": "int", "right_character": "int",
         "background1_filename": "text", "bgm_filename": "text"}
STORY.update(loc("sentence1_"))

SCHEMA = {
    "MarketSdMirel": MARKET,
    "FoodMirel": {"id": "int", "orders": "int", "sprite_file": "text", "attack_power": "float", "snack_power": "int",
                  "possibility": "int", "boost_market": "int", "sell_flag": "int"},
    "CropEvoMirel": {"id": "int", "min_harvest": "int", "max_harvest": "int", "required_shrooms": "int"},
    "QuestMirel": dict({"id": "int", "quest_type": "int", "sd_id": "int", "required_number": "int", "required_lv": "int",
                        "sell_flag": "int", "orders": "int", "coin": "int", "cost_jewel": "int", "xp": "int"},
                       **{"unlock_quest_id_%d" % k: "int" for k in range(1, 6)}, **loc("name_"), **loc("description_")),
    "XpLvMirel": {"id": "int", "required_xp": "int", "unlock_num_hatake": "int", "jewel": "int"},
    "CharaMirel": dict({"id": "int", "chara_type": "int", "chara_sprite_file": "text", "anim_frames": "int",
                        "card_sprite_file": "text", "icon_image": "text", "max_hp": "float", "decrease_speed": "float",
                        "shrinking_speed": "int", "favorite_food1": "int", "favorite_food2": "int",
                        "favorite_food3": "int", "invitation_coin": "int", "invitation_heart": "int"},
                       **loc("name_"), **loc("char_quote_")),
    "Chara": {"id": "int", "face_image": "text"},
    "HeartsMirel": dict({"id": "int", "sell_flag": "int", "orders": "int", "spare1": "int", "virtual_currency": "int",
                         "tier": "int", "product_id": "text", "spare4": "text", "spare5": "text", "cash": "text",
                         "purchase_limit": "int", "discount_percentage": "int"}, **loc("discount_"),
                        **loc("description_")),
    "StageMirel": dict({"id": "int", "guest_1": "int", "guest_2": "int", "guest_3": "int", "reward_character": "int",
                        "stage_play_cost": "int", "icon_image": "text"}, **loc("name_")),
    "TutorialMirel": dict(STORY, story_id="int"),
    "BakeStory": dict(STORY, market_id="int"),
    "Sales": {"id": "int", "updated_at": "date", "sale_hour": "int", "sale_type": "int", "sale_percentage": "int",
              "sale_id1": "int", "sale_id2": "int", "sale_id3": "int"},
    "BeanSales": {"id": "int", "app_version": "text", "updated_at": "date", "sale_hour": "int", "sale_type": "int",
                  "sale_percentage": "int", "sale_id1": "int", "sale_id2": "int", "sale_id3": "int", "pos_id1": "int",
                  "pos_id2": "int", "pos_id3": "int", "sale_idx": "int", "pos_idx": "int"},
    "Invitation": {"id": "int", "updated_at": "date", "hour": "int", "reward1": "int", "reward2": "int",
                   "reward3": "int", "reward4": "int", "sd_id": "int"},
    "DecoRoulette": dict({"id": "int", "series_id": "int", "updated_at": "date", "sale_hour": "int", "sr_amount": "int"},
                         **{"r%d_amount" % k: "int" for k in range(1, 15)}),
    "DecoSeries": dict({"id": "int", "series_id": "int", "deco_list": "intlist"}, **loc("title_")),
    "event": dict({"id": "int", "event_id": "int", "start_date": "date", "end_date": "date", "chara_id": "int",
                   "time_to_action": "int", "sweet_price_for_paid_action": "int", "story_start_id": "int",
                   "story_end_id": "int", "reward_deco_id": "int", "reward_heart_count": "int",
                   "special_favorite_food": "int", "favorite_food1": "int", "favorite_food2": "int",
                   "favorite_food3": "int", "special_favorite_food_normal": "int",
                   "special_favorite_food_special": "int", "required_jewel": "int", "max_hp": "num",
                   "shrinking_speed": "num", "attack_power": "num"},
                  **{"event_title_" + l: "text" for l in ["en", "ja", "ko", "zh"]},
                  **{"event_description_" + l: "text" for l in ["en", "ja", "ko", "cn"]},
                  **{"name_" + l: "text" for l in ["en", "ja", "ko", "zh"]}),
    "Fragments": {c: "int" for c in ["id", "cake_normal", "cake_special", "pastry_normal", "pastry_special",
                                     "sweets_normal", "sweets_special"]},
    "ExpansionPrice": {"id": "int", "expansion_price": "int"},
    "ExpansionHeart": {"id": "int", "expansion_heart": "int"},
    "Shrooms": {"id": "int", "pop_proportion": "int", "shrooms_given": "int"},
    "Satchel": dict({"id": "int", "orders": "int", "required_lv": "int", "cost_heart": "int", "cost_coin": "int",
                     "shroom_limit": "int", "satchel_file": "text"}, **loc("name_")),
    "PlistVersion": {"id": "int", "major": "int", "minor": "int", "buid": "int"},
}
for _l in TABLE_LANGS:
    SCHEMA["mirel_book_" + _l] = {"id": "int", "page_01": "text"}

# Ranges of "id" by table (inclusive).
ID_RANGE = {"MarketSdMirel": (101, 1099), "FoodMirel": (101, 399), "CropEvoMirel": (1, 20),
            "XpLvMirel": (1, 101), "CharaMirel": (500, 599), "ExpansionPrice": (1, 32), "ExpansionHeart": (1, 32),
            "Shrooms": (1, 3), "mirel_book_en": (1, 12), "mirel_book_ja": (1, 12), "mirel_book_zh": (1, 12),
            "mirel_book_ko": (1, 12)}
REFRESHED = ["Sales", "Invitation", "DecoRoulette", "event"]
# The snack toss lowers a craving's level by 8 a frame; a thrown food flies up to about 1.5 s, so a
# craving (a guest's or the event's "shrinking_speed") lasts at least 5 s.
CRAVING_DROP, MIN_CRAVING_SECONDS = 8, 5
# The texts whose jewel count is always one.
SINGLE_JEWEL_TEXTS = {"mini_text28"}
PLACEHOLDER = re.compile(r"%(?:\d+\$)?[-+ #0]*\d*(?:\.\d+)?(?:ll|l|h)?[@dDiuUxXoOfeEgGcsS%]")
SOUNDS = ["bean_plant.caf", "build.m4a", "bur_sell.m4a", "button_tap1.caf", "button_tap2.caf", "collect_food.caf",
          "ding.caf", "do.caf", "game_start.caf", "great_job.caf", "item_unlocked.caf", "knock.caf", "level_up.caf",
          "me.caf", "menuClose_Open.wav", "nomnom1.caf", "nomnom2.caf", "nomnom3.caf", "pick_up.caf",
          "place_object.caf", "put.m4a", "quest_complete.caf", "re.caf", "sell_object.caf", "set_down.caf",
          "shroom_pluck.caf", "shroom_pop.caf", "too_bad.caf", "toss.caf", "use_heart.caf",
          "mirel_title_intro.aifc", "mirel_title_loop.aifc", "mirel_main_intro.aifc", "mirel_main_loop.aifc"]
# A picture named whole in the code, and the names of that form that are no picture the game reads
# (the file a headless screenshot goes to by default).
CODE_PICTURE = re.compile(r'"([A-Za-z0-9][A-Za-z0-9_@.\-]*\.(?:png|jpg))"')
CODE_NOT_PICTURES = {"mirel-screenshot.png"}
CODE_COMMENT = re.compile(r"(^|\s)//[^\n]*", re.M)
# Pictures whose size the screens' layouts rely on: [w, h] in points.
LAYOUT_SIZES = {"main_status_270.png": [140, 100], "character_count.png": [22, 22], "xp_bar_back.png": [96, 14],
                "notification_menu.png": [300, 200], "button_yellow_x.png": [110, 40], "coin_small.png": [16, 16],
                "heart_small.png": [16, 16], "mushroom_small.png": [16, 16], "xp_small.png": [16, 16],
                "mirel_icon.png": [32, 32], "expandable.png": [480, 520], "marketAndFog.png": [240, 260],
                # The level-up popup is the whole phone window: its card strip (275 x 110 at 135, 20 from the
                # picture's corner) and the strip's soft ends (centred at 0.327 and 0.82 of its width, 0.234 of
                # its height) meet only on a 480 x 320 picture.
                "levelup.png": [480, 320], "overlay_left.png": [44, 110], "overlay_right.png": [44, 110],
                # The quest list's soft edges start 0.036 of the window's width right of its centre and must end
                # inside its 8-point rim.
                "quest_fade_top.png": [218, 14], "quest_fade_bottom.png": [218, 14]}
# Arrows whose direction a screen relies on (degrees the right-pointing arrow template is turned by):
# the scroll arrows of the lists, and the level-up strip's arrow, drawn as is on the left, mirrored on the right.
ARROW_ANGLES = {"arrow_next.png": 180, "up_arrow.png": -90, "down_arrow.png": 90}
# The tool bar's buttons stand 48 points apart: none may be wider.
TOOL_BAR = ["move_tool_confirm.png", "move_tool_cancel.png", "move_tool_flip.png", "move_tool_sell.png", "move_tool_box.png"]
# Pictures that take turns in one sprite (blinks, lit and unlit states) are of one size.
SAME_SIZE = [("main_status_270.png", "main_status_270_x.png"), ("xp_bar_back.png", "xp_bar_front.png"),
             ("quest_icon.png", "quest_icon_x.png"), ("mini_game.png", "mini_game_x.png"),
             ("event_icon.png", "event_icon_light.png"), ("event_hearts_button.png", "event_hearts_button_light.png"),
             ("heartbar_empty.png", "heartbar_full.png"), ("hp_bar_bar.png", "hp_bar_hp.png"),
             ("cross_bar.png", "cross_bar_front.png"), ("heart_empty.png", "heart_full.png")]
# The farm's HUD on each screen (w x h points): the status window hangs from its top left corner
# (3, h - 4), the buttons are centred on their places at their scales (phone place, tablet place).
# The drawn parts of their pictures (footprints where given) may neither overlap nor leave the screen.
HUD_SCREENS = {"phone": (480, 320, False), "phone-568": (568, 320, False), "pad": (1024, 768, True)}
HUD_STATUS = "main_status_270.png"
HUD_BUTTONS = [
    ("shop_icon.png", 1.0, lambda w, h: (w - 28, 28), None),
    ("roulette_icon.png", 1.0, lambda w, h: (w - 90, 29), lambda w, h: (w - 88, 26)),
    ("heart_icon.png", 1.0, lambda w, h: (w - 28, h - 24), None),
    ("letter_icon.png", 0.85, lambda w, h: (36, 160), lambda w, h: (36, 600)),
    ("mini_game.png", 1.0, lambda w, h: (36, 28), None),
    ("event_icon.png", 1.0, lambda w, h: (36, 120), None),
    ("quest_icon.png", 1.15, lambda w, h: (w * 0.0625, h * 0.625), lambda w, h: (24, h - 130)),
    ("fullscreen_full.png", 1.0, lambda w, h: (w / 2, h - 16), None),
]
# Pictures the game writes a label on: a glyph in them would stand behind the words.
LABEL_GROUNDS = ["help_butt.png", "button_yellow_x.png"]
# The snack-toss round on each phone screen (w x h points): the clock hangs from the top left corner,
# at the 1.3 scale of its pulse; the exit button hangs 2 points in from the top right corner; each
# guest's heart is centred at (seat x + w/15, 0.75 h + h/8) for the seats at w/6, w/2 and 5w/6. None may
# overlap another or leave the screen.
ROUND_SCREENS = {"phone": (480, 320), "phone-568": (568, 320)}
ROUND_CLOCK, ROUND_HAND, ROUND_EXIT, ROUND_HEART = "clock.png", "pointer.png", "exit_button_sm.png", "heartbar_empty.png"
CLOCK_PULSE = 1.3
# The hands turn about (0.14 w, 0.5 h) of the hand, pinned at the clock's centre: they reach no further
# than the inner end of the dial's hour marks, 0.3 of the clock's smaller side from its centre.
HAND_PIVOT, HOUR_MARKS = 0.14, 0.3
# The result card (fractions of the card, y up): the regret pill button (help_butt.png scaled 0.64 x 0.55)
# at (0.48, 0.3) with a jewel (heart_small.png) at (0.3, 0.3) and (0.66, 0.3) on its face, the next button
# (scale 0.5) at (0.48, 0.185), under the row of food counts, 14-point lines centred at 0.39.
RESULT_CARD, CARD_BUTTON, CARD_JEWEL = "resultpopup.png", "help_butt.png", "heart_small.png"
CARD_BUTTONS = [("regret pill", 0.64, 0.55, 0.48, 0.3), ("next", 0.5, 0.5, 0.48, 0.185)]
CARD_JEWELS, CARD_COUNTS_Y, CARD_LINE = [0.3, 0.66], 0.39, 14
# The help screen's buttons stand in the 40-point strip above its web page: the support button
# (help_butt.png scaled 0.85 x 0.75) centred 15 points below the top, the redeem button (0.4 x 0.75)
# centred at x = 50.
HELP_STRIP, HELP_BUTTONS = 40, [("support", 0.85, 0.75, None, 15), ("redeem", 0.4, 0.75, 50, 21)]
# The info windows' panel rests with its centre 38 points above the screen's bottom (its lower part hidden).
# On it, in panel points from its lower-left corner: the fixed rows of the crop and timed windows (name
# at y 64, bar at 48, 12-point time text at 32) and the character window's rows given as shares of the
# panel's height (name 0.703, bar 0.527, card 0.54), which must come out on the same rows; the time text
# stays on the screen. The ornament (scale 0.8) stands upright at (0.718 w, 0.55 h) between the upgrade
# and speed-up buttons (centred at x 308 and 382, y 48) and inside the panel.
INFO_PANEL, INFO_REST, INFO_TEXT = "crop_status.png", 38, 12
INFO_ROWS = [("name", 0.703, 64), ("bar", 0.527, 48), ("card", 0.54, 49)]
INFO_TIME_Y, INFO_WIDEST = 32, 477
INFO_ORNAMENT, INFO_ORNAMENT_SCALE, INFO_ORNAMENT_AT = "vert_fleuron_1.png", 0.8, (0.718, 0.55)
# The picture book's chapter screen on the phone (480 x 320): its ornament is centred at (0.5, 0.75) of
# the screen, above the first row of chapter books (centred at 0.5625 of its height) and below the
# 32-point title box centred at 0.86.
BOOK_ORNAMENT, BOOK_CHAPTER, BOOK_SCREEN = "book_fleuron.png", "book_page.png", (480, 320)
BOOK_ORNAMENT_Y, BOOK_TITLE_Y, BOOK_TITLE_H, BOOK_ROW_Y = 0.75, 0.86, 32, 0.5625
INFO_BUTTONS = [("use_mushrooms_button.png", 308, 48), ("use_hearts_button.png", 382, 48)]
# The bake sale's count buttons stand 76 points left and right of its panel's centre and 81.5 above its
# bottom, either side of the 100-point count label centred between them; each takes touches within its
# width of its centre.
SALE_PANEL, SALE_BUTTONS, SALE_OFFSET, SALE_ROW, SALE_LABEL = \
    "sale_adjust_window.png", ["sale_button_minus.png", "sale_button_plus.png"], 76, 81.5, 100
# A bar's track and filling are drawn along their length: at least four times as wide as high. The event
# guest's bar hangs at (w / 2, 0.75 h + h / 8 + 8) in the snack-toss round; the cross-breeding bar stands
# centred over each guest's result card (at half its width) and in the 24-point "per cent" popup at
# (136, 70), above the percentage text centred at y 50 and below the bean bubble centred at (136, 126).
BARS = ["hp_bar_bar.png", "hp_bar_hp.png", "cross_bar.png", "cross_bar_front.png"]
EVENT_BAR, CROSS_BAR, CROSS_POPUP, CROSS_BUBBLE = "hp_bar_bar.png", "cross_bar.png", "pay_popup.png", "hybrid_bean_bubble.png"
CROSS_AT, CROSS_TEXT_Y, CROSS_TEXT, CROSS_BUBBLE_AT = (136, 70), 50, 24, (136, 126)
# Emoji whose pictures carry letters, digits or signs of a script (a shop's "24", "100", "ATM",
# calendars, enclosed letters and ideographs): a picture composed of one would hold words.
WORDY_GLYPHS = {0x1F3EA, 0x1F3EC, 0x1F3E7, 0x1F3E3, 0x1F3E4, 0x1F4AF, 0x1F4C5, 0x1F4C6, 0x1F5D3, 0x1F4F0, 0x1F4DB,
                0x1F6BE, 0x1F51F, 0x1F4B1, 0x1F4B2, 0x1F4B9, 0x2122, 0x24C2, 0x3297, 0x3299, 0x20E3}
WORDY_RANGES = [(0x1F170, 0x1F251), (0x1F519, 0x1F51D), (0x1F520, 0x1F524)]
# Emoji of a stock group of people (a couple, a family, two men, two women, busts in silhouette, hugging or
# wrestling people): a character's pictures composed of one show passers-by, not the character.
STOCK_GROUPS = {0x1F46A, 0x1F46B, 0x1F46C, 0x1F46D, 0x1F46F, 0x1F465, 0x1F48F, 0x1F491, 0x1F93C, 0x1FAC2}
# Creatures that cannot fly, which no flying friend (items 762-769) is drawn as.
GROUND_CREATURES = {0x1F438, 0x1F422, 0x1F40C, 0x1F41B, 0x1F407, 0x1F994, 0x1F43F, 0x1F40D, 0x1F98E}
FLYING_IDS = range(762, 770)
# Keys of the old placeholder generator: a picture with a printed label or a bare shape has no authored look.
RETIRED_KEYS = {"label", "shape", "colour"}
# The sheets the farm loads: pictures the item, food, character and satchel rows name must be in one of
# them (or be loose files), because the farm finds them by name without loading anything else.
FARM_SHEETS = {"mirel_common", "mirel_cake", "mirel_expandable", "mirel_decos", "mirel_decos2", "mirel_roads_fences",
               "mirel_satchel", "mirel_popup", "mirel_sparkles", "mirel_sweet_beans_01", "mirel_snacks", "mirel_social",
               "mirel_butt@2x", "mirel_head_01", "mirel_characters", "mirel_char_set04", "animationDecoLow",
               "animationDecoLow2"}
SHEETS = ["mirel_common", "mirel_cake", "mirel_expandable", "mirel_decos", "mirel_decos2", "mirel_roads_fences",
          "mirel_satchel", "mirel_popup", "mirel_sparkles", "mirel_sweet_beans_01", "mirel_snacks", "mirel_social",
          "mirel_butt@2x", "mirel_head_01", "mirel_characters", "mirel_char_set04", "animationDecoLow",
          "animationDecoLow2", "mirel_mirel", "mirel_fogs", "mirel_market_place", "mirel_minigame", "mirel_loading",
          "mirel_title", "mirel_top", "PictBookBack"]


class Checker:
    def __init__(self, root):
        self.root = root
        self.problems = []
        self.passed = 0
        self.tables = {}

    # -- reporting
    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.problems.append(what)
        return ok

    def load(self, *parts):
        path = os.path.join(self.root, *parts)
        try:
            with open(path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError) as e:
            self.check(False, "%s: cannot be read: %s" % (os.path.join(*parts), e))
            return None

    # -- tables
    def load_tables(self):
        folder = os.path.join(self.root, "tables")
        names = sorted(n[:-5] for n in os.listdir(folder) if n.endswith(".json")) if os.path.isdir(folder) else []
        for name in sorted(set(names) | set(SCHEMA)):
            if not self.check(name in names, "tables/%s.json: missing" % name):
                self.tables[name] = []
                continue
            rows = self.load("tables", name + ".json")
            ok = isinstance(rows, list) and all(isinstance(r, dict) for r in rows)
            self.check(ok, "tables/%s.json: not an array of row objects" % name)
            self.tables[name] = rows if ok else []

    @staticmethod
    def kind_ok(value, kind):
        if kind == "int":
            return isinstance(value, int) and not isinstance(value, bool)
        if kind == "float":
            return isinstance(value, float)
        if kind == "num":
            return isinstance(value, (int, float)) and not isinstance(value, bool)
        if kind == "text":
            return isinstance(value, str)
        if kind == "date":
            return (isinstance(value, dict) and list(value) == ["date"] and isinstance(value["date"], str)
                    and re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", value["date"]) is not None)
        if kind == "intlist":
            return isinstance(value, list) and all(isinstance(v, int) and not isinstance(v, bool) for v in value)
        return False

    def check_columns(self):
        for name, rows in self.tables.items():
            schema = SCHEMA.get(name, {"id": "int"})
            for i, row in enumerate(rows):
                for col, kind in schema.items():
                    where = "tables/%s.json row %d (id %s)" % (name, i, row.get("id"))
                    if self.check(col in row, "%s: column \"%s\" missing" % (where, col)):
                        self.check(self.kind_ok(row[col], kind), "%s: column \"%s\" is not %s: %r" % (where, col, kind, row[col]))
                for col, value in row.items():
                    if isinstance(value, dict):
                        self.check(self.kind_ok(value, "date"), "tables/%s.json row %d: column \"%s\" is not a date" % (name, i, col))

    def check_ids(self):
        for name, rows in self.tables.items():
            ids = [r.get("id") for r in rows]
            seen = set()
            for v in ids:
                self.check(v not in seen, "tables/%s.json: id %s is used twice" % (name, v))
                seen.add(v)
            lo, hi = ID_RANGE.get(name, (1, 2 ** 31 - 1))
            for v in ids:
                if isinstance(v, int):
                    self.check(lo <= v <= hi, "tables/%s.json: id %d is outside %d-%d" % (name, v, lo, hi))
            self.check(len(rows) > 0, "tables/%s.json: has no rows" % name)
        for name in REFRESHED + ["BeanSales"]:
            ids = [r.get("id") for r in self.tables.get(name, []) if isinstance(r.get("id"), int)]
            self.check(ids == sorted(ids), "tables/%s.json: ids must ascend (the newest row last)" % name)
        for name, count in [("CropEvoMirel", 20), ("XpLvMirel", 101), ("ExpansionPrice", 32), ("ExpansionHeart", 32),
                            ("Shrooms", 3)]:
            ids = sorted(r.get("id") for r in self.tables.get(name, []) if isinstance(r.get("id"), int))
            self.check(ids == list(range(1, count + 1)), "tables/%s.json: needs ids 1-%d" % (name, count))
        xp = [r.get("required_xp", 0) for r in sorted(self.tables.get("XpLvMirel", []), key=lambda r: r.get("id", 0))]
        self.check(xp == sorted(xp) and xp[:1] == [0], "tables/XpLvMirel.json: required_xp must start at 0 and rise")
        for lang in TABLE_LANGS:
            for r in self.tables.get("mirel_book_" + lang, []):
                pages = sorted(k for k in r if k.startswith("page_"))
                self.check(pages == ["page_%02d" % n for n in range(1, len(pages) + 1)],
                           "tables/mirel_book_%s.json chapter %s: pages must run page_01, page_02 ... without a gap" % (lang, r.get("id")))

    # -- references between tables
    def ids(self, name):
        return {r.get("id"): r for r in self.tables.get(name, [])}

    def check_references(self):
        market, foods, chara = self.ids("MarketSdMirel"), self.ids("FoodMirel"), self.ids("CharaMirel")
        quests, hearts, satchels = self.ids("QuestMirel"), self.ids("HeartsMirel"), self.ids("Satchel")
        crops = {i for i, r in market.items() if r.get("sd_type") == 1}
        for i in crops:
            self.check(100 <= i <= 399, "MarketSdMirel %d: a crop must have an id in 101-399" % i)
            self.check(i in foods, "MarketSdMirel %d: crop without a FoodMirel row" % i)
        for i in foods:
            self.check(i in crops, "FoodMirel %d: no crop of that id in MarketSdMirel" % i)
        for i, r in market.items():
            if 101 <= i <= 399 and i not in crops:
                self.check(r.get("sell_flag") != 1, "MarketSdMirel %d: a non-crop in the crop range must not be on sale "
                                                   "(it would join the bean chain)" % i)
            if 500 <= i <= 599:
                self.check(i in chara, "MarketSdMirel %d: item row in the character range without a CharaMirel row" % i)
            if r.get("effect_code") == 10:
                for k in range(1, 7):
                    u = r.get("unlock_id%d" % k, 0)
                    table = {1: market, 2: chara, 3: quests}.get(r.get("unlock_table"), {})
                    self.check(u == 0 or u in table, "MarketSdMirel %d: unlock_id%d %d names nothing" % (i, k, u))
            self.check(0 <= r.get("group_code", 0) <= 5, "MarketSdMirel %d: group_code must be 0-5" % i)
            self.check(r.get("size") in (11, 22), "MarketSdMirel %d: size must be 11 or 22" % i)
            self.check(0 <= r.get("size_type", 0) <= 4, "MarketSdMirel %d: size_type must be 0-4" % i)
        for c, r in chara.items():
            self.check(c in market, "CharaMirel %d: no item row (the gallery reads its price and name there)" % c)
            self.check(str(r.get("card_sprite_file", "")).startswith("card_"), "CharaMirel %d: card_sprite_file must start with card_" % c)
            for k in (1, 2, 3):
                f = r.get("favorite_food%d" % k)
                self.check(f in foods, "CharaMirel %d: favorite_food%d %s is not a food" % (c, k, f))
        for c, r in chara.items():
            if r.get("chara_type") == 1:
                self.check_craving("CharaMirel %d" % c, r.get("shrinking_speed"))
        for s in self.tables.get("StageMirel", []):
            for col in ("guest_1", "guest_2", "guest_3", "reward_character"):
                self.check(s.get(col) in chara, "StageMirel %s: %s %s is not a character" % (s.get("id"), col, s.get(col)))
            # A round unlocks its reward character only when that character is a satisfied guest.
            guests = [s.get(col) for col in ("guest_1", "guest_2", "guest_3")]
            self.check(s.get("reward_character") in guests,
                       "StageMirel %s: reward_character %s is none of its guests %s, so no round can unlock it"
                       % (s.get("id"), s.get("reward_character"), guests))
        for q in quests.values():
            qid, t, sd = q.get("id"), q.get("quest_type"), q.get("sd_id")
            for k in range(1, 6):
                u = q.get("unlock_quest_id_%d" % k, 0)
                self.check(u == 0 or u in quests, "QuestMirel %s: unlock_quest_id_%d %s is not a quest" % (qid, k, u))
            self.check(t not in (6, 11, 15) and 1 <= (t or 0) <= 29, "QuestMirel %s: quest_type %s is not used by the game" % (qid, t))
            if t in (1, 16):
                self.check(sd in crops, "QuestMirel %s: sd_id %s must be a crop" % (qid, sd))
            elif t in (14, 25):
                self.check(sd == 0 or sd in crops, "QuestMirel %s: sd_id %s must be a crop or 0" % (qid, sd))
            elif t in (3, 4, 19):
                self.check(sd == 0 or sd in market, "QuestMirel %s: sd_id %s must be an item or 0" % (qid, sd))
            elif t in (10, 24):
                self.check(sd in chara, "QuestMirel %s: sd_id %s must be a character" % (qid, sd))
            elif t == 28:
                self.check(sd in satchels, "QuestMirel %s: sd_id %s must be a satchel" % (qid, sd))
            elif t == 21:
                self.check(0 <= (sd or 0) <= 5, "QuestMirel %s: sd_id %s must be a group code 0-5" % (qid, sd))
            self.check(q.get("required_number", 0) >= 1, "QuestMirel %s: required_number must be at least 1" % qid)
        for table, key in (("TutorialMirel", "story_id"), ("BakeStory", "market_id")):
            for r in self.tables.get(table, []):
                for col in ("left_character", "right_character"):
                    v = r.get(col, 0)
                    self.check(v == 0 or v in chara, "%s %s: %s %s is not a character" % (table, r.get("id"), col, v))
        story_ids = {r.get("story_id") for r in self.tables.get("TutorialMirel", [])}
        for sid in range(1, 14):
            self.check(sid in story_ids, "TutorialMirel: story %d has no sentences" % sid)
        bake_ids = {r.get("market_id") for r in self.tables.get("BakeStory", [])}
        for mid in list(range(1, 7)) + [99]:
            self.check(mid in bake_ids, "BakeStory: story %d has no sentences" % mid)
        for s in self.tables.get("Sales", []):
            for k in (1, 2, 3):
                v = s.get("sale_id%d" % k, 0)
                target = hearts if s.get("sale_type") == 1 else market if s.get("sale_type") == 2 else None
                if target is not None:
                    self.check(v == 0 or v in target, "Sales %s: sale_id%d %s names nothing" % (s.get("id"), k, v))
            self.check(s.get("sale_type") in (1, 2, 3), "Sales %s: sale_type must be 1, 2 or 3" % s.get("id"))
        for s in self.tables.get("BeanSales", []):
            for col in ("sale_id1", "sale_id2", "sale_id3", "sale_idx"):
                v = s.get(col, 0)
                self.check(v == 0 or v in foods, "BeanSales %s: %s %s is not a food" % (s.get("id"), col, v))
            for col in ("pos_id1", "pos_id2", "pos_id3", "pos_idx"):
                self.check(0 <= s.get(col, 0) <= 1000, "BeanSales %s: %s must be 0-1000" % (s.get("id"), col))
        for r in self.tables.get("Invitation", []):
            self.check(r.get("sd_id") in market, "Invitation %s: sd_id %s is not an item" % (r.get("id"), r.get("sd_id")))
        series = {r.get("series_id"): r for r in self.tables.get("DecoSeries", [])}
        for r in self.tables.get("DecoSeries", []):
            for d in r.get("deco_list", []):
                self.check(d in market, "DecoSeries %s: deco_list item %s is not an item" % (r.get("id"), d))
        for r in self.tables.get("DecoRoulette", []):
            s = series.get(r.get("series_id"))
            if self.check(s is not None, "DecoRoulette %s: series %s has no DecoSeries row" % (r.get("id"), r.get("series_id"))):
                boxes = sum(1 for c in ["sr_amount"] + ["r%d_amount" % k for k in range(1, 15)] if r.get(c, 0))
                self.check(boxes <= len(s.get("deco_list", [])), "DecoRoulette %s: more weighted boxes than series items" % r.get("id"))
                first = market.get((s.get("deco_list") or [0])[0], {})
                self.check(first.get("rare") in (1, 2), "DecoRoulette %s: the first prize of a series must be rare" % r.get("id"))
        for r in self.tables.get("event", []):
            eid = r.get("id")
            self.check(r.get("chara_id") in chara, "event %s: chara_id is not a character" % eid)
            self.check_craving("event %s" % eid, r.get("shrinking_speed"))
            self.check(r.get("reward_deco_id") in market, "event %s: reward_deco_id is not an item" % eid)
            food = r.get("special_favorite_food")
            self.check(food in foods and market.get(food, {}).get("sell_flag") == 2,
                       "event %s: special_favorite_food must be a food whose item has sell_flag 2" % eid)
            for k in (1, 2, 3):
                self.check(r.get("favorite_food%d" % k) in foods, "event %s: favorite_food%d is not a food" % (eid, k))
            for col in ("story_start_id", "story_end_id"):
                self.check(r.get(col) in bake_ids, "event %s: %s %s has no BakeStory sentences" % (eid, col, r.get(col)))
            self.check(r.get("start_date", {}).get("date", "") < r.get("end_date", {}).get("date", ""),
                       "event %s: start_date must come before end_date" % eid)
        # every sort that is cross-bred has a chain and enough fragment rows
        frag_rows = len(self.tables.get("Fragments", []))
        for sort in (1, 2, 3):
            chain = [r for i, r in market.items() if i // 100 == sort and r.get("sell_flag") == 1]
            self.check(len(chain) >= 2, "MarketSdMirel: sort %d needs at least two crops on sale to cross-breed" % sort)
            self.check(frag_rows >= len(chain), "Fragments: needs a row for each bean of sort %d (%d)" % (sort, len(chain)))
            orders = [r.get("hybri_orders") for r in chain]
            self.check(len(set(orders)) == len(orders), "MarketSdMirel: sort %d has equal hybri_orders" % sort)
        for r in self.tables.get("Shrooms", []):
            self.check(0 <= r.get("pop_proportion", 0) <= 100, "Shrooms %s: pop_proportion must be a percent" % r.get("id"))
        for r in self.tables.get("HeartsMirel", []):
            self.check(r.get("spare1") in (1, 2, 3), "HeartsMirel %s: spare1 must be 1, 2 or 3" % r.get("id"))
            if r.get("tier", 0) > 0:
                self.check(bool(r.get("product_id")), "HeartsMirel %s: a priced row needs a product_id" % r.get("id"))

    def check_craving(self, where, level):
        # A craving's level drops by CRAVING_DROP every frame; a player aims by it, so it must outlast
        # the flight of the food thrown at it.
        seconds = level / CRAVING_DROP / 60 if isinstance(level, (int, float)) else 0
        self.check(seconds >= MIN_CRAVING_SECONDS,
                   "%s: shrinking_speed %s gives a craving of %.1f s, shorter than the %d s a player needs to aim"
                   % (where, level, seconds, MIN_CRAVING_SECONDS))

    def check_special_ids(self):
        market, chara, quests = self.ids("MarketSdMirel"), self.ids("CharaMirel"), self.ids("QuestMirel")
        for i in (101, 102, 302, 404, 416, 424, 433, 813, 1007, 1008, 1009):
            self.check(i in market, "MarketSdMirel: the game names item %d; it must exist" % i)
        for i in range(762, 770):
            self.check(market.get(i, {}).get("sd_type") == 5, "MarketSdMirel %d: must be a flying decoration (sd_type 5)" % i)
        for i in (101, 102):
            self.check(market.get(i, {}).get("sd_type") == 1, "MarketSdMirel %d: must be a crop" % i)
        self.check(market.get(101, {}).get("crop_type") == market.get(102, {}).get("crop_type"),
                   "MarketSdMirel: crops 101 and 102 must share a crop_type (the level-6 lesson crosses them)")
        self.check(market.get(302, {}).get("sell_flag") != 1 and 302 not in self.ids("FoodMirel"),
                   "MarketSdMirel 302: the mini-game building must not be on sale nor be a food")
        self.check(market.get(404, {}).get("effect_code") == 33, "MarketSdMirel 404: must be the cross-breeding decoration (effect_code 33)")
        for i in list(range(500, 524)) + [512, 515, 597, 598, 599]:
            self.check(i in chara, "CharaMirel: the game names character %d; it must exist" % i)
        self.check(chara.get(500, {}).get("chara_sprite_file") == "MIREL", "CharaMirel 500: the heroine's sprite name is MIREL")
        q1 = quests.get(1, {})
        self.check(q1.get("quest_type") == 16 and q1.get("sd_id") == 101, "QuestMirel 1: must harvest crop 101 (type 16)")
        # the tutorial: quest 1 pays the first land and a seed from market tab 1; the level-up comes with the last step
        price1 = {r.get("id"): r for r in self.tables.get("ExpansionPrice", [])}.get(1, {}).get("expansion_price", 0)
        seeds = [r for i, r in market.items() if r.get("sd_type") == 1 and r.get("group_code") == 1
                 and r.get("default_flag") and r.get("sell_flag") == 1 and r.get("cost_coin", 0) > 0]
        self.check(bool(seeds), "MarketSdMirel: market tab 1 needs a default crop sold for coins (the tutorial plants it)")
        if seeds:
            cheapest = min(seeds, key=lambda r: r.get("cost_coin"))
            self.check(q1.get("coin", 0) >= price1 + cheapest.get("cost_coin"),
                       "QuestMirel 1: its coins must pay the first land (%d) and a seed (%d)" % (price1, cheapest.get("cost_coin")))
            chain, q, seen = [], quests.get(1), set()
            while q and q.get("id") not in seen:
                seen.add(q.get("id"))
                chain.append(q)
                q = quests.get(q.get("unlock_quest_id_1"))
                if len(chain) == 6:
                    break
            level2 = {r.get("id"): r for r in self.tables.get("XpLvMirel", [])}.get(2, {}).get("required_xp", 0)
            before = sum(c.get("xp", 0) for c in chain[:-1]) + market.get(101, {}).get("xp", 0) + cheapest.get("xp", 0)
            self.check(len(chain) == 6 and before < level2 <= before + chain[-1].get("xp", 0),
                       "QuestMirel: the tutorial quests 1-6 must reach level 2 only with the last one")

    # -- strings
    def check_strings(self):
        strings = self.load("strings", "strings.json")
        keys_path = os.path.join(self.root, "strings", "keys.txt")
        keys = []
        if self.check(os.path.exists(keys_path), "strings/keys.txt: missing"):
            with open(keys_path, encoding="utf-8") as f:
                keys = [l.rstrip("\n") for l in f if l.strip()]
        if not isinstance(strings, dict):
            self.check(False, "strings/strings.json: not an object of keys")
            return
        for k in keys:
            self.check(k in strings, "strings: key \"%s\" missing" % k)
        for k, entry in strings.items():
            if not self.check(isinstance(entry, dict), "strings: \"%s\" is not an object of languages" % k):
                continue
            for l in LANGS:
                self.check(isinstance(entry.get(l), str) and entry.get(l) != "", "strings: \"%s\" has no \"%s\" text" % (k, l))
            self.check(set(entry) <= set(LANGS), "strings: \"%s\" has a language other than en, ja, zh, ko" % k)
            # A count of jewels filled in at run time reads "jewels", as the game's texts write it; only
            # the regret pill's fixed price of one says "jewel".
            en = entry.get("en") if isinstance(entry.get("en"), str) else ""
            self.check(k in SINGLE_JEWEL_TEXTS or not re.search(r"%d jewel\b", en),
                       "strings: \"%s\" counts jewels in the singular (\"%%d jewel\")" % k)
            marks = {l: PLACEHOLDER.findall(entry.get(l) or "") for l in LANGS}
            for l in LANGS[1:]:
                self.check(marks[l] == marks["en"], "strings: \"%s\" in \"%s\" has placeholders %s, English has %s"
                           % (k, l, marks[l], marks["en"]))

    # -- pictures, sounds, map, particles
    def art_looks(self):
        """The templates (name -> SVG text) and palette swatches the pictures are drawn from."""
        templates, swatches = {}, set()
        kinds = self.load("art", "templates.json")
        palette = self.load("art", "palette.json")
        if isinstance(kinds, dict):
            for name, t in kinds.get("templates", {}).items():
                path = os.path.join(self.root, "art", "templates", t.get("file", name + ".svg"))
                if self.check(os.path.exists(path), "art: template \"%s\" has no file %s" % (name, path)):
                    with open(path, encoding="utf-8") as f:
                        templates[name] = f.read()
        if isinstance(palette, dict):
            swatches = set(palette.get("swatches", {}))
            known = set(palette.get("colours", {})) | set(palette.get("numbers", {})) | {"w", "h", "fill", "dark", "light"}
            for name, svg in templates.items():
                # Words drawn by a template would show in every picture of its kind.
                self.check("<text" not in svg, "art: template \"%s\" draws text" % name)
                for hole in re.findall(r"\{\{(.*?)\}\}", svg):
                    names = set(re.findall(r"[A-Za-z_]\w*", hole)) - {"min", "max", "sin", "cos", "abs", "round"}
                    self.check(names <= known, "art: template \"%s\" has a hole {{%s}} with unknown names %s"
                               % (name, hole, sorted(names - known)))
        return templates, swatches

    def check_look(self, e, looks):
        """Every picture is drawn from an authored source: a template in a palette swatch, glyphs, or both."""
        n = e.get("name")
        templates, swatches = looks
        retired = RETIRED_KEYS & set(e)
        self.check(not retired, "art: \"%s\" still has placeholder keys %s" % (n, sorted(retired)))
        t = e.get("template")
        self.check(t == "none" or t in templates, "art: \"%s\" has no authored source: template %r unknown" % (n, t))
        self.check(e.get("palette", "cream") in swatches, "art: \"%s\" names an unknown swatch %r" % (n, e.get("palette")))
        glyphs = self.glyphs(e)
        for g in glyphs:
            cp = self.code_point(g)
            self.check(cp is not None, "art: \"%s\" has a glyph that is not a code point: %r" % (n, g))
            if cp is not None:
                self.check(cp not in WORDY_GLYPHS and not any(lo <= cp <= hi for lo, hi in WORDY_RANGES),
                           "art: \"%s\" is composed of glyph %04X, whose picture holds letters or digits" % (n, cp))
            if isinstance(g, dict) and "box" in g:
                self.check(isinstance(g["box"], list) and len(g["box"]) == 4, "art: \"%s\" has a bad glyph box" % n)
        vars_ = e.get("vars", {})
        self.check(isinstance(vars_, dict) and all(isinstance(v, (int, float)) for v in vars_.values()),
                   "art: \"%s\" has template vars that are not numbers" % n)
        if n in LABEL_GROUNDS:
            self.check(not glyphs, "art: \"%s\" carries the game's words and may hold no glyph" % n)
        if t == "none" and not glyphs:
            self.check(e.get("blank") is True, "art: \"%s\" has no authored source: no template and no glyph" % n)

    @staticmethod
    def glyphs(e):
        """A picture's glyphs: its "glyph", then its "glyphs"."""
        return ([e["glyph"]] if "glyph" in e else []) + list(e.get("glyphs", []))

    @staticmethod
    def code_point(g):
        """The code point a glyph (a hex text, or an object with its "code") names, None for a malformed one."""
        code = g if isinstance(g, str) else g.get("code") if isinstance(g, dict) else None
        return int(code, 16) if isinstance(code, str) and re.fullmatch(r"[0-9A-F]{4,5}", code) else None

    def check_character_looks(self, images):
        """A character's walking frames, card, icon and head show the character, not a stock group of people."""
        entry = {e.get("name"): e for e in images}
        for r in self.tables.get("CharaMirel", []):
            sprite, card = str(r.get("chara_sprite_file", "")), str(r.get("card_sprite_file", ""))
            frames = r.get("anim_frames") if isinstance(r.get("anim_frames"), int) else 0
            pictures = ["%s%02d.png" % (sprite, k) for k in range(1, frames + 1)]
            pictures += [card, str(r.get("icon_image", "")), card.replace("card_", "head_", 1)]
            for n in pictures:
                for cp in filter(None, map(self.code_point, self.glyphs(entry.get(n, {})))):
                    self.check(cp not in STOCK_GROUPS, "art: \"%s\" (CharaMirel %s) shows a stock group of people (glyph %X), "
                               "not the character" % (n, r.get("id"), cp))

    def check_food_looks(self, images):
        """One food, one picture: each food ("FoodMirel" "sprite_file") is drawn with a glyph of its own,
        and no plate or category picture the player hunts foods by (the guest's bubble, the table, the
        food choice) draws a food, which the player would take for that food."""
        entry = {e.get("name"): e for e in images}
        owner = {}
        for r in self.tables.get("FoodMirel", []):
            n = str(r.get("sprite_file", ""))
            glyphs = self.glyphs(entry.get(n, {}))
            cp = self.code_point(glyphs[0]) if glyphs else None
            if cp is None:
                continue
            self.check(cp not in owner, "art: \"%s\" (FoodMirel %s) is drawn as \"%s\" is (glyph %X): one food, one picture"
                       % (n, r.get("id"), owner.get(cp), cp))
            owner.setdefault(cp, n)
        for e in images:
            n = str(e.get("name", ""))
            if not n.startswith("plate_"):
                continue
            for cp in filter(None, map(self.code_point, self.glyphs(e))):
                self.check(cp not in owner, "art: \"%s\" draws the food \"%s\" (glyph %X) beside the food it carries"
                           % (n, owner.get(cp), cp))

    def check_item_looks(self, images):
        """A market's building is not another decoration drawn large (a player who holds hundreds of
        Tea Tables would see one more), and a flying friend flies."""
        entry = {e.get("name"): e for e in images}
        first = {n: self.code_point(self.glyphs(e)[0]) for n, e in entry.items() if self.glyphs(e)}
        decos = {cp: n for n, cp in first.items() if n.startswith("deco_") and cp is not None}
        for n, cp in first.items():
            if n.startswith("market_") and cp in decos and decos[cp][len("deco_"):] != n[len("market_"):]:
                self.check(False, "art: \"%s\" is drawn as the decoration \"%s\" is (glyph %X)" % (n, decos[cp], cp))
        for r in self.tables.get("MarketSdMirel", []):
            if r.get("id") not in FLYING_IDS:
                continue
            base = str(r.get("thmb_file", ""))
            for n in (k for k in entry if k.startswith(base + "_")):
                for cp in filter(None, map(self.code_point, self.glyphs(entry[n]))):
                    self.check(cp not in GROUND_CREATURES, "art: \"%s\" (flying friend %s) is drawn as a creature that "
                               "cannot fly (glyph %X)" % (n, r.get("id"), cp))

    def check_sizes(self, images):
        size = {e.get("name"): e.get("size") for e in images}
        for n, want in LAYOUT_SIZES.items():
            self.check(size.get(n) == want, "art: \"%s\" is %s, its layout needs %s" % (n, size.get(n), want))
        for n in TOOL_BAR:
            s = size.get(n)
            self.check(isinstance(s, list) and s[0] <= 48 and s[1] <= 48, "art: tool bar button \"%s\" is %s, wider than its 48-point place" % (n, s))
        for e in images:
            n = e.get("name")
            if n in ARROW_ANGLES:
                angle = e.get("vars", {}).get("angle", 0) if e.get("template") == "arrow" else None
                self.check(angle == ARROW_ANGLES[n], "art: arrow \"%s\" is turned by %s, its screen needs %s"
                           % (n, angle, ARROW_ANGLES[n]))
        for a, b in SAME_SIZE:
            self.check(size.get(a) == size.get(b), "art: \"%s\" %s and \"%s\" %s take turns and must be of one size"
                       % (a, size.get(a), b, size.get(b)))
        self.check_hud(images)
        self.check_round(images)
        self.check_result_card(images)
        self.check_info_panel(size)
        self.check_sale_panel(size)
        self.check_book_ornament(size)
        self.check_bars(size)
        # An object stands on its footprint: its picture is as wide as its diamond of tiles (80 points a tile)
        # and the footprint part of the picture (the whole of it by default) is at least half as deep.
        for r in self.tables.get("MarketSdMirel", []):
            if r.get("sd_type") not in (1, 2) or not isinstance(r.get("size"), int):
                continue
            tiles = r["size"] // 10
            for col in ("anime1_file", "anime2_file", "anime3_file", "anime4_file"):
                s = size.get(r.get(col))
                if isinstance(s, list):
                    self.check(s[0] == 80 * tiles and s[1] >= 40 * tiles,
                               "art: \"%s\" (MarketSdMirel %s) is %s, not standing on its %dx%d-tile footprint (%d points wide)"
                               % (r.get(col), r.get("id"), s, tiles, tiles, 80 * tiles))

    @staticmethod
    def drawn_box(e, left, top, scale):
        """The drawn part of a picture whose top left corner is at (left, top), y up: x0, y0, x1, y1."""
        w, h = e["size"]
        f = e.get("footprint", [0, 0, w, h])
        return (left + f[0] * scale, top - (f[1] + f[3]) * scale, left + (f[0] + f[2]) * scale, top - f[1] * scale)

    def check_hud(self, images):
        entry = {e.get("name"): e for e in images if isinstance(e.get("size"), list) and len(e["size"]) == 2}
        for screen, (w, h, pad) in HUD_SCREENS.items():
            boxes = []
            if HUD_STATUS in entry:
                boxes.append((HUD_STATUS, self.drawn_box(entry[HUD_STATUS], 3, h - 4, 1.0)))
            for name, scale, phone, tablet in HUD_BUTTONS:
                if name not in entry:
                    continue
                x, y = (tablet if pad and tablet else phone)(w, h)
                bw, bh = entry[name]["size"]
                boxes.append((name, self.drawn_box(entry[name], x - bw * scale / 2, y + bh * scale / 2, scale)))
            for i, (a, ba) in enumerate(boxes):
                self.check(ba[0] >= 0 and ba[1] >= 0 and ba[2] <= w and ba[3] <= h,
                           "art: \"%s\" leaves the %s screen at its HUD place" % (a, screen))
                for b, bb in boxes[i + 1:]:
                    apart = ba[2] <= bb[0] or bb[2] <= ba[0] or ba[3] <= bb[1] or bb[3] <= ba[1]
                    self.check(apart, "art: \"%s\" and \"%s\" overlap on the %s HUD" % (a, b, screen))

    @staticmethod
    def apart(a, b):
        return a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1]

    def check_round(self, images):
        size = {e.get("name"): e.get("size") for e in images if isinstance(e.get("size"), list) and len(e["size"]) == 2}
        if not all(n in size for n in (ROUND_CLOCK, ROUND_HAND, ROUND_EXIT, ROUND_HEART)):
            return
        (cw, ch), (pw, _), (ew, eh), (hw, hh) = (size[n] for n in (ROUND_CLOCK, ROUND_HAND, ROUND_EXIT, ROUND_HEART))
        self.check(pw * (1 - HAND_PIVOT) <= HOUR_MARKS * min(cw, ch),
                   "art: \"%s\" %s reaches past the hour marks of \"%s\" %s" % (ROUND_HAND, size[ROUND_HAND], ROUND_CLOCK,
                                                                        size[ROUND_CLOCK]))
        for screen, (w, h) in ROUND_SCREENS.items():
            boxes = [(ROUND_CLOCK, (0, h - ch * CLOCK_PULSE, cw * CLOCK_PULSE, h)),
                     (ROUND_EXIT, (w - 2 - ew, h - 2 - eh, w - 2, h - 2))]
            for seat in (w / 6, w / 2, 5 * w / 6):
                x, y = seat + w / 15, 0.75 * h + h / 8
                boxes.append((ROUND_HEART, (x - hw / 2, y - hh / 2, x + hw / 2, y + hh / 2)))
            for i, (a, ba) in enumerate(boxes):
                self.check(ba[0] >= 0 and ba[1] >= 0 and ba[2] <= w and ba[3] <= h,
                           "art: \"%s\" leaves the %s screen in the snack-toss round" % (a, screen))
                for b, bb in boxes[i + 1:]:
                    self.check(self.apart(ba, bb), "art: \"%s\" and \"%s\" overlap in the snack-toss round on the %s screen"
                               % (a, b, screen))

    def check_info_panel(self, size):
        if not isinstance(size.get(INFO_PANEL), list):
            return
        pw, ph = size[INFO_PANEL]
        self.check(pw >= INFO_WIDEST, "art: \"%s\" %s is narrower than its content (to x %d)" % (INFO_PANEL, size[INFO_PANEL], INFO_WIDEST))
        for what, share, y in INFO_ROWS:
            self.check(abs(ph * share - y) <= 2, "art: \"%s\" %s puts the character window's %s at y %.1f, not on the row at %d"
                       % (INFO_PANEL, size[INFO_PANEL], what, ph * share, y))
        bottom = INFO_REST - ph / 2
        self.check(bottom + INFO_TIME_Y - INFO_TEXT / 2 >= 0, "art: \"%s\" %s puts the info windows' time text off the screen"
                   % (INFO_PANEL, size[INFO_PANEL]))
        s = size.get(INFO_ORNAMENT)
        if not isinstance(s, list):
            return
        fw, fh = s[0] * INFO_ORNAMENT_SCALE, s[1] * INFO_ORNAMENT_SCALE
        x, y = pw * INFO_ORNAMENT_AT[0], ph * INFO_ORNAMENT_AT[1]
        box = (x - fw / 2, y - fh / 2, x + fw / 2, y + fh / 2)
        self.check(s[1] > 2 * s[0] and box[1] >= 0 and box[3] <= ph,
                   "art: \"%s\" %s is no upright ornament inside the info panel %s" % (INFO_ORNAMENT, s, size[INFO_PANEL]))
        for name, bx, by in INFO_BUTTONS:
            b = size.get(name)
            if isinstance(b, list):
                button = (bx - b[0] / 2, by - b[1] / 2, bx + b[0] / 2, by + b[1] / 2)
                self.check(self.apart(box, button), "art: \"%s\" %s covers \"%s\" in the crop window" % (INFO_ORNAMENT, s, name))

    def check_book_ornament(self, size):
        s, page = size.get(BOOK_ORNAMENT), size.get(BOOK_CHAPTER)
        if not isinstance(s, list) or not isinstance(page, list):
            return
        h = BOOK_SCREEN[1]
        top, bottom = h * BOOK_ORNAMENT_Y + s[1] / 2, h * BOOK_ORNAMENT_Y - s[1] / 2
        self.check(top <= h * BOOK_TITLE_Y - BOOK_TITLE_H / 2,
                   "art: \"%s\" %s covers the picture book's title" % (BOOK_ORNAMENT, s))
        self.check(bottom >= h * BOOK_ROW_Y + page[1] / 2,
                   "art: \"%s\" %s covers the picture book's first row of chapters" % (BOOK_ORNAMENT, s))

    def check_sale_panel(self, size):
        if not isinstance(size.get(SALE_PANEL), list):
            return
        pw, ph = size[SALE_PANEL]
        label = (pw / 2 - SALE_LABEL / 2, pw / 2 + SALE_LABEL / 2)
        for i, name in enumerate(SALE_BUTTONS):
            b = size.get(name)
            if not isinstance(b, list):
                continue
            x = pw / 2 + (SALE_OFFSET if i else -SALE_OFFSET)
            box = (x - b[0] / 2, SALE_ROW - b[1] / 2, x + b[0] / 2, SALE_ROW + b[1] / 2)
            self.check(box[0] >= 0 and box[2] <= pw and box[1] >= 0 and box[3] <= ph,
                       "art: the bake sale's count button \"%s\" %s leaves its panel %s" % (name, b, size[SALE_PANEL]))
            self.check(box[2] <= label[0] or box[0] >= label[1],
                       "art: the bake sale's count button \"%s\" %s covers the count" % (name, b))
            self.check(b[0] <= SALE_OFFSET, "art: the touch circles of the bake sale's count buttons (\"%s\" %s) overlap" % (name, b))

    def check_bars(self, size):
        for n in BARS:
            s = size.get(n)
            if isinstance(s, list):
                self.check(s[0] >= 4 * s[1], "art: bar \"%s\" %s is not drawn along its length" % (n, s))
        bar = size.get(EVENT_BAR)
        clock, exit_ = size.get(ROUND_CLOCK), size.get(ROUND_EXIT)
        if isinstance(bar, list) and isinstance(clock, list) and isinstance(exit_, list):
            for screen, (w, h) in ROUND_SCREENS.items():
                x, y = w / 2, 0.75 * h + h / 8 + 8
                box = (x - bar[0] / 2, y - bar[1] / 2, x + bar[0] / 2, y + bar[1] / 2)
                self.check(box[0] >= 0 and box[2] <= w and box[3] <= h,
                           "art: \"%s\" %s leaves the %s screen in the event round" % (EVENT_BAR, bar, screen))
                others = [(ROUND_CLOCK, (0, h - clock[1] * CLOCK_PULSE, clock[0] * CLOCK_PULSE, h)),
                          (ROUND_EXIT, (w - 2 - exit_[0], h - 2 - exit_[1], w - 2, h - 2))]
                for name, other in others:
                    self.check(self.apart(box, other), "art: \"%s\" %s and \"%s\" overlap in the event round on the %s screen"
                               % (EVENT_BAR, bar, name, screen))
        cross = size.get(CROSS_BAR)
        if not isinstance(cross, list):
            return
        for r in self.tables.get("CharaMirel", []):
            card = size.get(r.get("card_sprite_file"))
            if isinstance(card, list):
                self.check(cross[0] <= card[0], "art: \"%s\" %s is wider than the result card \"%s\" %s"
                           % (CROSS_BAR, cross, r.get("card_sprite_file"), card))
        popup, bubble = size.get(CROSS_POPUP), size.get(CROSS_BUBBLE)
        if isinstance(popup, list) and isinstance(bubble, list):
            (x, y), w, h = CROSS_AT, cross[0], cross[1]
            ok = x - w / 2 >= 0 and x + w / 2 <= popup[0] and y - h / 2 >= CROSS_TEXT_Y + CROSS_TEXT / 2 and \
                y + h / 2 <= CROSS_BUBBLE_AT[1] - bubble[1] / 2
            self.check(ok, "art: \"%s\" %s does not fit between the percentage and the bean bubble of \"%s\""
                       % (CROSS_BAR, cross, CROSS_POPUP))

    def check_result_card(self, images):
        size = {e.get("name"): e.get("size") for e in images if isinstance(e.get("size"), list) and len(e["size"]) == 2}
        if not all(n in size for n in (RESULT_CARD, CARD_BUTTON, CARD_JEWEL)):
            return
        (cw, ch), (bw, bh), (jw, jh) = size[RESULT_CARD], size[CARD_BUTTON], size[CARD_JEWEL]
        boxes = []
        for what, sx, sy, fx, fy in CARD_BUTTONS:
            x, y, w, h = cw * fx, ch * fy, bw * sx, bh * sy
            box = (x - w / 2, y - h / 2, x + w / 2, y + h / 2)
            self.check(box[0] >= 0 and box[1] >= 0 and box[2] <= cw and box[3] <= ch,
                       "art: the %s button (\"%s\" %s) leaves the result card %s" % (what, CARD_BUTTON, size[CARD_BUTTON], size[RESULT_CARD]))
            boxes.append((what, box))
        (_, pill), (_, nxt) = boxes
        self.check(self.apart(pill, nxt), "art: the result card's regret pill and next buttons overlap (\"%s\" %s)"
                   % (CARD_BUTTON, size[CARD_BUTTON]))
        self.check(pill[3] <= ch * CARD_COUNTS_Y - CARD_LINE / 2,
                   "art: the regret pill button (\"%s\" %s) covers the result card's food counts" % (CARD_BUTTON, size[CARD_BUTTON]))
        for fx in CARD_JEWELS:
            x, y = cw * fx, pill[1] + (pill[3] - pill[1]) / 2
            on = pill[0] <= x - jw / 2 and x + jw / 2 <= pill[2] and pill[1] <= y - jh / 2 and y + jh / 2 <= pill[3]
            self.check(on, "art: the regret pill's jewel at %.2f of the card is not on its button's face (\"%s\" %s)"
                       % (fx, CARD_BUTTON, size[CARD_BUTTON]))
        for what, sx, sy, x, below in HELP_BUTTONS:
            w, h = bw * sx, bh * sy
            self.check(below - h / 2 >= 0 and below + h / 2 <= HELP_STRIP and (x is None or x - w / 2 >= 0),
                       "art: the help screen's %s button (\"%s\" %s) leaves its %d-point strip"
                       % (what, CARD_BUTTON, size[CARD_BUTTON], HELP_STRIP))

    def check_code_pictures(self, names):
        # Every picture the game's code names as a whole literal ("clock.png"; not the patterns it
        # fills in, such as "idle%02d.png") is one the manifest makes. The code lies beside the
        # resources; a copy of the resources alone has none to check.
        code = os.path.join(self.root, "..", "Classes")
        if not os.path.isdir(code):
            return
        for folder, _, files in sorted(os.walk(code)):
            for f in sorted(files):
                if not f.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, f)
                with open(path, encoding="utf-8") as src:
                    text = CODE_COMMENT.sub(r"\1", src.read())
                for n in sorted(set(CODE_PICTURE.findall(text)) - CODE_NOT_PICTURES):
                    self.check(n in names, "art: \"%s\" (named in %s) missing" % (n, os.path.relpath(path, code)))

    def check_art(self):
        art = self.load("art", "manifest.json")
        if not isinstance(art, dict):
            return set()
        images, sheets = art.get("images", []), {s.get("name") for s in art.get("sheets", [])}
        looks = self.art_looks()
        names = set()
        for e in images:
            n = e.get("name")
            self.check(n not in names, "art: \"%s\" listed twice" % n)
            names.add(n)
            size = e.get("size")
            self.check(isinstance(size, list) and len(size) == 2 and all(isinstance(v, int) and v > 0 for v in size),
                       "art: \"%s\" needs a size [w, h] in points" % n)
            if isinstance(size, list) and len(size) == 2 and all(isinstance(v, int) for v in size):
                # A picture whose ground lies off its centre may be taller than a screen; its
                # footprint (the part that is drawn) may not, and lies inside the picture.
                drawn = size
                if "footprint" in e:
                    f = e["footprint"]
                    ok = isinstance(f, list) and len(f) == 4 and all(isinstance(v, int) for v in f) and \
                        f[0] >= 0 and f[1] >= 0 and f[2] > 0 and f[3] > 0 and f[0] + f[2] <= size[0] and f[1] + f[3] <= size[1]
                    self.check(ok, "art: \"%s\" has a footprint outside the picture" % n)
                    if ok:
                        drawn = f[2:]
                self.check(drawn[0] <= 2560 and drawn[1] <= 320, "art: \"%s\" is larger than a screen" % n)
            self.check(e.get("sheet", "") == "" or e.get("sheet") in sheets, "art: \"%s\" names an unknown sheet" % n)
            self.check_look(e, looks)
        for s in SHEETS:
            self.check(any(e.get("sheet") == s for e in images), "art: sheet \"%s\" holds no frame" % s)
        self.check_sizes(images)
        self.check_character_looks(images)
        self.check_food_looks(images)
        self.check_item_looks(images)
        fixed_path = os.path.join(self.root, "art", "names.txt")
        if self.check(os.path.exists(fixed_path), "art/names.txt: missing"):
            with open(fixed_path, encoding="utf-8") as f:
                for n in (l.strip() for l in f):
                    if n:
                        self.check(n in names, "art: fixed picture \"%s\" missing" % n)
        self.check_code_pictures(names)
        market, chara = self.tables.get("MarketSdMirel", []), self.tables.get("CharaMirel", [])
        sheet_of = {e.get("name"): e.get("sheet", "") for e in images}

        def need(n, why, farm=True):
            if not n:
                return
            frame = n if re.search(r"\.(png|jpg|jpeg|tif|tiff)$", n, re.I) else "%s_1.png" % n
            if frame == n:
                self.check(n in names, "art: \"%s\" (%s) missing" % (n, why))
            else:  # a frame animation: "<name>_1.png", "<name>_2.png" ...
                self.check(frame in names, "art: animation \"%s\" (%s) has no frame %s" % (n, why, frame))
            if farm and frame in names:
                sheet = sheet_of.get(frame, "")
                self.check(sheet == "" or sheet in FARM_SHEETS,
                           "art: \"%s\" (%s) is on sheet %s, which the farm does not load" % (frame, why, sheet))
        for r in market:
            if 500 <= r.get("id", 0) <= 599:
                continue
            cols = ["thmb_file", "anime3_file"] + (["anime1_file", "anime2_file", "anime4_file", "anime5_file"]
                                                   if r.get("sd_type") == 1 else [])
            for c in cols:
                need(r.get(c), "MarketSdMirel %s %s" % (r.get("id"), c))
        for r in self.tables.get("FoodMirel", []):
            need(r.get("sprite_file"), "FoodMirel %s" % r.get("id"))
        for r in chara:
            card = r.get("card_sprite_file", "")
            need(card, "CharaMirel %s card" % r.get("id"))
            need(card.replace("card_", "head_", 1), "CharaMirel %s head" % r.get("id"))
            need(r.get("icon_image"), "CharaMirel %s icon" % r.get("id"))
            if r.get("chara_sprite_file") != "MIREL":
                for k in range(1, r.get("anim_frames", 0) + 1):
                    need("%s%02d.png" % (r.get("chara_sprite_file"), k), "CharaMirel %s frame" % r.get("id"))
        for table, col, farm in (("StageMirel", "icon_image", False), ("Satchel", "satchel_file", True),
                                 ("Chara", "face_image", True), ("TutorialMirel", "background1_filename", False),
                                 ("BakeStory", "background1_filename", False)):
            for r in self.tables.get(table, []):
                need(r.get(col), "%s %s" % (table, r.get("id")), farm)
        return names

    def check_sounds(self):
        snd = self.load("sounds", "manifest.json")
        if not isinstance(snd, dict):
            return
        names = set()
        for e in snd.get("effects", []) + snd.get("music", []):
            self.check(e.get("name") not in names, "sounds: \"%s\" listed twice" % e.get("name"))
            names.add(e.get("name"))
        for e in snd.get("effects", []):
            self.check(e.get("wave") in ("sine", "square", "triangle", "noise") and 0 < e.get("seconds", 0) <= 2,
                       "sounds: \"%s\" needs a wave and a length up to 2 s" % e.get("name"))
        for e in snd.get("music", []):
            self.check(bool(re.fullmatch(r"([A-G]#?\d )*[A-G]#?\d", e.get("notes", ""))) and e.get("tempo", 0) > 0,
                       "sounds: \"%s\" needs notes and a tempo" % e.get("name"))
        for n in SOUNDS:
            self.check(n in names, "sounds: \"%s\" missing" % n)
        for table in ("TutorialMirel", "BakeStory"):
            for r in self.tables.get(table, []):
                b = r.get("bgm_filename")
                self.check(not b or b in names, "sounds: %s %s names music \"%s\" that is missing" % (table, r.get("id"), b))

    def check_map(self):
        m = self.load("map", "square.json")
        if not isinstance(m, dict):
            return
        self.check(m.get("orientation") == "isometric", "map: must be isometric")
        self.check((m.get("width"), m.get("height"), m.get("tilewidth"), m.get("tileheight")) == (80, 80, 80, 40),
                   "map: must be 80 x 80 tiles of 80 x 40 points")
        self.check(sorted(l.get("name") for l in m.get("layers", [])) == ["base", "hatake", "land"],
                   "map: layers must be exactly base, hatake, land")
        sets = {t.get("name"): t for t in m.get("tilesets", [])}
        self.check(sets.get("hatake", {}).get("firstgid") == 1 and sets.get("hatake", {}).get("tilecount", 0) >= 26,
                   "map: the hatake tile set must start at GID 1 with at least 26 tiles")
        blocks, markets = m.get("blocks", []), m.get("markets", [])
        self.check(len(blocks) == 32 and len(markets) == 8, "map: needs 32 blocks and 8 markets")
        for x, y in blocks:
            self.check(56 <= x + y <= 104 and abs(x - y) <= 24 and (x - 16) % 6 == 0 and (y - 16) % 6 == 0,
                       "map: block (%d, %d) is off the grid" % (x, y))

    def check_particles(self, images):
        p = self.load("particles", "wind.json")
        if not isinstance(p, dict):
            return
        names = [e.get("name") for e in p.get("effects", [])]
        self.check(names == ["wind1", "wind2", "wind3"], "particles: needs wind1, wind2 and wind3")
        for e in p.get("effects", []):
            self.check(e.get("textureFileName") in images, "particles: %s texture missing from the art" % e.get("name"))
            self.check(e.get("maxParticles", 0) > 0 and e.get("particleLifespan", 0) > 0,
                       "particles: %s needs particles and a lifespan" % e.get("name"))

    def check_coverage(self):
        """Every feature has rows to play it with."""
        market = self.ids("MarketSdMirel")
        items = [r for i, r in market.items() if not 500 <= i <= 599]
        for code in (0, 1, 2, 3, 4, 6, 7, 8, 10, 12, 13, 30, 33, 99):
            self.check(any(r.get("effect_code") == code for r in items), "MarketSdMirel: no item with effect_code %d" % code)
        for kind in (1, 2, 4, 5, 7, 12, 13, 14, 15):
            self.check(any(r.get("sd_type") == kind and r.get("sell_flag") == 1 for r in items),
                       "MarketSdMirel: no item of sd_type %d on sale" % kind)
        for tab in range(6):
            self.check(any(r.get("group_code") == tab and r.get("sell_flag") == 1 for r in items),
                       "MarketSdMirel: market tab %d is empty" % tab)
        for size in (11, 22):
            self.check(any(r.get("size") == size and r.get("sd_type") != 1 for r in items), "MarketSdMirel: no decoration of size %d" % size)
        self.check(any(r.get("mark_id") for r in items), "MarketSdMirel: no item also listed on tab 0 (mark_id)")
        self.check(any(r.get("purchase_limit", 0) >= 1 and r.get("sd_type") != 1 for r in items), "MarketSdMirel: no decoration with a purchase_limit")
        self.check(any(r.get("unlock_jewel", 0) > 0 and r.get("sd_type") != 1 and r.get("required_lv", 0) < 999 for r in items),
                   "MarketSdMirel: no locked decoration to unlock for jewels")
        self.check(any(r.get("rare") == 2 for r in items), "MarketSdMirel: no super rare prize")
        types = {q.get("quest_type") for q in self.tables.get("QuestMirel", []) if q.get("sell_flag") == 1}
        for t in [1, 2, 3, 4, 5, 7, 8, 9, 10, 12, 13, 14] + list(range(16, 30)):
            self.check(t in types, "QuestMirel: no enabled quest of quest_type %d" % t)
        self.check(any(s.get("sale_type") == k for s in self.tables.get("Sales", []) for k in (1,)) and
                   any(s.get("sale_type") == 2 for s in self.tables.get("Sales", [])),
                   "Sales: needs a jewel-pack sale (type 1) and a market sale (type 2)")
        self.check({s.get("sale_type") for s in self.tables.get("BeanSales", [])} >= {1, 2}, "BeanSales: needs both sale types")
        spare = {h.get("spare1") for h in self.tables.get("HeartsMirel", [])}
        self.check(spare >= {1, 2, 3}, "HeartsMirel: needs jewel, coin and crop rows")

    def check_featured(self):
        f = self.load("featured", "featured.json")
        if not isinstance(f, dict):
            return
        market, chara = self.ids("MarketSdMirel"), self.ids("CharaMirel")
        taken = {}
        for t in f.get("tiles", []):
            x, y, size, gid, item = t.get("x"), t.get("y"), t.get("size"), t.get("gid"), t.get("id", 0)
            where = "featured: tile (%s, %s)" % (x, y)
            self.check(size in (11, 22) and isinstance(x, int) and isinstance(y, int) and 1 <= x < 80 and 1 <= y < 80,
                       where + " needs a size of 11 or 22 and a place on the map")
            if gid == 22:
                self.check(item in chara, where + ": character %s does not exist" % item)
            elif gid in (4, 9, 23, 24, 25, 26):
                pass
            else:
                self.check(item in market, where + ": item %s does not exist" % item)
            if isinstance(x, int) and isinstance(y, int):
                cells = [(x, y)] + ([(x - 1, y), (x, y - 1), (x - 1, y - 1)] if size == 22 else [])
                for c in cells:
                    self.check(c not in taken, where + " overlaps the tile at %s" % (taken.get(c),))
                    taken[c] = (x, y)
        for d in f.get("animationdeco", []):
            self.check(str(d).isdigit() and market.get(int(d), {}).get("sd_type") == 5,
                       "featured: animationdeco %s is not a flying decoration" % d)

    def run(self):
        self.load_tables()
        self.check_columns()
        self.check_ids()
        self.check_references()
        self.check_special_ids()
        self.check_strings()
        images = self.check_art()
        self.check_sounds()
        self.check_map()
        self.check_particles(images)
        self.check_featured()
        self.check_coverage()
        return self.problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
    checker = Checker(os.path.normpath(root))
    problems = checker.run()
    for p in problems:
        print(p)
    print("%d passed, %d failed" % (checker.passed, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
