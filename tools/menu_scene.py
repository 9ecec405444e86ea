#!/usr/bin/env python3
"""Writes the menu scene (assets/scenes/menu.json) and its showroom materials.

The scene is mostly UI: the home screen with the car on its stand, the level pager (three pages of twenty
buttons), the paint shop (ten colour buttons), the coin shop, the daily calendar, the popup, the quit question
and the loading cover. The lists of buttons are built here so the layout stays in one readable place. Run from
the repository root:
    tools/menu_scene.py
or write the files under another assets folder (the tests compare that with the committed files):
    tools/menu_scene.py --out /tmp/assets
"""
import argparse
import json
import os

OUT = "assets"

# ---- colours ----
WHITE = [1, 1, 1, 1]
GOLD = [1, 0.78, 0.1, 1]
CARD = [0.09, 0.11, 0.16, 0.94]
DIM = [0.02, 0.03, 0.05, 0.82]
BLUE = [0.18, 0.45, 0.86, 1]
GREEN = [0.16, 0.66, 0.3, 1]
ORANGE = [0.95, 0.5, 0.1, 1]
PURPLE = [0.5, 0.3, 0.8, 1]
GREY = [0.25, 0.28, 0.34, 1]
RED = [0.8, 0.2, 0.2, 1]
DARK_BUTTON = [0.12, 0.15, 0.22, 0.9]

# The paint shop's swatches: car 0's palette (the car every player owns), by colour index.
PALETTE = [
    [240, 240, 240], [28, 28, 32], [200, 24, 28], [127, 255, 212], [24, 72, 200],
    [255, 128, 0], [0, 200, 230], [16, 28, 96], [250, 208, 0], [36, 160, 64],
]

# ---- the level pager ----
# Each page object is one column of four levels, and the window shows nine of them (36 levels). The strip's
# far edge sits at extra area + content width - window width along it, the same on every page; the content
# is PAGES x PAGE_W - PAGE_W / 2 wide. Half a page less than nothing as extra area puts the window's right edge
# at the far end on the last page that holds levels (557-560, no empty column), whatever the window's width.
# Until the last pages the strip hands on a page only once it has moved a whole page, so the far edge must be
# at least a page in: two page objects more than the window shows put it exactly one page in. A page narrower
# than 242.5 puts the opening view near the end (242.5 along) past that edge, so it springs back to it and
# 525-560 show; wider pages of 20 levels would show the last page only in part there.
COLUMNS, ROWS = 1, 4
PER_PAGE = COLUMNS * ROWS
VIEW_COLUMNS = 9
PAGES = VIEW_COLUMNS + 2
CELL = (190, 160)  # one level's cell, width and height
PAGE_W, PAGE_H = COLUMNS * CELL[0], ROWS * CELL[1]
VIEW_W = VIEW_COLUMNS * PAGE_W
EXTRA_AREA = -PAGE_W / 2
LEVEL_BUTTON = (176, 140)
# Inside a level button: the number, the lock mark in the corner beside it and the next level's tag under
# it; none covers another.
NUMBER_BOX = ((0, 4), (112, 72))
LOCK_MARK = ((72, 44), 28)
NEXT_TAG = ((0, -49), (108, 30))
# The window is drawn at this size where it fits and shrinks to fit the safe area otherwise (at 4:3 with a
# notch to 0.72, buttons still 100 units high); the title, the hint and the back button take the top band.
PAGER_TOP_BAND = 200
PAGER_SIDE_MARGIN = 20

# ---- screen edges and adverts ----
# The canvas is 1080 units tall at every shape and 1440 (4:3) to 2560 (2560x1080) wide; a notch or rounded
# corners may take up to 8 % of the height off either side. So every control is placed from the edges of the
# safe area ("Safe"), and those a banner could cover from the edges of what the banner leaves ("Clear"): they
# rise above the bottom-centre banner (800x125 units) while it shows and sit low when it does not. Everything
# fits the narrowest case, 1268 units of width and 887 of height above the banner.
EDGE = 24  # from an area's edge to the controls along it
GAP = 16  # between neighbouring controls
# The MREC (750x625 units) over the quit question sits at the centre of the safe area.
MREC_W, MREC_H = 750, 625
# The coin counter, in the top-right corner over every full-screen panel; titles keep clear of it.
COUNTER_W, COUNTER_H = 280, 90
TITLE_BOX = (620, 100)


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), anchor_max=None, pivot=None, area=None, shrink=False):
    """`area` "Safe" or "Clear" spans the anchors over the screen's safe area (less the banner's band for
    "Clear"); `shrink` scales the object down to fit its parent's rectangle or area."""
    fields = {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
              "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        fields["pivot"] = list(pivot)
    if area:
        fields["area"] = area
    if shrink:
        fields["shrinkToFit"] = True
    return {"type": "RectTransform", "fields": fields}


def stretch(margin=0):
    return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                "sizeDelta": [-2 * margin, -2 * margin]}}


def image(color, sprite=None, raycast=True, id=None):
    fields = {"color": color}
    if sprite:
        fields["sprite"] = sprite
    if not raycast:
        fields["raycastTarget"] = False
    c = {"type": "Image", "fields": fields}
    if id:
        c["id"] = id
    return c


