#!/usr/bin/env python3
"""Deterministic corpus of QR images as users see them on screens.

Writes grey PGM images (P5), one folder per category, each image with its
ground truth: NAME.txt holds the exact bytes of the symbol; an image that holds
several symbols has NAME.alt1.txt, NAME.alt2.txt... for the others (any one of
them counts as correct). manifest.tsv lists every image in category order with
the parameters that made it.

Symbols come from the `qrencode` command and from tesmo's own encoder (the
small helper `corpus_symbol`, which writes the bare module matrix as PGM).
Resampling, JPEG, blur, rotation and perspective are done by ImageMagick
`convert`; colour images are turned to grey with the app's own formula
g = (77 R + 150 G + 29 B) >> 8, here, not by ImageMagick.

Every image depends only on its category and index, so the corpus is the same
on every run and any single image can be regenerated alone (--select).
"""
import argparse
import concurrent.futures
import math
import os
import random
import subprocess
import sys

# ---------------------------------------------------------------- images


class Image:
    """8-bit image, 1 (grey) or 3 (RGB) channels, row-major."""

    def __init__(self, width, height, channels, data=None, fill=255):
        self.width = width
        self.height = height
        self.channels = channels
        if data is None:
            if isinstance(fill, int):
                fill = (fill,) * channels
            data = bytearray(bytes(fill) * (width * height))
        self.data = bytearray(data)
        assert len(self.data) == width * height * channels

    def to_pnm(self):
        magic = b"P5" if self.channels == 1 else b"P6"
        return magic + b"\n%d %d\n255\n" % (self.width, self.height) + bytes(self.data)

    def fill_rect(self, x, y, w, h, colour):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            return
        c = self.channels
        if isinstance(colour, int):
            colour = (colour,) * c
        row = bytes(colour[:c]) * (x1 - x0)
        for yy in range(y0, y1):
            start = (yy * self.width + x0) * c
            self.data[start:start + len(row)] = row

    def paste(self, other, x, y):
        """Copies `other` (same channel count) with its top-left at (x, y), clipped."""
        assert other.channels == self.channels
        c = self.channels
        for sy in range(other.height):
            ty = y + sy
            if ty < 0 or ty >= self.height:
                continue
            sx0 = max(0, -x)
            sx1 = min(other.width, self.width - x)
            if sx1 <= sx0:
                continue
            src = (sy * other.width + sx0) * c
            dst = (ty * self.width + x + sx0) * c
            n = (sx1 - sx0) * c
            self.data[dst:dst + n] = other.data[src:src + n]


def parse_pnm(blob):
    """Reads a binary P5/P6 image with maxval 255."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while blob[pos:pos + 1].isspace():
            pos += 1
        if blob[pos:pos + 1] == b"#":
            while blob[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not blob[pos:pos + 1].isspace():
            pos += 1
        fields.append(blob[start:pos])
    pos += 1
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if maxval != 255 or magic not in (b"P5", b"P6"):
        raise ValueError("unsupported PNM %r maxval %d" % (magic, maxval))
    channels = 1 if magic == b"P5" else 3
    size = width * height * channels
    return Image(width, height, channels, blob[pos:pos + size])


def magick(image, args, output_format=None):
    """Runs `convert` on the image with the given operations."""
    fmt = output_format or ("pgm" if image.channels == 1 else "ppm")
    command = ["convert", "pnm:-"] + list(args) + ["-depth", "8", fmt + ":-"]
    result = subprocess.run(command, input=image.to_pnm(), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=True)
    return result.stdout


def magick_image(image, args):
    return parse_pnm(magick(image, args))


def jpeg_round_trip(image, quality):
    blob = magick(image, ["-quality", str(quality)], "jpg")
    fmt = "pgm" if image.channels == 1 else "ppm"
    result = subprocess.run(["convert", "jpg:-", "-depth", "8", fmt + ":-"], input=blob,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    return parse_pnm(result.stdout)


def to_grey(image):
    """The app's conversion: g = (77 R + 150 G + 29 B) >> 8."""
    if image.channels == 1:
        return image
    d = image.data
    grey = bytes((77 * r + 150 * g + 29 * b) >> 8 for r, g, b in zip(d[0::3], d[1::3], d[2::3]))
    return Image(image.width, image.height, 1, grey)


def colourize(mask, dark, light):
    """Maps a grey mask (0 = dark module, 255 = light) onto two RGB colours."""
    lut = []
    for v in range(256):
        t = v / 255.0
        lut.append(bytes(int(round(dark[i] + (light[i] - dark[i]) * t)) for i in range(3)))
    data = b"".join(lut[v] for v in mask.data)
    return Image(mask.width, mask.height, 3, data)


def colourize_gradient(mask, dark, light_a, light_b, vertical):
    """Like colourize, with a background that shades from light_a to light_b."""
    out = bytearray(mask.width * mask.height * 3)
    span = (mask.height if vertical else mask.width) - 1 or 1
    i = 0
    for y in range(mask.height):
        for x in range(mask.width):
            s = (y if vertical else x) / span
            t = mask.data[y * mask.width + x] / 255.0
            for c in range(3):
                light = light_a[c] + (light_b[c] - light_a[c]) * s
                out[i] = int(round(dark[c] + (light - dark[c]) * t))
                i += 1
    return Image(mask.width, mask.height, 3, out)


def add_noise(image, rng, sigma, salt):
    """Gaussian noise of standard deviation sigma, and a fraction `salt` of black/white pixels."""
    d = image.data
    for i in range(len(d)):
        if salt and rng.random() < salt:
            d[i] = 0 if rng.random() < 0.5 else 255
        else:
            v = d[i] + rng.gauss(0.0, sigma)
            d[i] = 0 if v < 0 else 255 if v > 255 else int(v)
    return image


# ---------------------------------------------------------------- symbols


class Symbol:
    def __init__(self, side, modules, source):
        self.side = side
        self.modules = modules  # side * side, 1 dark
        self.source = source


def symbol_qrencode(text, level, eight_bit=False, version=None, kanji=False):
    command = ["qrencode", "-t", "ASCII", "-m", "0", "-l", level, "-o", "-"]
    if eight_bit:
        command.append("-8")
    if kanji:
        command.append("-k")
    if version:
        command += ["-v", str(version)]
    result = subprocess.run(command, input=text, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=True)
    rows = [line for line in result.stdout.decode("ascii").split("\n") if line]
    side = len(rows)
    modules = bytearray()
    for row in rows:
        assert len(row) == 2 * side, "unexpected qrencode output"
        modules += bytes(1 if row[2 * i] == "#" else 0 for i in range(side))
    name = "qrencode-%s%s" % (level, "-8" if eight_bit else "-k" if kanji else "")
    return Symbol(side, modules, name)


