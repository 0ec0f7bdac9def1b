#!/usr/bin/python3
"""Makes a copy of Symbola that Wine 8's GDI can draw pictographs beyond the BMP with.

Wine looks up a glyph for each UTF-16 unit on its own, so U+1F4F7 arrives as D83D DCF7 and
draws as two boxes even in a font that has it. The copy maps the high surrogates D83C and D83D
to an empty glyph without advance, and each low surrogate to the pictograph it completes in
U+1F300..U+1F6FF (DC00..DEFF after D83D, DF00..DFFF after D83C), the block of the usual
emoji. Characters outside that block stay undrawable, as before.
    pictograph_font.py SYMBOLA_TTF OUTPUT_TTF
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph

FAMILY = "Tesmo Wine Pictographs"


def low_surrogate_target(unit):
    if unit < 0xDF00:
        return 0x1F400 + (unit - 0xDC00)
    return 0x1F300 + (unit - 0xDF00)


def main(source, output):
    font = TTFont(source)
    best = font.getBestCmap()
    empty = "high.surrogate"
    order = font.getGlyphOrder() + [empty]
    font.setGlyphOrder(order)
    font["glyf"].glyphs[empty] = Glyph()
    font["glyf"].glyphOrder = order
    font["hmtx"].metrics[empty] = (0, 0)
    font["maxp"].numGlyphs = len(order)

    units = {0xD83C: empty, 0xD83D: empty}
    for unit in range(0xDC00, 0xE000):
        glyph = best.get(low_surrogate_target(unit))
        if glyph:
            units[unit] = glyph
    if len(units) < 1000:  # Symbola has about a thousand in that block
        sys.exit(f"{source}: only {len(units) - 2} pictographs found")
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap.update(units)

    for record in font["name"].names:
        if record.nameID in (1, 4, 16):
            record.string = FAMILY
        elif record.nameID == 6:
            record.string = FAMILY.replace(" ", "")
    font.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