def text(value, size, color=WHITE, bold=True, align="MiddleCenter", id=None):
    fields = {"text": value, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}
    if bold:
        fields["fontStyle"] = "Bold"
    c = {"type": "Text", "fields": fields}
    if id:
        c["id"] = id
    return c


def obj(name, components=(), children=(), id=None, active=True, **extra):
    o = {"name": name}
    if id:
        o["id"] = id
    if not active:
        o["active"] = False
    o.update(extra)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def label(name, value, size, anchor=(0.5, 0.5), pos=(0, 0), box=(400, 100), color=WHITE, bold=True,
          align="MiddleCenter", id=None, text_id=None, active=True, area=None):
    return obj(name, [rect(anchor, pos, box, area=area), text(value, size, color, bold, align, text_id)], id=id,
               active=active)


def icon(name, sprite, size, pos=(0, 0), color=WHITE, id=None, image_id=None, anchor=(0.5, 0.5)):
    return obj(name, [rect(anchor, pos, (size, size)), image(color, sprite, False, image_id)], id=id)


def dispatch(button_id):
    """A button's click: the menu's dispatch with the button's own object."""
    return {"type": "Button", "fields": {"onClick": [
        {"target": {"ref": "mainMenu"}, "method": "MenuDesign", "argument": {"ref": button_id}}]}}


def calls(target, method, argument=None, id=None):
    call = {"target": {"ref": target}, "method": method}
    if argument is not None:
        call["argument"] = argument
    c = {"type": "Button", "fields": {"onClick": [call]}}
    if id:
        c["id"] = id
    return c


def menu_button(name, anchor, pos, size, color, sprite, caption, caption_size=34, id=None, extra=(),
                caption_id=None, icon_id=None, icon_image_id=None, caption_obj_id=None, active=True, area=None):
    """A rounded button calling MenuDesign with its own object: an icon on the left (or on top for tall
    buttons) and a caption."""
    bid = id or name + "Button"
    w, h = size
    children = []
    if w >= h * 1.6:  # wide: icon left, caption in the rest
        isz = int(h * 0.5)
        children.append(icon("icon", sprite, isz, (-w / 2 + h * 0.45, 0), id=icon_id, image_id=icon_image_id))
        left = h * 0.7 + 8
        children.append(obj("caption", [rect((0.5, 0.5), ((left - 12) / 2, 0), (w - left - 12, h - 16)),
                                        text(caption, caption_size, id=caption_id)], id=caption_obj_id))
    else:  # square: icon on top, caption below
        isz = int(min(w, h) * 0.46)
        children.append(icon("icon", sprite, isz, (0, h * 0.14), id=icon_id, image_id=icon_image_id))
        children.append(obj("caption", [rect((0.5, 0.5), (0, -h * 0.3), (w - 12, h * 0.3)),
                                        text(caption, caption_size, id=caption_id)], id=caption_obj_id))
    return obj(name, [rect(anchor, pos, size, area=area), image(color, "button"), dispatch(bid)] + list(extra),
               children, id=bid, active=active)


def back_button(id, anchor=(0, 1), pos=(110, -90), sprite="arrow_left", color=DARK_BUTTON, size=120, area=None):
    return obj("back", [rect(anchor, pos, (size, size), area=area), image(color, "button"), dispatch(id)],
               [icon("icon", sprite, int(size * 0.55))], id=id)


def corner_back(id):
    """The back button of a full-screen panel: the safe area's top-left corner."""
    return back_button(id, pos=(EDGE + 60, -EDGE - 60), area="Safe")


def title(value, pos=(0, -90), size=72, anchor=(0.5, 1), box=(1100, 120), area=None):
    return label("title", value, size, anchor, pos, box, GOLD, area=area)


def panel_title(value):
    """A full-screen panel's title: top centre, clear of the back button and the coin counter."""
    return title(value, (0, -EDGE - TITLE_BOX[1] / 2), 64, box=TITLE_BOX, area="Safe")


def backdrop(color=DIM):
    """A full-screen shade that also keeps pointers from the panels and the showroom behind it."""
    return obj("backdrop", [stretch(), image(color)])


def card(name, size, pos=(0, 0), children=(), color=CARD, area=None):
    return obj(name, [rect((0.5, 0.5), pos, size, area=area), image(color, "panel", False)], children)


# ---------------------------------------------------------------- the home screen

# The showroom: two columns of three buttons at the sides, the car arrows inside them, garage and play in the
# bottom corners with the lock panel between them. The columns and arrows are centred on the height the
# banner leaves, so they stay between the title row and the bottom row at every shape.
SIDE_W, SIDE_H = 220, 150
SIDE_X = EDGE + SIDE_W / 2
SIDE_ROWS = (SIDE_H + GAP, 0, -SIDE_H - GAP)
# The arrows sit a quarter of the way in from either side, which at the narrowest (1268 units) is just
# clear of the columns, and on wider screens nearer the car.
ARROW = 116
ARROW_ANCHOR = 0.25
ARROW_X = EDGE + SIDE_W + GAP + ARROW / 2 - ARROW_ANCHOR * 1268 + 2
CORNER_W, CORNER_H = 280, 120
CORNER_X, CORNER_Y = EDGE + CORNER_W / 2, EDGE + CORNER_H / 2
# The lock panel fills the bottom row between garage and play at 4:3 with the safe area (1268 units).
LOCK_W, LOCK_H = 1268 - 2 * (EDGE + CORNER_W + GAP), 184


