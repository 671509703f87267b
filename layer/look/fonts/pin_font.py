#!/usr/bin/python3
"""Makes the program's own copy of a font, embedded in the executable: the characters a
personnel card shows (Latin, Greek and Cyrillic letters, punctuation, currency and letterlike
signs such as "№", arrows, mathematical signs and geometric shapes), under a family name of
its own, so that the system's copy of the same font, of whatever version, is never drawn in
its place. Whatever else is typed is drawn by the system's fonts, as Qt falls back to them.

    pin_font.py SOURCE.ttf TARGET.ttf FAMILY
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

CHARACTERS = [
    (0x0020, 0x024F),  # Latin: basic, Latin-1, extended A and B
    (0x0370, 0x03FF),  # Greek
    (0x0400, 0x052F),  # Cyrillic and its supplement
    (0x2000, 0x206F),  # general punctuation
    (0x20A0, 0x20CF),  # currency signs
    (0x2100, 0x215F),  # letterlike signs and number forms
    (0x2190, 0x22FF),  # arrows and mathematical operators
    (0x25A0, 0x25FF),  # geometric shapes
    (0xFFFD, 0xFFFD),  # the replacement character
]


def rename(font, family):
    """Gives the font the family name; the style ("Book", "Bold") stays as it was."""
    names = font["name"]
    style = names.getDebugName(2) or "Regular"
    regular = style in ("Book", "Regular")
    full = family if regular else f"{family} {style}"
    postscript = family.replace(" ", "") + ("" if regular else f"-{style}")
    for record in names.names:
        new = {1: family, 3: full, 4: full, 6: postscript, 16: family}.get(record.nameID)
        if new is not None:
            record.string = new


def main():
    source, target, family = sys.argv[1:]
    font = TTFont(source)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[c for first, last in CHARACTERS for c in range(first, last + 1)])
    subsetter.subset(font)
    rename(font, family)
    font.save(target)


if __name__ == "__main__":
    main()
