#!/usr/bin/env python3
"""Reads the resources of a Windows exe straight from its file, as Explorer finds them.

  pe_resources.py icons EXE      the first icon group: one line "SIZE FORMAT" per image (FORMAT
                                 png or dib), after checking each image is whole, of its stated
                                 size, and drawn (transparent and opaque, dark and light pixels)
  pe_resources.py manifest EXE   the version attribute of the manifest's assemblyIdentity
Exit status 1 with a message on stderr when the resource is missing or malformed.
"""
import re
import struct
import sys
import zlib

RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24


class Fail(Exception):
    pass


def resources(data):
    """{type: {name: bytes}} of the first language of each resource."""
    if data[:2] != b"MZ":
        raise Fail("not an exe")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise Fail("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if resource_size == 0:
        raise Fail("no resources")
    table = []
    for i in range(sections):
        _, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, optional + optional_size + 40 * i)
        table.append((vaddr, max(vsize, rawsize), rawptr))

    def offset(rva):
        for vaddr, size, rawptr in table:
            if vaddr <= rva < vaddr + size:
                return rawptr + rva - vaddr
        raise Fail("address outside the sections")

    base = offset(resource_rva)

    def entries(at):
        named, ids = struct.unpack_from("<HH", data, base + at + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
            yield name, target

    found = {}
    for type_id, type_target in entries(0):
        for name, name_target in entries(type_target & 0x7FFFFFFF):
            language_target = next(entries(name_target & 0x7FFFFFFF))[1]
            rva, size = struct.unpack_from("<II", data, base + language_target)
            found.setdefault(type_id, {})[name] = data[offset(rva):offset(rva) + size]
    return found


def png_pixels(image):
    """Width, height and RGBA rows of an 8-bit RGBA PNG, with every chunk's CRC checked."""
    pos, idat, header = 8, b"", None
    while pos < len(image):
        length, kind = struct.unpack_from(">I4s", image, pos)
        body = image[pos + 8:pos + 8 + length]
        if struct.unpack_from(">I", image, pos + 8 + length)[0] != zlib.crc32(kind + body):
            raise Fail(f"PNG chunk {kind} has a wrong CRC")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if not header or header[2:] != (8, 6, 0, 0, 0):
        raise Fail("PNG is not 8-bit RGBA")
    width, height = header[:2]
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up, up_left = previous[i], previous[i - 4] if i >= 4 else 0
            predictor = {0: 0, 1: left, 2: up, 3: (left + up) // 2}.get(kind)
            if kind == 4:
                p = left + up - up_left
                predictor = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - up_left), 2, up_left))[2]
            if predictor is None:
                raise Fail("unknown PNG filter")
            line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def dib_pixels(image):
    size, width, height, planes, bits = struct.unpack_from("<IiiHH", image)
    if size != 40 or planes != 1 or bits != 32 or height != 2 * width:
        raise Fail(f"DIB header {size} {width}x{height} {bits} bit")
    stride, mask_stride = width * 4, (width + 31) // 32 * 4
    if len(image) < 40 + stride * width + mask_stride * width:
        raise Fail("DIB cut short")
    rows = []
    for y in range(width - 1, -1, -1):  # bottom-up BGRA
        line = image[40 + y * stride:40 + (y + 1) * stride]
        rows.append(b"".join(bytes((line[i + 2], line[i + 1], line[i], line[i + 3])) for i in range(0, stride, 4)))
    return width, width, rows


def icons(exe):
    found = resources(open(exe, "rb").read())
    groups = found.get(RT_GROUP_ICON)
    if not groups:
        raise Fail("no icon group")
    group = groups[min(groups)]
    reserved, kind, count = struct.unpack_from("<HHH", group)
    if reserved != 0 or kind != 1:
        raise Fail("malformed icon group")
    lines = []
    for i in range(count):
        width, height, _, _, _, bits, length, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        size = width or 256
        image = found.get(RT_ICON, {}).get(image_id)
        if image is None or len(image) != length:
            raise Fail(f"icon image {image_id} missing")
        is_png = image[:8] == b"\x89PNG\r\n\x1a\n"
        w, h, rows = png_pixels(image) if is_png else dib_pixels(image)
        if (w, h) != (size, height or 256) or bits != 32:
            raise Fail(f"icon image {image_id} is {w}x{h}, listed as {size}")
        pixels = [row[i:i + 4] for row in rows for i in range(0, len(row), 4)]
        opaque = [p for p in pixels if p[3] == 255]
        if not any(p[3] == 0 for p in pixels) or not opaque:
            raise Fail(f"icon image {size} has no transparent corners or no opaque body")
        if not any(max(p[:3]) < 80 for p in opaque) or not any(min(p[:3]) > 200 for p in opaque):
            raise Fail(f"icon image {size} has no dark or no light pixels")
        lines.append(f"{size} {'png' if is_png else 'dib'}")
    return "\n".join(lines)


def manifest(exe):
    found = resources(open(exe, "rb").read()).get(RT_MANIFEST)
    if not found:
        raise Fail("no manifest")
    text = found[min(found)].decode("utf-8")
    match = re.search(r"<assemblyIdentity\b[^>]*\bversion=\"([^\"]*)\"", text)
    if not match:
        raise Fail("manifest without assemblyIdentity version")
    return match.group(1)


if __name__ == "__main__":
    try:
        print({"icons": icons, "manifest": manifest}[sys.argv[1]](sys.argv[2]))
    except (Fail, KeyError, IndexError, struct.error, zlib.error, UnicodeDecodeError) as error:
        print(f"pe_resources: {error!r}", file=sys.stderr)
        sys.exit(1)