def lock_panel():
    button_w, button_h = (LOCK_W - 3 * GAP) / 2, 104
    x = (button_w + GAP) / 2
    y = GAP + button_h / 2
    return obj("Locked", [rect((0.5, 0), (0, EDGE + LOCK_H / 2), (LOCK_W, LOCK_H), area="Clear"),
                          image(CARD, "panel", False)], [
        icon("lockIcon", "lock", 44, (-LOCK_W / 2 + 40, -36), GOLD, anchor=(0.5, 1)),
        label("caption", "LOCKED CAR", 34, (0.5, 1), (0, -36), (LOCK_W - 180, 48), GOLD),
        obj("buyCoins", [rect((0.5, 0), (-x, y), (button_w, button_h)), image(ORANGE, "button"),
                         calls("mainMenu", "BuyCarWithCoins")], [
            icon("icon", "coin", 48, (-button_w / 2 + 38, 0), GOLD),
            label("price", "BUY : 500", 32, pos=(26, 0), box=(button_w - 84, 84), text_id="carPrice")]),
        obj("buyAd", [rect((0.5, 0), (x, y), (button_w, button_h)), image(PURPLE, "button", id="carAdImage"),
                      calls("mainMenu", "BuyWithRewarded", "CarBuy", id="carAdButton"),
                      {"type": "FreeAdSetting", "fields": {
                          "currentType": "CarBuy", "button": {"ref": "carAdButton"},
                          "text": {"ref": "carAdverts"}, "image": {"ref": "carAdImage"},
                          "adText": {"ref": "carAdMark"}}}], [
            icon("icon", "video", 48, (-button_w / 2 + 38, 0)),
            label("adverts", "WATCH : 2", 32, pos=(26, 0), box=(button_w - 84, 84), text_id="carAdverts"),
            label("adMark", "AD", 20, (1, 1), (-26, -16), (44, 26), GOLD, text_id="carAdMark")])],
        id="lockPanel", active=False)


def home():
    left = (0, 0.5)
    right = (1, 0.5)
    side = (SIDE_W, SIDE_H)
    rows = SIDE_ROWS
    return obj("Menu", [stretch()], [
        label("gameTitle", "BARRICADE", 72, (0, 1), (EDGE + 260, -EDGE - 50), (520, 100), GOLD, align="MiddleLeft",
              area="Safe"),
        # Shop and calendar on the left, settings and links on the right.
        menu_button("shop", left, (SIDE_X, rows[0]), side, BLUE, "shop_cart", "SHOP", 24, area="Clear"),
        menu_button("dailyReward", left, (SIDE_X, rows[1]), side, ORANGE, "gift", "DAILY REWARD", 24,
                    area="Clear"),
        menu_button("privacyPolicy", left, (SIDE_X, rows[2]), side, DARK_BUTTON, "privacy_shield", "PRIVACY", 24,
                    area="Clear"),
        menu_button("sound", right, (-SIDE_X, rows[0]), side, DARK_BUTTON, "sound_on", "SOUND ON", 24,
                    caption_id="soundText", icon_image_id="soundImage", area="Clear"),
        menu_button("rateUs", right, (-SIDE_X, rows[1]), side, DARK_BUTTON, "star", "RATE US", 24, area="Clear"),
        menu_button("moreGames", right, (-SIDE_X, rows[2]), side, DARK_BUTTON, "games_grid", "MORE GAMES", 24,
                    area="Clear"),
        # The car on show, stepped through with the arrows either side of it.
        obj("previousCar", [rect((ARROW_ANCHOR, 0.5), (ARROW_X, 0), (ARROW, ARROW), area="Clear"),
                            image(DARK_BUTTON, "circle"), dispatch("previousCarButton")],
            [icon("icon", "arrow_left", 64)], id="previousCarButton"),
        obj("nextCar", [rect((1 - ARROW_ANCHOR, 0.5), (-ARROW_X, 0), (ARROW, ARROW), area="Clear"),
                        image(DARK_BUTTON, "circle"), dispatch("nextCarButton")],
            [icon("icon", "arrow_right", 64)], id="nextCarButton"),
        lock_panel(),
        menu_button("upgrade", (0, 0), (CORNER_X, CORNER_Y), (CORNER_W, CORNER_H), BLUE, "paint", "GARAGE", 36,
                    id="upgradeButton", area="Clear"),
        menu_button("play", (1, 0), (-CORNER_X, CORNER_Y), (CORNER_W, CORNER_H), GREEN, "play", "PLAY", 48,
                    id="playButton", icon_id="playIcon", caption_obj_id="playText", area="Clear"),
    ], id="home")


# ---------------------------------------------------------------- the level pager