def symbol_zxing(text, encoding):
    """ZXingWriter's symbol in a character set of its own, with the ECI that names it."""
    result = subprocess.run(["ZXingWriter", "-size", "1x1", "-margin", "0", "-encoding", encoding, "QRCode", text,
                             "/dev/stdout"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    grey = subprocess.run(["convert", "png:-", "-depth", "8", "pgm:-"], input=result.stdout,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    image = parse_pnm(grey.stdout)
    return Symbol(image.width, bytearray(1 if v < 128 else 0 for v in image.data), "zxing-" + encoding)


SYMBOL_TOOL = None


def symbol_ours(text):
    if not SYMBOL_TOOL:
        raise RuntimeError("this image needs --symbol-tool (tesmo's encoder helper)")
    result = subprocess.run([SYMBOL_TOOL], input=text, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=True)
    image = parse_pnm(result.stdout)
    return Symbol(image.width, bytearray(1 if v == 0 else 0 for v in image.data), "tesmo")


def render(symbol, scale, quiet, dark=0, light=255):
    """Grey image of the symbol at an integer scale; quiet is one int or (left, top, right, bottom)."""
    if isinstance(quiet, int):
        quiet = (quiet,) * 4
    ql, qt, qr, qb = quiet
    n = symbol.side
    width = (n + ql + qr) * scale
    height = (n + qt + qb) * scale
    image = Image(width, height, 1, fill=light)
    dark_px, light_px = bytes([dark]) * scale, bytes([light]) * scale
    for r in range(n):
        row = bytearray(bytes([light]) * (ql * scale))
        base = r * n
        for c in range(n):
            row += dark_px if symbol.modules[base + c] else light_px
        row += bytes([light]) * (qr * scale)
        for k in range(scale):
            y = (qt + r) * scale + k
            image.data[y * width:(y + 1) * width] = row
    return image


def resize(image, factor, filter_name):
    width = max(1, int(round(image.width * factor)))
    height = max(1, int(round(image.height * factor)))
    return magick_image(image, ["-filter", filter_name, "-resize", "%dx%d!" % (width, height)])


# ---------------------------------------------------------------- payloads

WORDS = ("the quick brown fox jumps over lazy dog meeting room invoice order ticket "
         "boarding gate seat coffee menu table reservation parking garden library "
         "student account profile download update release notes support contact "
         "schedule weekly report summary project budget travel hotel museum").split()

MULTILINGUAL = [
    "扫描二维码即可加入会议",
    "欢迎光临，请扫码点餐。谢谢！",
    "Selamat datang di Jakarta! Silakan pindai kode ini.",
    "Terima kasih telah berbelanja di toko kami",
    "こんにちは世界、QRコードのテストです",
    "안녕하세요, 반갑습니다",
    "Привет, мир! Добро пожаловать.",
    "Καλημέρα κόσμε",
    "مرحبا بالعالم",
    "नमस्ते दुनिया",
    "Grüße aus München – Straße 5, Köln",
    "Ça coûte 12,50 € à l'hôtel Élysée",
    "Xin chào Việt Nam, cảm ơn bạn",
    "Party tonight 🎉🎂 at 8pm 🍕",
    "¿Dónde está la estación? ¡Aquí!",
]

DOMAINS = ["example.com", "example.org", "shop.example.net", "docs.example.com", "m.example.org"]


def url(rng):
    path = "/".join(rng.choice(WORDS) for _ in range(rng.randint(1, 3)))
    text = "https://%s/%s" % (rng.choice(DOMAINS), path)
    if rng.random() < 0.6:
        text += "?id=%d&ref=%s" % (rng.randint(1, 999999), rng.choice(WORDS))
    if rng.random() < 0.3:
        text += "&utm_source=qr&utm_campaign=%s%d" % (rng.choice(WORDS), rng.randint(1, 99))
    return text


def wifi(rng):
    ssid = rng.choice(["HomeNet", "Cafe-Guest", "Office_5G", "Hotel Lobby", "Wi-Fi Tamu"])
    password = "".join(rng.choice("abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#")
                       for _ in range(rng.randint(8, 20)))
    return "WIFI:T:WPA;S:%s;P:%s;;" % (ssid, password)


def vcard(rng):
    first = rng.choice(["Jane", "Budi", "Wei", "Maria", "Ahmed", "Siti", "Li"])
    last = rng.choice(["Doe", "Santoso", "Zhang", "Garcia", "Rahman", "Wang"])
    lines = ["BEGIN:VCARD", "VERSION:3.0", "N:%s;%s" % (last, first), "FN:%s %s" % (first, last),
             "ORG:%s Ltd." % rng.choice(["Example", "Acme", "Contoso"]),
             "TEL;TYPE=CELL:+62-21-%07d" % rng.randint(0, 9999999),
             "EMAIL:%s.%s@example.com" % (first.lower(), last.lower())]
    if rng.random() < 0.5:
        lines.append("ADR;TYPE=WORK:;;Jl. Sudirman %d;Jakarta;;10220;Indonesia" % rng.randint(1, 99))
    if rng.random() < 0.4:
        lines.append("URL:https://%s/~%s" % (rng.choice(DOMAINS), first.lower()))
    lines.append("END:VCARD")
    return "\n".join(lines)


def multilingual(rng):
    parts = [rng.choice(MULTILINGUAL) for _ in range(rng.randint(1, 3))]
    return " ".join(parts)


def digits(rng):
    return "".join(rng.choice("0123456789") for _ in range(rng.randint(8, 120)))


def alnum(rng):
    return "%s-%d %s" % (rng.choice(["ORDER", "TICKET", "HTTPS://EXAMPLE.COM/QR"]), rng.randint(1000, 99999),
                         " ".join(w.upper() for w in rng.sample(WORDS, 3)))


def other(rng):
    return rng.choice([
        "mailto:info@example.com?subject=%s" % rng.choice(WORDS),
        "tel:+1-555-%04d" % rng.randint(0, 9999),
        "geo:%.5f,%.5f" % (rng.uniform(-60, 60), rng.uniform(-170, 170)),
        "otpauth://totp/Example:alice@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Example",
        "MECARD:N:Doe,Jane;TEL:5550100;EMAIL:jane@example.com;;",
        "BEGIN:VEVENT\nSUMMARY:%s %s\nDTSTART:20270115T090000Z\nDTEND:20270115T100000Z\nEND:VEVENT"
        % (rng.choice(WORDS).title(), rng.choice(WORDS)),
    ])


def long_text(rng, length):
    pieces = []
    total = 0
    while total < length:
        if rng.random() < 0.15:
            piece = rng.choice(MULTILINGUAL)
        else:
            piece = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 12))).capitalize() + "."
        pieces.append(piece)
        total += len(piece.encode("utf-8")) + 1
    data = " ".join(pieces).encode("utf-8")[:length]
    return data.decode("utf-8", "ignore")


def medium_text(rng):
    return long_text(rng, rng.randint(60, 260))


PAYLOADS = [url, wifi, vcard, multilingual, digits, alnum, other, medium_text]


def payload(rng):
    return rng.choice(PAYLOADS)(rng)


def make_symbol(rng, index, text=None, version=None):
    """Our encoder for even indices, qrencode (any level, mixed or 8-bit modes) for odd ones."""
    if text is None:
        text = payload(rng)
    data = text.encode("utf-8")
    if index % 2 == 0 and version is None:
        return symbol_ours(data), data
    level = rng.choice("LMQH")
    return symbol_qrencode(data, level, eight_bit=rng.random() < 0.4, version=version), data


# ---------------------------------------------------------------- categories
# Each maker returns (grey image, list of truth byte strings, parameter note).

FILTERS = ["Triangle", "Catrom", "Lanczos", "Mitchell"]