def level_button(page, j):
    number = page * PER_PAGE + j + 1
    n = str(number)
    w, h = LEVEL_BUTTON
    (tag_pos, tag_size) = NEXT_TAG
    # The next level to play: a green tile in a gold ring with a PLAY tag under its number.
    next_mark = obj("next", [rect((0.5, 0.5), (0, 0), (w, h))], [
        obj("ring", [rect((0.5, 0.5), (0, 0), (w + 12, h + 12)), image(GOLD, "button", False)]),
        obj("fill", [rect((0.5, 0.5), (0, 0), (w, h)), image(GREEN, "button", False)]),
        obj("tag", [rect((0.5, 0.5), tag_pos, tag_size), image(GOLD, "button", False)], [
            label("caption", "PLAY", 24, box=(tag_size[0] - 8, tag_size[1]), color=[0.1, 0.1, 0.12, 1])])],
        id="levelNext" + n, active=False)
    lock_pos, lock_size = LOCK_MARK
    return obj("level" + n, [
        rect((0.5, 0.5), grid_position(j), LEVEL_BUTTON),
        image(ORANGE, "level_unlock", id="levelImage" + n),
        calls("levelManager" + n, "startGame"),
        {"type": "ButtonManager", "id": "levelManager" + n, "fields": {
            "_mainMenu": {"ref": "mainMenu"}, "_buttonImage": {"ref": "levelImage" + n},
            "_stageNumber": {"ref": "levelNumber" + n}, "_spriteLock": "panel",
            "_spriteUnLock": "level_unlock", "_number": number,
            "_lockMark": {"ref": "levelLock" + n}, "_nextMark": {"ref": "levelNext" + n}}}],
        [next_mark,
         obj("number", [rect((0.5, 0.5), NUMBER_BOX[0], NUMBER_BOX[1]),
                        text("%02d" % number, 60, id="levelNumber" + n)]),
         obj("lock", [rect((0.5, 0.5), lock_pos, (lock_size, lock_size)),
                      image([1, 1, 1, 0.85], "lock", False)], id="levelLock" + n, active=False)])


def grid_position(j):
    col, row = j % COLUMNS, j // COLUMNS
    return [(col - (COLUMNS - 1) / 2) * CELL[0], ((ROWS - 1) / 2 - row) * CELL[1]]


def level_selection():
    pages = []
    for p in range(PAGES):
        pages.append(obj("page" + str(p), [
            rect((0, 0.5), (PAGE_W * p, 0), (PAGE_W, PAGE_H), pivot=(0, 0.5)),
            {"type": "ButtonIndexManager", "id": "page" + str(p), "fields": {
                "_index": p,
                "_buttons": [{"ref": "levelManager%d" % (p * PER_PAGE + j + 1)} for j in range(PER_PAGE)],
                "_buttonPositions": [grid_position(j) for j in range(PER_PAGE)]}}],
            [level_button(p, j) for j in range(PER_PAGE)]))
    content = obj("content", [
        rect((0, 0.5), (0, 0), (PAGE_W * PAGES - PAGE_W / 2, PAGE_H), pivot=(0, 0.5)),
        image([1, 1, 1, 0]),  # catches drags that start between the buttons
        {"type": "ScrollController", "id": "levelStrip", "fields": {
            # The pages run left to right: dragging to the left moves on to higher levels.
            "_totalStep": 560, "_isReverse": True, "_isSpring": True, "_springValue": 50,
            "_extraArea": EXTRA_AREA, "_viewPort": {"ref": "levelViewport"},
            "_indexManager": [{"ref": "page" + str(p)} for p in range(PAGES)]}}], pages)
    view_rect = rect((0.5, 0.5), (0, 0), (VIEW_W, PAGE_H))
    view_rect["id"] = "levelViewport"
    view_rect["fields"]["shrinkToFit"] = True
    # The window: the strip's pages outside it are neither drawn nor pressable.
    viewport = obj("viewport", [view_rect, {"type": "RectMask2D"},
                                {"type": "PagerHint", "fields": {
                                    "_scroll": {"ref": "levelStrip"}, "_hint": {"ref": "levelHint"},
                                    "_hintText": {"ref": "levelHintText"},
                                    "_aheadText": "SWIPE LEFT FOR MORE LEVELS",
                                    "_bothText": "SWIPE FOR MORE LEVELS"}}], [content])
    body = {"type": "RectTransform", "fields": {
        "anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0, -PAGER_TOP_BAND / 2],
        "sizeDelta": [-2 * PAGER_SIDE_MARGIN, -PAGER_TOP_BAND]}}
    clear = {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
                                                 "area": "Clear"}}
    return obj("Level_Selection", [stretch()], [
        backdrop([0.04, 0.06, 0.1, 0.93]),
        # Everything else keeps to the safe area and above the banner.
        obj("clear", [clear], [
            title("SELECT LEVEL", box=(640, 120)),
            back_button("levelsBack"),
            obj("body", [body], [viewport]),
            label("hint", "SWIPE LEFT FOR MORE LEVELS", 28, (0.5, 1), (0, -172), (640, 40), [1, 1, 1, 0.6], False,
                  id="levelHint", text_id="levelHintText"),
        ]),
    ], id="levels", active=False)


# ---------------------------------------------------------------- the paint shop


# The palette: ten colour buttons in a row along the bottom of what the banner leaves, narrow enough for 4:3
# with the safe area; each price label under its button.
SWATCH, SWATCH_STEP = 104, 118
PRICE_H = 36
PALETTE_W, PALETTE_H = 10 * SWATCH_STEP + 40, 12 + PRICE_H + 8 + SWATCH + GAP
SWATCH_Y = EDGE + 12 + PRICE_H + 8 + SWATCH / 2
BUY_W, BUY_H = 330, 110


def colour_button(i):
    n = str(i)
    r, g, b = PALETTE[i]
    x = (i - 4.5) * SWATCH_STEP
    return obj("color" + n, [rect((0.5, 0), (x, SWATCH_Y), (SWATCH, SWATCH), area="Clear"),
                             image(DARK_BUTTON, "button"), calls("paintShop", "SelectColor", i)], [
        obj("swatch", [rect((0.5, 0.5), (0, 0), (80, 80)),
                       image([round(r / 255, 3), round(g / 255, 3), round(b / 255, 3), 1], "circle", False)]),
        icon("lock", "lock", 44, (32, -32), GOLD, id="colorLock" + n),
        label("price", "0", 20, (0.5, 0.5), (0, -SWATCH / 2 - 8 - PRICE_H / 2), (SWATCH_STEP - 6, PRICE_H),
              bold=False, text_id="colorPrice" + n)])


def upgrade():
    # Coins below, the advert above it: on the right, just above the palette.
    buy = obj("buyColor", [rect((1, 0), (-EDGE - BUY_W / 2, EDGE + PALETTE_H + GAP + BUY_H / 2), (BUY_W, BUY_H),
                                area="Clear"), image(ORANGE, "button"), calls("paintShop", "OnBuyClick")], [
        icon("icon", "coin", 52, (-BUY_W / 2 + 40, 0), GOLD),
        label("caption", "BUY COLOUR", 32, pos=(35, 0), box=(BUY_W - 90, 90)),
        obj("colorAd", [rect((0.5, 0.5), (0, BUY_H + GAP), (BUY_W, BUY_H)),
                        image(PURPLE, "button", id="colorAdImage"),
                        calls("mainMenu", "BuyWithRewarded", "ColorBuy", id="colorAdButton"),
                        {"type": "FreeAdSetting", "fields": {
                            "currentType": "ColorBuy", "button": {"ref": "colorAdButton"},
                            "text": {"ref": "colorAdCaption"}, "image": {"ref": "colorAdImage"},
                            "adText": {"ref": "colorAdMark"}}}], [
            icon("icon", "video", 52, (-BUY_W / 2 + 40, 0)),
            label("caption", "WATCH AD", 32, pos=(35, 0), box=(BUY_W - 90, 90), text_id="colorAdCaption"),
            label("adMark", "AD", 20, (1, 1), (-26, -16), (44, 26), GOLD, text_id="colorAdMark")])],
        id="buyColor", active=False)
    return obj("Upgrade", [stretch()], [
        panel_title("PAINT SHOP"),
        corner_back("garageBack"),
        obj("palette", [rect((0.5, 0), (0, EDGE + PALETTE_H / 2), (PALETTE_W, PALETTE_H), area="Clear"),
                        image(CARD, "panel", False)]),
        hint("PICK A COLOUR FOR YOUR CAR", 28),
    ] + [colour_button(i) for i in range(10)] + [buy], id="garage", active=False)


def hint(value, size):
    """A line under a full-screen panel's title."""
    return label("hint", value, size, (0.5, 1), (0, -EDGE - TITLE_BOX[1] - 8 - 22), (860, 44), [1, 1, 1, 0.75],
                 False, area="Safe")


# ---------------------------------------------------------------- coin shop, calendar, popups


def shop():
    free = obj("freeCoins", [rect((0.5, 0.5), (0, -120), (680, 150)),
                             image(GREEN, "button", id="freeCoinsImage"),
                             calls("mainMenu", "BuyWithRewarded", "EarnCoinShop", id="freeCoinsButton"),
                             {"type": "FreeAdSetting", "fields": {
                                 "currentType": "EarnCoinShop", "button": {"ref": "freeCoinsButton"},
                                 "text": {"ref": "freeCoinsCaption"}, "image": {"ref": "freeCoinsImage"},
                                 "adText": {"ref": "freeCoinsAdMark"}}}], [
        icon("icon", "video", 70, (-265, 0)),
        # Room for "AD NOT LOADED CHECK INTERNET CONNECTION" on two lines, clear of the AD mark.
        label("caption", "FREE", 44, pos=(20, 0), box=(470, 130), text_id="freeCoinsCaption"),
        label("adMark", "AD", 24, (1, 1), (-34, -20), (56, 32), GOLD, text_id="freeCoinsAdMark")])
    return obj("Shop", [stretch()], [
        backdrop(),
        card("window", (1000, 660), area="Clear", children=[
            label("title", "SHOP", 72, (0.5, 1), (0, -70), (600, 110), GOLD),
            back_button("shopBack", (1, 1), (-76, -76), "close", RED, 110),
            icon("coins", "coin", 130, (0, 140), GOLD),
            label("amount", "+100 COINS", 56, pos=(0, 20), box=(700, 80)),
            free,
            label("note", "ONE FREE VIDEO A DAY", 28, (0.5, 0), (0, 50), (800, 50), [1, 1, 1, 0.6], False)]),
    ], id="shopPanel", active=False)