def cat_clean(rng, index):
    symbol, data = make_symbol(rng, index)
    scale = 2 + index % 9
    image = render(symbol, scale, 4)
    return image, [data], "%s v%d scale %d" % (symbol.source, (symbol.side - 17) // 4, scale)


def cat_tiny(rng, index):
    symbol, data = make_symbol(rng, index)
    if index % 3 == 0:
        scale = 1 + index % 2
        image = render(symbol, scale, 4)
        note = "scale %d" % scale
    else:
        base = rng.choice([2, 3, 4])
        module = rng.uniform(1.15, 1.95)
        filt = rng.choice(["Box", "Triangle", "Catrom", "Lanczos"])
        image = resize(render(symbol, base, 4), module / base, filt)
        note = "module %.2f px (%s from %d)" % (module, filt, base)
    return image, [data], "%s v%d %s" % (symbol.source, (symbol.side - 17) // 4, note)


def cat_scaled(rng, index):
    symbol, data = make_symbol(rng, index)
    base = rng.choice([1, 2, 2, 3, 4])
    factor = [1.25, 1.5, 1.75, 2.33, 1.1, 1.33, 2.5, 0.8][index % 8]
    filt = FILTERS[(index // 8) % len(FILTERS)]
    image = resize(render(symbol, base, 4), factor, filt)
    return image, [data], "%s v%d base %d x%.2f %s" % (symbol.source, (symbol.side - 17) // 4, base, factor, filt)


def cat_jpeg(rng, index):
    symbol, data = make_symbol(rng, index)
    quality = 20 + (index * 65) // 29 if index < 30 else rng.randint(20, 85)
    base = rng.choice([2, 3, 4, 5, 6])
    mask = render(symbol, base, 4)
    note = "q%d base %d" % (quality, base)
    if rng.random() < 0.5:
        factor = rng.choice([1.25, 1.5, 0.75])
        mask = resize(mask, factor, "Triangle")
        note += " x%.2f" % factor
    if rng.random() < 0.5:
        image = colourize(mask, rng.choice([(0, 0, 0), (20, 40, 120), (90, 20, 20)]),
                          rng.choice([(255, 255, 255), (250, 245, 220), (230, 240, 255)]))
        image = to_grey(jpeg_round_trip(image, quality))
        note += " colour"
    else:
        image = jpeg_round_trip(mask, quality)
    return image, [data], "%s v%d %s" % (symbol.source, (symbol.side - 17) // 4, note)


def cat_blur(rng, index):
    symbol, data = make_symbol(rng, index)
    scale = rng.choice([3, 4, 5, 6, 8])
    sigma = scale * rng.uniform(0.2, 0.65)
    image = magick_image(render(symbol, scale, 4), ["-blur", "0x%.2f" % sigma])
    return image, [data], "%s v%d scale %d sigma %.2f" % (symbol.source, (symbol.side - 17) // 4, scale, sigma)


COLOUR_PAIRS = [
    ((0, 0, 128), (255, 255, 200)),    # navy on cream
    ((200, 0, 0), (255, 255, 255)),    # red on white
    ((0, 100, 0), (220, 255, 220)),    # green on mint
    ((90, 90, 90), (150, 150, 150)),   # low contrast mid grey
    ((40, 40, 40), (90, 90, 90)),      # low contrast dark
    ((170, 170, 170), (230, 230, 230)),  # low contrast light
    ((230, 120, 0), (255, 255, 255)),  # orange on white
    ((100, 0, 120), (255, 210, 230)),  # purple on pink
    ((0, 90, 160), (200, 230, 255)),   # blue on light blue
    ((120, 80, 40), (240, 220, 180)),  # brown on beige
]


def cat_contrast(rng, index):
    symbol, data = make_symbol(rng, index)
    dark, light = COLOUR_PAIRS[index % len(COLOUR_PAIRS)]
    scale = rng.choice([2, 3, 4, 5])
    mask = render(symbol, scale, 4)
    note = "scale %d" % scale
    if rng.random() < 0.4:
        factor = rng.choice([1.25, 1.5, 1.75])
        mask = resize(mask, factor, rng.choice(FILTERS))
        note += " x%.2f" % factor
    if index % 3 == 2:
        shade = tuple(max(0, c - 60) for c in light)
        image = colourize_gradient(mask, dark, light, shade, rng.random() < 0.5)
        note += " gradient"
    else:
        image = colourize(mask, dark, light)
    return image_to_grey(image), [data], "%s v%d %s %s on %s" % (
        symbol.source, (symbol.side - 17) // 4, note, dark, light)


def image_to_grey(image):
    return to_grey(image)


INVERSE_PAIRS = [
    ((255, 255, 255), (0, 0, 0)),
    ((230, 230, 230), (30, 30, 30)),
    ((200, 200, 200), (18, 18, 18)),
    ((255, 255, 255), (20, 30, 60)),
    ((120, 220, 255), (10, 20, 40)),
    ((240, 240, 240), (60, 60, 60)),
]


def cat_inverted(rng, index):
    symbol, data = make_symbol(rng, index)
    fg, bg = INVERSE_PAIRS[index % len(INVERSE_PAIRS)]
    scale = rng.choice([2, 3, 4, 5, 6])
    mask = render(symbol, scale, rng.choice([2, 3, 4]))
    note = "scale %d" % scale
    if rng.random() < 0.4:
        factor = rng.choice([1.25, 1.5, 1.75])
        mask = resize(mask, factor, rng.choice(FILTERS))
        note += " x%.2f" % factor
    # Light modules on a dark ground: dark modules take the light colour.
    image = colourize(mask, fg, bg)
    if rng.random() < 0.3:
        canvas = Image(image.width + 40, image.height + 40, 3, fill=bg)
        canvas.paste(image, 20, 20)
        image = canvas
    return to_grey(image), [data], "%s v%d %s %s on %s" % (symbol.source, (symbol.side - 17) // 4, note, fg, bg)


def cat_rot_exact(rng, index):
    symbol, data = make_symbol(rng, index)
    angle = [90, 180, 270][index % 3]
    scale = rng.choice([2, 3, 4, 5, 6])
    image = render(symbol, scale, 4)
    note = "scale %d" % scale
    if rng.random() < 0.4:
        factor = rng.choice([1.25, 1.5])
        image = resize(image, factor, rng.choice(FILTERS))
        note += " x%.2f" % factor
    image = magick_image(image, ["-rotate", str(angle)])
    return image, [data], "%s v%d %s rotated %d" % (symbol.source, (symbol.side - 17) // 4, note, angle)


def cat_angles(rng, index):
    symbol, data = make_symbol(rng, index)
    if index % 2 == 0:
        angle = rng.uniform(1.0, 10.0)
    else:
        angle = rng.uniform(15.0, 75.0)
    angle = angle if rng.random() < 0.5 else -angle
    scale = rng.choice([3, 4, 5, 6])
    image = magick_image(render(symbol, scale, 4), ["-background", "white", "-rotate", "%.2f" % angle])
    return image, [data], "%s v%d scale %d angle %.2f" % (symbol.source, (symbol.side - 17) // 4, scale, angle)


def glyph_bank(rng):
    """Random 5x7 glyphs: text-like strokes with the density of real letters."""
    bank = []
    for _ in range(40):
        rows = []
        for _ in range(7):
            rows.append([1 if rng.random() < 0.42 else 0 for _ in range(5)])
        bank.append(rows)
    return bank


def draw_text(canvas, rng, bank, x, y, width, size, colour):
    """One line of glyph 'words' starting at (x, y), at most `width` pixels long."""
    c = canvas.channels
    px = bytes(colour[:c]) * size
    cursor = x
    end = x + width
    while cursor < end - 6 * size:
        for _ in range(rng.randint(2, 9)):
            if cursor >= end - 6 * size:
                break
            glyph = rng.choice(bank)
            for gy in range(7):
                for gx in range(5):
                    if glyph[gy][gx]:
                        for k in range(size):
                            yy = y + gy * size + k
                            xx = cursor + gx * size
                            if 0 <= yy < canvas.height and 0 <= xx and xx + size <= canvas.width:
                                start = (yy * canvas.width + xx) * c
                                canvas.data[start:start + size * c] = px
            cursor += 6 * size
        cursor += 4 * size


def screen_background(rng, width, height):
    dark_theme = rng.random() < 0.3
    bg = (32, 33, 36) if dark_theme else rng.choice([(255, 255, 255), (245, 245, 245), (250, 248, 240)])
    ink = (220, 220, 220) if dark_theme else (rng.randint(0, 60),) * 3
    canvas = Image(width, height, 3, fill=bg)
    bank = glyph_bank(rng)
    bar = rng.randint(36, 64)
    canvas.fill_rect(0, 0, width, bar, rng.choice([(40, 60, 120), (60, 60, 60), (0, 120, 90), (200, 60, 40)]))
    draw_text(canvas, rng, bank, 16, bar // 2 - 7, width // 3, 2, (255, 255, 255))
    side = rng.choice([0, 180, 240])
    if side:
        canvas.fill_rect(0, bar, side, height - bar, tuple(max(0, c - 18) for c in bg))
        for yy in range(bar + 20, height - 20, 28):
            draw_text(canvas, rng, bank, 14, yy, side - 28, 1 + (rng.random() < 0.3), ink)
    x0 = side + 24
    y = bar + 20
    while y < height - 20:
        kind = rng.random()
        if kind < 0.08:
            w, h = rng.randint(120, 400), rng.randint(60, 180)
            xx = rng.randint(x0, max(x0, width - w - 10))
            a, b = rng.choice([((30, 90, 200), (200, 230, 255)), ((200, 80, 30), (250, 220, 120)),
                               ((20, 20, 20), (120, 120, 120))])
            for k in range(h):
                t = k / max(1, h - 1)
                canvas.fill_rect(xx, y + k, w, 1, tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3)))
            y += h + 16
        elif kind < 0.13:
            w = rng.randint(80, 160)
            canvas.fill_rect(x0, y, w, 30, rng.choice([(0, 100, 220), (30, 30, 30), (220, 220, 220)]))
            draw_text(canvas, rng, bank, x0 + 10, y + 8, w - 20, 2, (255, 255, 255))
            y += 46
        else:
            size = 2 if rng.random() < 0.25 else 1
            draw_text(canvas, rng, bank, x0, y, width - x0 - 24, size, ink)
            y += (7 * size) + rng.choice([6, 8, 11]) * size
    return canvas


def cat_screen(rng, index):
    symbol, data = make_symbol(rng, index)
    width, height = rng.choice([(800, 600), (1024, 768), (1280, 720), (1366, 768)])
    canvas = screen_background(rng, width, height)
    scale = rng.choice([2, 3, 4, 5])
    mask = render(symbol, scale, rng.choice([2, 3, 4]))
    note = "scale %d" % scale
    if rng.random() < 0.5:
        factor = rng.choice([1.25, 1.5, 1.75, 0.8])
        mask = resize(mask, factor, rng.choice(FILTERS))
        note += " x%.2f" % factor
    patch = colourize(mask, (0, 0, 0), (255, 255, 255))
    x = rng.randint(0, max(0, width - patch.width))
    y = rng.randint(70, max(70, height - patch.height))
    canvas.paste(patch, x, y)
    return to_grey(canvas), [data], "%s v%d %s in %dx%d at %d,%d" % (
        symbol.source, (symbol.side - 17) // 4, note, width, height, x, y)


def cat_quiet(rng, index):
    symbol, data = make_symbol(rng, index)
    scale = rng.choice([2, 3, 4, 5, 6, 8])
    quiet = tuple(rng.randint(0, 2) for _ in range(4)) if index % 3 else (index % 2,) * 4
    image = render(symbol, scale, quiet)
    note = "scale %d quiet %s" % (scale, quiet)
    if rng.random() < 0.3:
        factor = rng.choice([1.25, 1.5])
        image = resize(image, factor, rng.choice(FILTERS))
        note += " x%.2f" % factor
    if index % 4 == 3:
        # The crop caught some of the page around the code: a grey frame.
        frame = rng.randint(3, 12)
        canvas = Image(image.width + 2 * frame, image.height + 2 * frame, 1, fill=rng.choice([90, 160, 200]))
        canvas.paste(image, frame, frame)
        image = canvas
        note += " frame %d" % frame
    return image, [data], "%s v%d %s" % (symbol.source, (symbol.side - 17) // 4, note)


def cat_high(rng, index):
    version = 20 + (index * 20) // 29 if index < 30 else rng.randint(20, 40)
    if index % 2 == 0:
        # Our encoder picks the version from the length: M up to 2331 bytes, then L.
        length = rng.randint(HIGH_BYTES_M[version - 1] + 4, HIGH_BYTES_M[version])
        text = long_text(rng, length)
        symbol, data = symbol_ours(text.encode("utf-8")), text.encode("utf-8")
    else:
        text = long_text(rng, rng.randint(150, 600))
        symbol, data = make_symbol(rng, index, text=text, version=version)
    scale = rng.choice([2, 3, 4])
    image = render(symbol, scale, 4)
    note = "scale %d" % scale
    if rng.random() < 0.35:
        factor = rng.choice([1.25, 1.5, 0.75])
        image = resize(image, factor, rng.choice(FILTERS))
        note += " x%.2f" % factor
    return image, [data], "%s v%d %s" % (symbol.source, (symbol.side - 17) // 4, note)


# Byte-mode capacity at level M for versions 0..40 (index = version).
HIGH_BYTES_M = [0, 14, 26, 42, 62, 84, 106, 122, 152, 180, 213, 251, 287, 331, 362, 412, 450, 504,
                560, 624, 666, 711, 779, 857, 911, 997, 1059, 1125, 1190, 1264, 1370, 1452, 1538,
                1628, 1722, 1809, 1911, 1989, 2099, 2213, 2331]


def cat_noise(rng, index):
    symbol, data = make_symbol(rng, index)
    scale = rng.choice([3, 4, 5, 6])
    image = render(symbol, scale, 4)
    note = "scale %d" % scale
    if rng.random() < 0.3:
        image = magick_image(image, ["-blur", "0x%.2f" % (scale * 0.25)])
        note += " soft"
    sigma = rng.uniform(12, 48)
    salt = rng.choice([0, 0, 0.01, 0.03])
    image = add_noise(image, rng, sigma, salt)
    return image, [data], "%s v%d %s sigma %.1f salt %.2f" % (symbol.source, (symbol.side - 17) // 4, note, sigma, salt)


def cat_perspective(rng, index):
    symbol, data = make_symbol(rng, index)
    scale = rng.choice([3, 4, 5, 6])
    image = render(symbol, scale, 4)
    w, h = image.width, image.height
    margin = int(0.12 * w) + 4
    canvas = Image(w + 2 * margin, h + 2 * margin, 1, fill=255)
    canvas.paste(image, margin, margin)
    k = rng.uniform(0.03, 0.10)
    corners = [(margin, margin), (margin + w, margin), (margin + w, margin + h), (margin, margin + h)]
    pairs = []
    for cx, cy in corners:
        dx = rng.uniform(-k, k) * w
        dy = rng.uniform(-k, k) * h
        pairs.append("%d,%d %.1f,%.1f" % (cx, cy, cx + dx, cy + dy))
    image = magick_image(canvas, ["-virtual-pixel", "white", "-background", "white",
                                  "-distort", "Perspective", "  ".join(pairs)])
    return image, [data], "%s v%d scale %d skew %.3f" % (symbol.source, (symbol.side - 17) // 4, scale, k)


def cat_several(rng, index):
    count = rng.randint(2, 4)
    width, height = rng.choice([(800, 600), (1024, 768), (1200, 800)])
    canvas = Image(width, height, 1, fill=rng.choice([255, 245, 235]))
    cols = 2 if count <= 2 else rng.choice([2, 3])
    rows = (count + cols - 1) // cols
    cell_w, cell_h = width // cols, height // rows
    truths = []
    notes = []
    for k in range(count):
        symbol, data = make_symbol(rng, index + k)
        limit = min(cell_w, cell_h) // (symbol.side + 8)
        scale = max(1, min(rng.choice([2, 3, 4, 5]), limit))
        patch = render(symbol, scale, 4)
        cx, cy = (k % cols) * cell_w, (k // cols) * cell_h
        x = cx + rng.randint(0, max(0, cell_w - patch.width))
        y = cy + rng.randint(0, max(0, cell_h - patch.height))
        canvas.paste(patch, x, y)
        truths.append(data)
        notes.append("v%d s%d" % ((symbol.side - 17) // 4, scale))
    return canvas, truths, "%d codes in %dx%d: %s" % (count, width, height, ", ".join(notes))


# Character sets: the truth is the text (UTF-8) a reader must show, not the symbol's bytes.
JAPANESE = ["こんにちは世界", "[外側QRコード] 東京都千代田区1-2-3", "Google モバイル", "ポイントカード No.0042",
            "日本語のテキストです。ありがとう", "会員番号 AB-1234 有効期限 2027年3月"]
CHINESE = ["你好世界", "欢迎光临，请扫码点餐。", "扫描二维码即可加入会议", "北京市海淀区中关村大街27号", "优惠券：满100减20"]
LATIN = ["Grüße aus München", "Ça coûte 12,50 à l'hôtel", "Straße 5, Köln", "Año nuevo, señor", "Smörgåsbord för två"]
ECI_TEXTS = [("ISO-8859-5", "Привет, мир! Добро пожаловать."), ("ISO-8859-7", "Καλημέρα κόσμε"),
             ("Shift_JIS", "こんにちは世界、QRコード"), ("ISO-8859-15", "Prix 12 € pour l'œuvre"),
             ("UTF-8", "Grüße 你好 😀"), ("ISO-8859-1", "Grüße aus Köln")]


def charset_image(rng, symbol):
    scale = rng.choice([2, 3, 4, 5])
    return render(symbol, scale, 4), "%s v%d scale %d" % (symbol.source, (symbol.side - 17) // 4, scale)


def qrencode_charset(rng, texts, encoding, kanji=False):
    """A qrencode symbol of a text in another character set than UTF-8, with no ECI."""
    text = rng.choice(texts)
    symbol = symbol_qrencode(text.encode(encoding), rng.choice("LMQH"), eight_bit=not kanji, kanji=kanji)
    image, note = charset_image(rng, symbol)
    return image, [text.encode("utf-8")], note


def cat_kanji(rng, index):
    return qrencode_charset(rng, JAPANESE, "shift_jis", kanji=True)


def cat_sjis_bytes(rng, index):
    return qrencode_charset(rng, JAPANESE, "shift_jis")


def cat_gb2312_bytes(rng, index):
    return qrencode_charset(rng, CHINESE, "gb2312")


def cat_latin1_bytes(rng, index):
    return qrencode_charset(rng, LATIN, "latin-1")


def cat_eci(rng, index):
    encoding, text = ECI_TEXTS[index % len(ECI_TEXTS)]
    image, note = charset_image(rng, symbol_zxing(text, encoding))
    return image, [text.encode("utf-8")], note


def cat_mirrored(rng, index):
    symbol, data = make_symbol(rng, index)
    n = symbol.side
    flipped = bytearray(symbol.modules[r * n + (n - 1 - c)] for r in range(n) for c in range(n))
    image, note = charset_image(rng, Symbol(n, flipped, symbol.source))
    return image, [data], "mirrored " + note


# ---------------------------------------------------------------- photographs
# Codes on paper or on a phone, as a camera sees them: the flat symbol (print is never quite
# black nor white) bent round a cylinder, tilted in space and seen through a pinhole, then lit
# unevenly, with a highlight, the camera's blur, noise and sometimes JPEG.


def tilt_corners(width, height, tilt, axis, roll, distance, scale):
    """Where the corners of a width x height plane land when it is turned by `tilt` degrees about an
    axis in its plane at `axis` degrees, rolled by `roll` degrees, seen from `distance` times its
    size and scaled by `scale`; the pinhole keeps the centre's scale."""
    t, a, r = math.radians(tilt), math.radians(axis), math.radians(roll)
    ax, ay = math.cos(a), math.sin(a)
    depth = distance * max(width, height)
    points = []
    for x, y in ((0, 0), (width, 0), (width, height), (0, height)):
        px, py = x - width / 2.0, y - height / 2.0
        along = ax * px + ay * py
        X = px * math.cos(t) + ax * along * (1 - math.cos(t))
        Y = py * math.cos(t) + ay * along * (1 - math.cos(t))
        Z = (ax * py - ay * px) * math.sin(t)
        X, Y = X * math.cos(r) - Y * math.sin(r), X * math.sin(r) + Y * math.cos(r)
        points.append((scale * depth * X / (depth + Z), scale * depth * Y / (depth + Z)))
    return points


def shade(image, rng, depth):
    """Light falling off across the image by up to `depth` (0..1), along a line or from a spot."""
    w, h = image.width, image.height
    d = image.data
    if rng.random() < 0.5:
        angle = rng.uniform(0, 2 * math.pi)
        ux, uy = math.cos(angle), math.sin(angle)
        span = abs(ux) * w + abs(uy) * h or 1
        low = min(0, ux * w) + min(0, uy * h)
        for y in range(h):
            base = y * w
            for x in range(w):
                t = (ux * x + uy * y - low) / span
                d[base + x] = int(d[base + x] * (1 - depth * t))
    else:
        cx, cy = rng.uniform(0, w), rng.uniform(0, h)
        reach = (w * w + h * h) * rng.uniform(0.3, 0.8)
        for y in range(h):
            base = y * w
            for x in range(w):
                t = min(1.0, ((x - cx) ** 2 + (y - cy) ** 2) / reach)
                d[base + x] = int(d[base + x] * (1 - depth * t))


def highlight(image, cx, cy, rx, ry, angle, strength):
    """A bright elliptical highlight: each pixel moved towards white by strength, fading outward."""
    c, s = math.cos(angle), math.sin(angle)
    reach = 2.2 * max(rx, ry)
    d = image.data
    w = image.width
    for y in range(max(0, int(cy - reach)), min(image.height, int(cy + reach) + 1)):
        for x in range(max(0, int(cx - reach)), min(w, int(cx + reach) + 1)):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            u, v = (dx * c + dy * s) / rx, (-dx * s + dy * c) / ry
            q = u * u + v * v
            if q > 4.84:
                continue
            a = strength * (1.0 if q <= 1 else math.exp(-2.5 * (q - 1)))
            i = y * w + x
            d[i] = int(d[i] + (255 - d[i]) * a)


def glare_spots(flat, rng, count, origin, side, scale):
    """Small saturated highlights over the symbol (origin and side in modules), one on a finder
    when there are several: the core clips to white, the rim fades within about a module."""
    finders = [(3.5, 3.5), (side - 3.5, 3.5), (3.5, side - 3.5)]
    notes = []
    for k in range(count):
        if k == 0 and count > 1:
            cx, cy = rng.choice(finders)
            cx, cy = cx + rng.uniform(-2, 2), cy + rng.uniform(-2, 2)
        else:
            cx, cy = rng.uniform(0, side), rng.uniform(0, side)
        r = rng.uniform(0.6, 2.5)
        highlight(flat, (origin + cx) * scale, (origin + cy) * scale, r * scale, r * rng.uniform(0.5, 1.0) * scale,
                  rng.uniform(0, math.pi), 1.0)
        notes.append("%.1f" % r)
    return "spots %s" % "/".join(notes)


def photograph(rng, symbol, module_px, tilt, fov=0.0, light=0.0, glare=0.0, glare_alignment=False,
               distance=(1.0, 2.5), margin=None, pad=None, noise=(1.5, 5.0), spots=0, crop=None, roll=None):
    """The symbol at about module_px pixels a module (at its centre) in a photo; returns (image, note).
    distance: the camera's distance range, in sizes of the paper (nearer: stronger foreshortening);
    margin: paper around the symbol in modules; pad: the surround's range in pixels; crop: the frame
    cut to the symbol plus this many modules (negative: into the symbol); roll: the camera's turn in
    degrees about its axis (any when not given)."""
    side = symbol.side
    if margin is None:
        margin = 4 + rng.randint(1, 4)
    render_scale = max(4, int(math.ceil(2 * module_px)))
    render_scale = max(3, min(render_scale, 1500 // (side + 2 * margin)))
    ink, paper = rng.randint(10, 70), rng.randint(215, 255)
    flat = render(symbol, render_scale, margin, dark=ink, light=paper)
    note = "module %.2f px tilt %.1f" % (module_px, tilt)
    if glare_alignment:
        # Centred on the bottom-right alignment pattern, a little wider than it.
        centre = (margin + side - 6.5) * render_scale
        radius = rng.uniform(2.5, 4.0) * render_scale
        strength = rng.uniform(0.75, 0.92)
        highlight(flat, centre + rng.uniform(-1, 1) * render_scale, centre + rng.uniform(-1, 1) * render_scale,
                  radius, radius * rng.uniform(0.6, 1.0), rng.uniform(0, math.pi), strength)
        note += " glare on alignment %.2f" % strength
    if glare:
        size = flat.width
        strength = rng.uniform(0.5, glare)
        highlight(flat, rng.uniform(0.2, 0.8) * size, rng.uniform(0.2, 0.8) * size, rng.uniform(0.06, 0.16) * size,
                  rng.uniform(0.03, 0.1) * size, rng.uniform(0, math.pi), strength)
        note += " glare %.2f" % strength
    if spots:
        note += " " + glare_spots(flat, rng, spots, margin, side, render_scale)
    surround = "gray(%d)" % rng.randint(40, 200)
    if fov:
        # The cylinder's axis runs along the columns or along the rows.
        ops = ["-rotate", "90"] if rng.random() < 0.5 else []
        flat = magick_image(flat, ops + ["-virtual-pixel", "background", "-background", "gray(%d)" % paper,
                                         "-distort", "Plane2Cylinder", "%.1f" % fov])
        note += " cylinder %.0f" % fov
    # Drawn in this order (axis, roll, distance) so that the older categories stay as they were.
    axis = rng.uniform(0, 180)
    if roll is None:
        roll = rng.uniform(0, 360)
    camera = rng.uniform(*distance)
    corners = tilt_corners(flat.width, flat.height, tilt, axis, roll, camera, module_px / render_scale)
    if distance != (1.0, 2.5):
        note += " distance %.2f" % camera
    pad_range = pad or (6, 30)
    pad = rng.randint(*pad_range)
    xs, ys = [p[0] for p in corners], [p[1] for p in corners]
    if crop is not None and not fov:
        # The symbol's own corners, by the bilinear map of the paper's (close for a small tilt).
        def at(u, v):
            top_x = corners[0][0] + (corners[1][0] - corners[0][0]) * u
            top_y = corners[0][1] + (corners[1][1] - corners[0][1]) * u
            bottom_x = corners[3][0] + (corners[2][0] - corners[3][0]) * u
            bottom_y = corners[3][1] + (corners[2][1] - corners[3][1]) * u
            return top_x + (bottom_x - top_x) * v, top_y + (bottom_y - top_y) * v
        lo = (margin - crop) / float(side + 2 * margin)
        hi = (margin + side + crop) / float(side + 2 * margin)
        inner = [at(u, v) for u, v in ((lo, lo), (hi, lo), (hi, hi), (lo, hi))]
        xs, ys = [p[0] for p in inner], [p[1] for p in inner]
        pad = 0
        note += " crop %+.1f" % crop
    left, top = min(xs) - pad, min(ys) - pad
    width, height = int(max(xs) - left + pad), int(max(ys) - top + (pad and rng.randint(*pad_range)))
    pairs = ["%d,%d %.2f,%.2f" % (sx, sy, px - left, py - top)
             for (sx, sy), (px, py) in zip(((0, 0), (flat.width, 0), (flat.width, flat.height), (0, flat.height)),
                                           corners)]
    image = magick_image(flat, ["-virtual-pixel", "background", "-background", surround,
                                "-define", "distort:viewport=%dx%d+0+0" % (width, height),
                                "-distort", "Perspective", "  ".join(pairs), "+repage"])
    if light:
        depth = rng.uniform(0.25, light)
        shade(image, rng, depth)
        note += " shade %.2f" % depth
    sigma = min(1.2, rng.uniform(0.1, 0.3) * module_px)
    image = magick_image(image, ["-blur", "0x%.2f" % sigma])
    add_noise(image, rng, rng.uniform(*noise), 0)
    note += " blur %.2f" % sigma
    if rng.random() < 0.4:
        quality = rng.randint(70, 92)
        image = jpeg_round_trip(image, quality)
        note += " q%d" % quality
    return image, note


def version_note(symbol):
    return "%s v%d" % (symbol.source, (symbol.side - 17) // 4)


def cat_tilt(rng, index):
    symbol, data = make_symbol(rng, index)
    tilt = rng.uniform(15, 45)
    image, note = photograph(rng, symbol, rng.uniform(3.0, 6.0), tilt, light=0.3 if index % 3 == 0 else 0.0)
    return image, [data], version_note(symbol) + " " + note


def cat_curved(rng, index):
    symbol, data = make_symbol(rng, index)
    image, note = photograph(rng, symbol, rng.uniform(3.0, 6.0), rng.uniform(0, 25), fov=rng.uniform(30, 90))
    return image, [data], version_note(symbol) + " " + note


def high_version_symbol(rng, index, lowest, short_lengths):
    """A symbol of version lowest..40 spread over the first 30 indices: even ones filled by our
    encoder just past the previous version's capacity, odd ones a shorter text at that version."""
    version = lowest + (index * (40 - lowest)) // 29 if index < 30 else rng.randint(lowest, 40)
    if index % 2 == 0:
        length = rng.randint(HIGH_BYTES_M[version - 1] + 4, HIGH_BYTES_M[version])
        text = long_text(rng, length)
        return symbol_ours(text.encode("utf-8")), text.encode("utf-8")
    text = long_text(rng, rng.randint(*short_lengths))
    return make_symbol(rng, index, text=text, version=version)


def cat_photo_high(rng, index):
    symbol, data = high_version_symbol(rng, index, 7, (40, 300))
    fov = rng.uniform(20, 60) if rng.random() < 0.6 else 0.0
    image, note = photograph(rng, symbol, rng.uniform(2.0, 3.0), rng.uniform(0, 30), fov=fov)
    return image, [data], version_note(symbol) + " " + note


def cat_lighting(rng, index):
    symbol, data = make_symbol(rng, index)
    image, note = photograph(rng, symbol, rng.uniform(3.0, 6.0), rng.uniform(0, 30), light=0.7,
                             glare=0.85 if index % 2 else 0.0)
    return image, [data], version_note(symbol) + " " + note


def cat_glare_alignment(rng, index):
    symbol, data = make_symbol(rng, index)
    if symbol.side < 25:
        symbol = symbol_qrencode(data, rng.choice("LM"), version=rng.randint(2, 6))
    image, note = photograph(rng, symbol, rng.uniform(3.0, 6.0), rng.uniform(5, 35), glare_alignment=True)
    return image, [data], version_note(symbol) + " " + note


SHORT_TEXTS = ["TICKET-%04d", "SEAT %d", "ex.io/%d", "ROOM %d", "id=%d", "Gate %d B", "%d"]


def cat_steep(rng, index):
    version = 1 + index % 2
    text = (rng.choice(SHORT_TEXTS) % rng.randint(1, 9999)).encode("utf-8")
    symbol = symbol_qrencode(text, rng.choice("LM"), version=version)
    image, note = photograph(rng, symbol, rng.uniform(4.0, 7.0), rng.uniform(40, 60))
    return image, [text], version_note(symbol) + " " + note


# ---------------------------------------------------------------- harder photographs


def cat_steeper(rng, index):
    """Seen from a steep angle and close: the near side several times the far one; versions 1 to 10."""
    version = 1 + index % 10
    if version <= 2:
        text = (rng.choice(SHORT_TEXTS) % rng.randint(1, 9999)).encode("utf-8")
    else:
        text = long_text(rng, rng.randint(HIGH_BYTES_M[version - 1] // 2 + 1, HIGH_BYTES_M[version] // 2 + 1)).encode("utf-8")
    symbol = symbol_qrencode(text, rng.choice("LM"), version=version)
    image, note = photograph(rng, symbol, rng.uniform(4.0, 7.0), rng.uniform(42, 60), distance=(0.9, 1.5))
    return image, [text], version_note(symbol) + " " + note


def lcd_panel(rng, symbol):
    """The symbol on a monitor or phone screen, magnified: each screen pixel a cell of red, green and
    blue stripes with a dark grid between cells; light modules lit, dark ones glowing faintly."""
    scale = rng.choice([2, 3, 4])          # screen pixels a module
    cell = 6                               # image pixels a screen pixel
    quiet = 4 + rng.randint(0, 4)
    grid = rng.randint(0, 40)              # how much the gaps between cells let through
    black = rng.randint(5, 35)
    tint = rng.choice([(255, 255, 255), (255, 246, 230), (230, 240, 255)])
    n = symbol.side + 2 * quiet
    bezel = rng.randint(3, 10) * scale     # the dark frame around the lit area, in screen pixels
    screen = n * scale + 2 * bezel
    width = screen * cell
    out = bytearray(width * width * 3)
    cells = {}
    for lit in (False, True):
        rows = []
        for y in range(cell):
            row = bytearray()
            for x in range(cell):
                stripe = min(2, x * 3 // cell)
                gap = y == cell - 1 or x == cell - 1
                colour = [0, 0, 0]
                level = tint[stripe] if lit else black
                colour[stripe] = level * grid // 255 if gap else level
                row += bytes(colour)
            rows.append(bytes(row))
        cells[lit] = rows
    dark_screen = [bytes(3 * cell) for _ in range(cell)]
    for sy in range(screen):
        my = (sy - bezel) // scale - quiet
        strip = [bytearray() for _ in range(cell)]
        for sx in range(screen):
            mx = (sx - bezel) // scale - quiet
            if sx < bezel or sy < bezel or sx >= screen - bezel or sy >= screen - bezel:
                pattern = dark_screen
            elif 0 <= mx < symbol.side and 0 <= my < symbol.side and symbol.modules[my * symbol.side + mx]:
                pattern = cells[False]
            else:
                pattern = cells[True]
            for y in range(cell):
                strip[y] += pattern[y]
        for y in range(cell):
            start = (sy * cell + y) * width * 3
            out[start:start + width * 3] = strip[y]
    return Image(width, width, 3, out), scale, cell, bezel + quiet * scale


def shift_channels(image, dx_red, dx_blue, dy):
    """Lateral colour fringes: red and blue moved against green by whole pixels."""
    w, h = image.width, image.height
    d = image.data
    out = bytearray(d)
    for y in range(h):
        for channel, dx, ddy in ((0, dx_red, dy), (2, dx_blue, -dy)):
            sy = min(h - 1, max(0, y - ddy))
            for x in range(w):
                sx = min(w - 1, max(0, x - dx))
                out[(y * w + x) * 3 + channel] = d[(sy * w + sx) * 3 + channel]
    return Image(w, h, 3, out)


def cat_lcd(rng, index):
    """A code on a screen, photographed: the subpixel grid resampled by the camera (moire), a slight
    blur, colour fringes, noise."""
    symbol, data = make_symbol(rng, index)
    if symbol.side > 57:
        symbol = symbol_qrencode(data, "L")
    panel, scale, cell, inset = lcd_panel(rng, symbol)
    # Camera pixels a screen pixel: near the sensor's pitch, where the grid beats with it.
    pitch = rng.uniform(1.1, 2.6)
    module_px = pitch * scale
    tilt = rng.uniform(0, 30)
    corners = tilt_corners(panel.width, panel.height, tilt, rng.uniform(0, 180), rng.uniform(0, 360),
                           rng.uniform(1.2, 3.0), 2 * pitch / cell)
    xs, ys = [p[0] for p in corners], [p[1] for p in corners]
    pad = rng.randint(8, 40)
    left, top = min(xs) - pad, min(ys) - pad
    width, height = int(max(xs) - left + pad), int(max(ys) - top + pad)
    pairs = ["%d,%d %.2f,%.2f" % (sx, sy, px - left, py - top)
             for (sx, sy), (px, py) in zip(((0, 0), (panel.width, 0), (panel.width, panel.height), (0, panel.height)),
                                           corners)]
    surround = "rgb(%d,%d,%d)" % tuple(rng.randint(10, 60) for _ in range(3))
    # Point samples at twice the camera's resolution, then each camera pixel their mean: the
    # sensor integrates, but nothing filters the grid out before it.
    image = magick_image(panel, ["-virtual-pixel", "background", "-background", surround, "-filter", "Point",
                                 "-define", "distort:viewport=%dx%d+0+0" % (width, height),
                                 "-distort", "Perspective", "  ".join(pairs), "+repage",
                                 "-filter", "Box", "-resize", "50%"])
    fringe = rng.choice([0, 1, 1, 2])
    if fringe:
        image = shift_channels(image, fringe, -fringe, rng.choice([-1, 0, 1]) if fringe > 1 else 0)
    sigma = rng.uniform(0.3, 0.9)
    # The camera's exposure brings the lit screen (a third of each cell lit) up to white.
    gain = rng.uniform(2.6, 3.4)
    image = magick_image(image, ["-blur", "0x%.2f" % sigma, "-evaluate", "Multiply", "%.2f" % gain])
    image = to_grey(image)
    add_noise(image, rng, rng.uniform(1.5, 5.0), 0)
    note = "%s v%d %d screen px a module, %.2f camera px a screen px, tilt %.1f fringe %d blur %.2f gain %.2f" % (
        symbol.source, (symbol.side - 17) // 4, scale, pitch, tilt, fringe, sigma, gain)
    if rng.random() < 0.5:
        quality = rng.randint(75, 92)
        image = jpeg_round_trip(image, quality)
        note += " q%d" % quality
    return image, [data], note + " module %.2f px" % module_px


def cat_closeup(rng, index):
    """The code fills the frame: large modules, a thin or clipped quiet zone, a mild lens bulge."""
    symbol, data = make_symbol(rng, index)
    module_px = max(5.0, min(rng.uniform(500.0, 900.0) / (symbol.side + 2), 16.0))
    crop = [0.0, 0.2, 0.4, 0.7, 1.0, 1.5][index % 6]
    # Held square to the code: a small turn from one of the four sides.
    roll = 90 * rng.randint(0, 3) + rng.uniform(-12, 12)
    image, note = photograph(rng, symbol, module_px, rng.uniform(0, 18), margin=4, crop=crop, roll=roll,
                             light=0.4 if index % 3 == 0 else 0.0)
    if index % 2:
        bulge = rng.uniform(0.02, 0.06)
        image = magick_image(image, ["-virtual-pixel", "edge", "-distort", "Barrel", "0 0 %.3f" % -bulge])
        note += " barrel %.3f" % bulge
    return image, [data], version_note(symbol) + " " + note


def cat_glare_spot(rng, index):
    """Small clipped highlights (one on a finder when there are several) and uneven light."""
    symbol, data = make_symbol(rng, index)
    image, note = photograph(rng, symbol, rng.uniform(3.0, 6.0), rng.uniform(0, 30),
                             light=0.6 if index % 2 else 0.35, spots=1 + index % 4)
    return image, [data], version_note(symbol) + " " + note


def cat_photo_v20(rng, index):
    """Versions 20 to 40 photographed at 2 to 4 pixels a module, tilted, noisy."""
    symbol, data = high_version_symbol(rng, index, 20, (150, 600))
    image, note = photograph(rng, symbol, rng.uniform(2.0, 4.0), rng.uniform(10, 35), distance=(1.0, 2.0),
                             noise=(3.0, 9.0), light=0.3 if index % 3 == 0 else 0.0)
    return image, [data], version_note(symbol) + " " + note


CATEGORIES = [
    ("clean", cat_clean),
    ("tiny", cat_tiny),
    ("scaled", cat_scaled),
    ("jpeg", cat_jpeg),
    ("blur", cat_blur),
    ("contrast", cat_contrast),
    ("inverted", cat_inverted),
    ("rot90", cat_rot_exact),
    ("angle", cat_angles),
    ("screen", cat_screen),
    ("quiet", cat_quiet),
    ("highver", cat_high),
    ("noise", cat_noise),
    ("perspect", cat_perspective),
    ("several", cat_several),
    ("kanji", cat_kanji),
    ("sjis8", cat_sjis_bytes),
    ("gb2312", cat_gb2312_bytes),
    ("latin1", cat_latin1_bytes),
    ("eci", cat_eci),
    ("mirrored", cat_mirrored),
    ("tilt", cat_tilt),
    ("curved", cat_curved),
    ("photohigh", cat_photo_high),
    ("lighting", cat_lighting),
    ("glarealign", cat_glare_alignment),
    ("steep", cat_steep),
    ("steeper", cat_steeper),
    ("lcd", cat_lcd),
    ("closeup", cat_closeup),
    ("glarespot", cat_glare_spot),
    ("photov20", cat_photo_v20),
]


# ---------------------------------------------------------------- driver


def image_name(index):
    return "%03d" % index


def make_one(out, category, index):
    maker = dict(CATEGORIES)[category]
    rng = random.Random("%s:%d" % (category, index))
    image, truths, note = maker(rng, index)
    image = to_grey(image)
    folder = os.path.join(out, category)
    os.makedirs(folder, exist_ok=True)
    base = os.path.join(folder, image_name(index))
    with open(base + ".pgm", "wb") as f:
        f.write(image.to_pnm())
    with open(base + ".txt", "wb") as f:
        f.write(truths[0])
    for k, truth in enumerate(truths[1:], 1):
        with open(base + ".alt%d.txt" % k, "wb") as f:
            f.write(truth)
    return category, index, "%dx%d %s" % (image.width, image.height, note)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True, help="output folder")
    parser.add_argument("--count", type=int, default=30, help="images per category")
    parser.add_argument("--symbol-tool", help="path of corpus_symbol (tesmo's encoder helper)")
    parser.add_argument("--select", help="only these images, e.g. blur:3,tiny:7")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = parser.parse_args()

    global SYMBOL_TOOL
    SYMBOL_TOOL = args.symbol_tool
    if args.select:
        tasks = []
        for item in args.select.split(","):
            category, index = item.split(":")
            if category not in dict(CATEGORIES):
                parser.error("unknown category %s" % category)
            tasks.append((category, int(index)))
    else:
        tasks = [(name, i) for name, _ in CATEGORIES for i in range(args.count)]
    os.makedirs(args.out, exist_ok=True)

    results = {}
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs),
                                                initializer=_init_worker, initargs=(SYMBOL_TOOL,)) as pool:
        futures = [pool.submit(make_one, args.out, c, i) for c, i in tasks]
        for future in futures:
            category, index, note = future.result()
            results[(category, index)] = note
    with open(os.path.join(args.out, "manifest.tsv"), "w", encoding="utf-8") as f:
        for category, index in tasks:
            f.write("%s\t%s/%s.pgm\t%s\n" % (category, category, image_name(index), results[(category, index)]))
    print("generated %d images in %s" % (len(tasks), args.out))


def _init_worker(tool):
    global SYMBOL_TOOL
    SYMBOL_TOOL = tool


if __name__ == "__main__":
    sys.exit(main())