# The five day cards in a row across what the banner leaves, between the hint and the claim buttons; narrower
# screens shrink the row (4:3 with the safe area: to 0.76, the cards still 228 units wide).
DAY_W, DAY_H, DAY_STEP = 300, 400, 330
CLAIM_W, CLAIM_H = 420, 124


def day_card(d):
    x = (d - 3) * DAY_STEP
    children = [label("day", "DAY %d" % d, 40, (0.5, 1), (0, -44), (280, 64), WHITE if d == 5 else GOLD)]
    if d < 5:
        children += [icon("coin", "coin", 130, (0, 10), GOLD),
                     label("reward", str(100 * d), 48, (0.5, 0), (0, 60), (280, 70))]
    else:
        children += [
            obj("ImgDay5Car", [rect((0.5, 0.5), (0, 30), (220, 150)), image(WHITE, "car", False)], [
                # Two lines: "COME BACK" over "IN 5 DAYS".
                obj("label", [rect((0.5, 0), (0, -90), (230, 84)), text("COME BACK IN 5 DAYS", 30)])],
                id="day5Car"),
            obj("ImgDay5Coins", [rect((0.5, 0.5), (0, 10), (130, 130)), image(GOLD, "coin", False)], [
                obj("label", [rect((0.5, 0), (0, -100), (280, 70)), text("500", 48)])], id="day5Coins",
                active=False)]
    return obj("day%d" % d, [rect((0.5, 0.5), (x, 0), (DAY_W, DAY_H)),
                             image([0.85, 0.36, 0.1, 1] if d == 5 else BLUE, "panel"), {"type": "Button"}],
               children)


def daily_reward():
    claims = obj("claimButtons", [rect((0.5, 0), (0, EDGE + CLAIM_H / 2), (2 * CLAIM_W + 40, CLAIM_H),
                                       area="Clear"), {"type": "Button"}], [
        obj("claim", [rect((0.5, 0.5), (-CLAIM_W / 2 - 20, 0), (CLAIM_W, CLAIM_H)), image(GREEN, "button"),
                      calls("dailyManager", "OnBtnGetYourDailyRewardClick", False)], [
            icon("icon", "check", 60, (-150, 0)),
            label("caption", "CLAIM", 48, pos=(36, 0), box=(300, 100))]),
        obj("claimDouble", [rect((0.5, 0.5), (CLAIM_W / 2 + 20, 0), (CLAIM_W, CLAIM_H)),
                            image(PURPLE, "button", id="doubleImage"),
                            calls("mainMenu", "BuyWithRewarded", "DailyRewardClaimDouble", id="doubleButton"),
                            {"type": "FreeAdSetting", "fields": {
                                "currentType": "DailyRewardClaimDouble", "button": {"ref": "doubleButton"},
                                "text": {"ref": "doubleCaption"}, "image": {"ref": "doubleImage"},
                                "adText": {"ref": "doubleAdMark"}}}], [
            icon("icon", "video", 60, (-150, 0)),
            label("caption", "CLAIM X2", 48, pos=(36, 0), box=(300, 100), text_id="doubleCaption"),
            label("adMark", "AD", 22, (1, 1), (-30, -18), (50, 30), GOLD, text_id="doubleAdMark")],
            id="claimDouble")], id="claimButtons")
    # The row's centre: midway between the claim buttons' top and the hint's bottom, taken from the centre of
    # what the banner leaves (the same offset with and without the banner and the safe area).
    top_band = EDGE + TITLE_BOX[1] + 8 + 44 + GAP
    bottom_band = EDGE + CLAIM_H + GAP
    return obj("Daily_Reward", [stretch(), image([0.04, 0.06, 0.1, 0.93])], [
        # The calendar reads its day buttons from its first child.
        obj("days", [rect((0.5, 0.5), (0, (bottom_band - top_band) / 2), (5 * DAY_STEP + 20, DAY_H + 20),
                          area="Clear", shrink=True)], [day_card(d) for d in range(1, 6)]),
        panel_title("DAILY REWARD"),
        hint("COME BACK EVERY DAY FOR A BIGGER REWARD", 28),
        claims,
        corner_back("dailyBack"),
    ], id="daily", active=False)


def question(name, id, heading, body_id=None, body="", yes="YES", no="NO", title_id=None):
    return obj(name, [stretch()], [
        backdrop(),
        card("window", (1100, 600), area="Clear", children=[
            obj("title", [rect((0.5, 1), (0, -90), (1000, 110)), text(heading, 64, GOLD)], id=title_id),
            obj("description", [rect((0.5, 0.5), (0, 30), (960, 200)), text(body, 40, bold=False)],
                id=body_id),
            obj("yes", [rect((0.5, 0), (-220, 110), (360, 120)), image(GREEN, "button"), dispatch(id + "Yes")],
                [label("caption", yes, 48, box=(320, 100))], id=id + "Yes"),
            obj("back", [rect((0.5, 0), (220, 110), (360, 120)), image(RED, "button"), dispatch(id + "No")],
                [label("caption", no, 48, box=(320, 100))], id=id + "No")]),
    ], id=id, active=False)


def quit_question():
    """The quit question, laid out round the MREC shown over the middle of the safe area while it is open: the
    title and the question above it, YES on its left and NO on its right. At 4:3 with the safe area that
    leaves 259 units either side of the MREC and 206 above it."""
    button_w, button_h = 200, 120
    side = MREC_W / 2 + 20 + button_w / 2
    above, below = 188, 40  # from the MREC's top to the window's, and from its bottom
    window_w, window_h = MREC_W + 2 * (20 + button_w + GAP), above + MREC_H + below
    mrec_y = (below - above) / 2  # the MREC's centre (the safe area's) from the window's
    return obj("Quit_Panel", [stretch()], [
        backdrop(),
        card("window", (window_w, window_h), (0, -mrec_y), area="Safe", children=[
            obj("title", [rect((0.5, 1), (0, -12 - 40), (window_w - 80, 80)), text("QUIT", 64, GOLD)]),
            obj("description", [rect((0.5, 1), (0, -above + 12 + 28), (window_w - 80, 56)),
                                text("DO YOU WANT TO QUIT?", 40, bold=False)]),
            obj("yes", [rect((0.5, 0.5), (-side, mrec_y), (button_w, button_h)), image(GREEN, "button"),
                        dispatch("quitYes")],
                [label("caption", "YES", 48, box=(button_w - 30, 100))], id="quitYes"),
            obj("back", [rect((0.5, 0.5), (side, mrec_y), (button_w, button_h)), image(RED, "button"),
                         dispatch("quitNo")],
                [label("caption", "NO", 48, box=(button_w - 30, 100))], id="quitNo")]),
    ], id="quit", active=False)


def loading():
    return obj("Loading", [stretch(), image([0.11, 0.13, 0.18, 1]),
                           {"type": "Loading_Controller", "fields": {
                               "splashScene": False, "LevelToLoad": "Level",
                               "percentageText": {"ref": "loadingPercentage"}}}], [
        label("title", "BARRICADE", 140, pos=(0, 160), box=(1100, 180), color=GOLD, area="Safe"),
        obj("LoadingBar", [rect((0.5, 0.5), (0, -120), (900, 14), area="Safe"),
                           image([1, 1, 1, 0.15], raycast=False),
                           {"type": "LoadingBar", "fields": {"fill": {"ref": "loadingFill"}}}], [
            obj("fill", [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 1],
                                                              "sizeDelta": [0, 0]}},
                         image(GOLD, raycast=False)], id="loadingFill")]),
        label("percentage", "LOADING...0%", 56, pos=(0, -200), box=(800, 100), bold=False,
              text_id="loadingPercentage", area="Safe"),
    ], id="loading", active=False)


def coin_counter():
    return obj("coinCounter", [rect((1, 1), (-EDGE - COUNTER_W / 2, -EDGE - COUNTER_H / 2), (COUNTER_W, COUNTER_H),
                                    area="Safe"), image(CARD, "panel", False)], [
        icon("icon", "coin", 56, (-COUNTER_W / 2 + 44, 0), GOLD),
        label("TxtCoinsMainMenu", "0", 44, pos=(34, 0), box=(COUNTER_W - 92, 76), text_id="coins")])


# ---------------------------------------------------------------- the showroom and the controllers


def material(name, doc):
    with open(os.path.join(OUT, "materials", name + ".json"), "w") as f:
        json.dump(doc, f)
        f.write("\n")


def mesh(name, mesh_name, mat, position, scale, **extra):
    return obj(name, [{"type": "MeshFilter", "fields": {"mesh": mesh_name}},
                      {"type": "MeshRenderer", "fields": {"materials": [mat]}}], position=position,
               scale=scale, **extra)


def showroom():
    stand_top = 0.3
    # The cars rest with their origin (the wheel mounts) about 0.45 m above the surface under them; the
    # stand's origin is put where a car placed 0.2 m above it is already at rest, so it does not bounce.
    lift = 0.245
    platform = mesh("Platform", "cylinder", "menu_stand", [0, -lift - 0.13, 0], [5.6, 0.13, 5.6])
    platform["components"].append({"type": "BoxCollider", "fields": {"size": [1, 2, 1], "friction": 1}})
    return [
        obj("Sun", [{"type": "Light", "fields": {"intensity": 1.05, "ambient": 0.9, "shadows": True}}],
            rotation=[50, -30, 0]),
        obj("Sky", [{"type": "Sky", "fields": {
            "zenith": [0.06, 0.09, 0.18, 1], "horizon": [0.33, 0.4, 0.52, 1], "ground": [0.16, 0.18, 0.22, 1],
            "sun": [1, 0.94, 0.8, 1], "fogStart": 14, "fogEnd": 60, "fogMax": 1}}]),
        mesh("Floor", "plane", "menu_floor", [0, 0, 0], [8, 1, 8]),
        # The car's parent sits on the stand's top face, unscaled, so the car keeps its own size.
        obj("Stand", position=[0, stand_top + lift, 0], id="stand", children=[
            platform,
            mesh("Rim", "cylinder", "menu_stand_rim", [0, -lift - 0.05, 0], [5.66, 0.03, 5.66])]),
        obj("CameraPivot", position=[0, 0.8, 0], children=[
            obj("Main Camera", [
                {"type": "Camera", "fields": {"fieldOfView": 40, "backgroundColor": [0.1, 0.14, 0.22, 1]}},
                {"type": "CameraSwipe", "fields": {"distance": 10.4, "yMinLimit": 3, "yMaxLimit": 40,
                                                   "dragArea": {"ref": "dragArea"}}}],
                tag="MainCamera", position=[-5.79, 1.91, 6.9], rotation=[12, 140, 0])]),
    ]


def controllers():
    return [
        obj("MenuController", [
            {"type": "AudioSource", "fields": {"playOnAwake": False}},
            {"type": "Main_Menu", "id": "mainMenu", "fields": {
                "Level_number": 0,
                "Sound_Btn": {"ref": "soundImage"}, "soundText": {"ref": "soundText"},
                "Sound_Spr": ["sound_on", "sound_off"],
                "Menu": {"ref": "home"}, "Quit_Panel": {"ref": "quit"}, "popupPanel": {"ref": "popup"},
                "titleText": {"ref": "popupTitle"}, "descriptionText": {"ref": "popupBody"},
                "Level_Selection": {"ref": "levels"}, "Loading": {"ref": "loading"},
                "Daily_Reward": {"ref": "daily"}, "Shop": {"ref": "shopPanel"}, "Upgrade": {"ref": "garage"},
                "click": "click",
                "str_MoreGames": "https://barricade-game.example/games",
                "str_RateUs": "https://barricade-game.example/rate",
                "TxtCoinsMainMenu": {"ref": "coins"},
                "_carposition": [0, 0.2, 0], "carParent": {"ref": "stand"},
                "Car_Array": ["cars/car%d" % i for i in range(5)],
                "Play": {"ref": "playButton"}, "playText": {"ref": "playText"}, "playIcon": {"ref": "playIcon"},
                "Locked": {"ref": "lockPanel"}, "BtnUpgrade": {"ref": "upgradeButton"},
                "TxtCarBuyPrice": {"ref": "carPrice"}, "TxtCarBuyRewardedNumber": {"ref": "carAdverts"},
                "ImgDay5Car": {"ref": "day5Car"}, "ImgDay5Coins": {"ref": "day5Coins"},
                "RewardedAdDailyReward2XBtn": {"ref": "claimDouble"}}}]),
        obj("PaintShop", [{"type": "CarCuztomizationManager", "id": "paintShop", "fields": {
            "colorPriceTexts": [{"ref": "colorPrice%d" % i} for i in range(10)],
            "colorLocks": [{"ref": "colorLock%d" % i} for i in range(10)],
            "buyButton": {"ref": "buyColor"}}}]),
        obj("DailyReward", [{"type": "DailyRewardManager", "id": "dailyManager", "fields": {
            "m_DailyRewardDialog": {"ref": "daily"}, "m_ClaimBtns": {"ref": "claimButtons"}}}]),
        obj("ReviewManager", [{"type": "reviewManager"}]),
    ]


def canvas():
    # Scaled by the screen's shorter side: 1080 units tall at every landscape shape.
    return obj("Canvas", [{"type": "Canvas", "fields": {"scaleMode": "ShorterSide"}}], [
        # Behind every button: a drag on empty screen turns the garage camera.
        obj("dragArea", [stretch(), image([1, 1, 1, 0]), {"type": "DragArea", "id": "dragArea"}]),
        home(),
        level_selection(),
        upgrade(),
        daily_reward(),
        coin_counter(),
        shop(),
        question("popupPanel", "popup", "ERROR", "popupBody",
                 "Sorry, you don't have enough coins for this item. Would you like to visit store?",
                 title_id="popupTitle"),
        quit_question(),
        loading(),
    ])


def scene():
    return {"name": "Menu", "objects": showroom() + controllers() + [canvas()]}


# ---------------------------------------------------------------- writing


def compact(value, indent=0):
    """JSON with short objects and lists on one line, so the file reads like the hand-written scenes."""
    flat = json.dumps(value)
    if len(flat) + indent <= 110 or not isinstance(value, (dict, list)):
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = [pad + json.dumps(k) + ": " + compact(v, indent + 2) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + compact(v, indent + 2) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def main():
    global OUT
    parser = argparse.ArgumentParser(description="Writes the menu scene and its materials.")
    parser.add_argument("--out", default="assets", help="assets folder to write into (default: assets)")
    OUT = parser.parse_args().out
    os.makedirs(os.path.join(OUT, "scenes"), exist_ok=True)
    os.makedirs(os.path.join(OUT, "materials"), exist_ok=True)
    material("menu_floor", {"shader": "standard", "color": [0.3, 0.33, 0.38, 1], "mainTexture": "concrete",
                            "smoothness": 0.3})
    material("menu_stand", {"shader": "standard", "color": [0.2, 0.22, 0.26, 1], "smoothness": 0.6})
    material("menu_stand_rim", {"shader": "unlit", "color": [1, 0.62, 0.12, 1]})
    with open(os.path.join(OUT, "scenes", "menu.json"), "w") as f:
        f.write(compact(scene()))
        f.write("\n")


if __name__ == "__main__":
    main()
