"""Renders a contact sheet of the built resources, to look at the whole set at once.

    contact_sheet.py RESOURCES OUT.png

Top: every look of the text button, tile, slot and field, normal beside pressed, stretched to a
button's size the way the screens stretch them (nine slices, corners kept) and titled. Then every
other picture on the colour it is shown on; the mascot's animations frame by frame (every frame
of the plain variant, the middle frame of each animation for the other two); the loader.
"""
import base64
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

sys.dont_write_bytecode = True  # the module below lives in the source tree: no caches there
import mascot  # noqa: E402

WIDTH = 1840
CELL = 230
BLUE = "#05AAEF"
TEXT = "#323232"
ON_BLUE = ("whiteArrow2", "feedback.png", "cross_thin", "sound_icon", "snail", "zoom_icon",
           "reconnect", "vk.", "facebook", "googleplus", "apple_logo", "card/", "sk.png",
           "close2", "whitePixel", "square", "whiteRect")
LOOKS = [  # caption, normal, pressed, title colour
    ("ZintraButton", "buttons/button.png", "buttons/button_prd.png", "#FFFFFF"),
    ("setstroked", "buttons/buttonstroke.png", "buttons/buttonstroke_fill.png", "#16B0F0"),
    ("setgreen", "buttons/buttongreen.png", "buttons/button_prd.png", "#FFFFFF"),
    ("setzintra / complete", "buttons/button_trainings1.png", "buttons/button_trainings1.png",
     "#FFFFFF"),
    ("setwrong", "buttons/button.png", "buttons/button_trainings2.png", "#FFFFFF"),
    ("seterror", "buttons/button_trainings2.png", "buttons/button_prd.png", "#FFFFFF"),
    ("setlink", "buttons/white.png", "buttons/grey.png", TEXT),
    ("setOrange", "buttons/button_orange.png", "buttons/button_orange.png", "#FFFFFF"),
    ("setGray", "buttons/button_grey.png", "buttons/button_grey.png", "#FFFFFF"),
    ("tile: normal, placed", "Zintra/zintra.png", "Zintra/zintra_d.png", TEXT),
    ("tile wrong flash", "Zintra/zintra-red.png", "Zintra/zintra-red.png", TEXT),
    ("slot: idle, active", "Zintra/answer.png", "Zintra/answer_solid.png", TEXT),
    ("field: right", "textField.png", "textFieldr.png", TEXT),
    ("field: wrong", "textField.png", "textFieldw.png", TEXT),
    ("level card", "res/square_shadow.png", "res/square.png", TEXT),
]


def _uri(path: Path):
    return "data:image/png;base64," + base64.b64encode(path.read_bytes()).decode()


def _size(path: Path):
    data = path.read_bytes()[:24]
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def _nine_slice(path: Path, x, y, tw, th):
    """The picture stretched to (tw, th) at (x, y) with its corners (a third of each side) kept.
    Each slice is the whole picture scaled and clipped with crisp edges, so no seam shows."""
    w, h = _size(path)
    uri, cx, cy = _uri(path), w // 3, h // 3
    cols = [(0, cx, 0, cx), (cx, w - 2 * cx, cx, tw - 2 * cx), (w - cx, cx, tw - cx, cx)]
    rows = [(0, cy, 0, cy), (cy, h - 2 * cy, cy, th - 2 * cy), (h - cy, cy, th - cy, cy)]
    parts = []
    for sx, sw, dx, dw in cols:
        for sy, sh, dy, dh in rows:
            key, kx, ky = f"clip{x + dx}_{y + dy}", dw / sw, dh / sh
            left, top = x + dx - sx * kx, y + dy - sy * ky
            parts.append(f'<defs><clipPath id="{key}"><rect x="{x + dx}" y="{y + dy}" '
                         f'width="{dw}" height="{dh}" shape-rendering="crispEdges"/></clipPath>'
                         f'</defs><g clip-path="url(#{key})"><image href="{uri}" width="{w}" '
                         f'height="{h}" transform="translate({left} {top}) scale({kx} {ky})"/></g>')
    return "".join(parts)


def _label(x, y, text, size=14, anchor="middle"):
    return (f'<text x="{x}" y="{y}" font-family="Open Sans" font-size="{size}" fill="{TEXT}" '
            f'text-anchor="{anchor}">{text}</text>')


def looks(resources: Path, y):
    body, bw, bh = [_label(20, y + 30, "Button looks: normal, pressed", 22, "start")], 360, 125
    y += 50
    for i, (caption, normal, pressed, colour) in enumerate(LOOKS):
        x, row_y = 20 + (i % 2) * 910, y + (i // 2) * 175
        body.append(_label(x, row_y + 16, caption, 16, "start"))
        for k, name in enumerate((normal, pressed)):
            bx = x + k * (bw + 30)
            body.append(_nine_slice(resources / "assets" / name, bx, row_y + 26, bw, bh))
            body.append(f'<text x="{bx + bw / 2}" y="{row_y + 26 + bh / 2 + 14}" '
                        f'font-family="Open Sans" font-size="40" fill="{colour}" '
                        f'text-anchor="middle">Продолжить</text>')
    return body, y + (len(LOOKS) + 1) // 2 * 175 + 20


def pictures(resources: Path, y):
    skip = {"assets/" + name for look in LOOKS for name in look[1:3]}
    paths = sorted(p for p in resources.rglob("*.png") if "animations" not in p.parts
                   and "_preview" not in str(p) and str(p.relative_to(resources)) not in skip)
    body, columns = [_label(20, y + 30, "Pictures", 22, "start")], WIDTH // CELL
    y += 50
    for i, path in enumerate(paths):
        rel = str(path.relative_to(resources))
        x, cy = (i % columns) * CELL, y + (i // columns) * CELL
        bg = BLUE if any(key in rel for key in ON_BLUE) else "#FFFFFF"
        body.append(f'<rect x="{x + 4}" y="{cy + 4}" width="{CELL - 8}" height="{CELL - 8}" '
                    f'rx="10" fill="{bg}" stroke="#D5DEE5"/>')
        w, h = _size(path)
        scale = min(1.0, (CELL - 50) / w, (CELL - 50) / h)
        body.append(f'<image href="{_uri(path)}" x="{x + (CELL - w * scale) / 2}" '
                    f'y="{cy + 10 + (CELL - 50 - h * scale) / 2}" width="{w * scale}" '
                    f'height="{h * scale}"/>')
        body.append(_label(x + CELL / 2, cy + CELL - 14, rel.split("/", 1)[1], 13))
    return body, y + (len(paths) + columns - 1) // columns * CELL + 20


def _frames(plist: Path):
    top = ET.parse(plist).getroot().find("dict")
    frames = list(top)[1]
    items = list(frames)
    result = {}
    for key, entry in zip(items[0::2], items[1::2]):
        rect = list(entry)[1].text.strip("{}").replace("},{", ",").split(",")
        result[key.text] = tuple(int(v) for v in rect)
    return result


def _frame(resources, folder, name, number, x, y, height):
    for part in range(3):
        sheet = resources / f"assets/animations/{folder}/{name}-{part}"
        rect = _frames(sheet.with_suffix(".plist")).get(f"{name}/{number:04d}")
        if rect:
            fx, fy, fw, fh = rect
            texture = sheet.with_suffix(".png")
            w, h = _size(texture)
            return (f'<svg x="{x}" y="{y}" width="{height * fw / fh:.1f}" height="{height}" '
                    f'viewBox="{fx} {fy} {fw} {fh}"><image href="{_uri(texture)}" '
                    f'width="{w}" height="{h}"/></svg>')
    return ""


def animations(resources: Path, y):
    body = [_label(20, y + 30, "Mascot: every frame of each animation (sd sheets); then the "
                   "variants \"2\" and \"3\"", 22, "start")]
    y += 50
    for name, (_, count) in mascot.ANIMATIONS.items():
        body.append(_label(20, y + 20, "kovo" + name, 16, "start"))
        step = (WIDTH - 200) / count
        for n in range(count):
            body.append(_frame(resources, "sd", "kovo" + name, n, 190 + n * step, y, 72))
        y += 84
    for variant in ("2", "3"):
        body.append(_label(20, y + 60, f"kovo{variant}, middle frames", 16, "start"))
        for i, (name, (_, count)) in enumerate(mascot.ANIMATIONS.items()):
            body.append(_frame(resources, "hd", f"kovo{variant}{name}", count // 2,
                               190 + i * 180, y, 160))
        y += 175
    loader = resources / "assets/animations/loader.png"
    w, h = _size(loader)
    body.append(_label(20, y + 30, "Loader frames on the start screen's blue", 22, "start"))
    body.append(f'<rect x="0" y="{y + 45}" width="{WIDTH}" height="{h + 20}" fill="#22ADEC"/>'
                f'<image href="{_uri(loader)}" x="20" y="{y + 55}" width="{w}" height="{h}"/>')
    return body, y + h + 80


def main():
    resources, out = Path(sys.argv[1]), Path(sys.argv[2])
    body, y = [], 0
    for section in (looks, pictures, animations):
        part, y = section(resources, y)
        body += part
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{y}" '
           f'viewBox="0 0 {WIDTH} {y}"><rect width="{WIDTH}" height="{y}" fill="#F0F3E8"/>'
           + "".join(body) + "</svg>")
    with tempfile.NamedTemporaryFile("w", suffix=".svg", dir=out.parent, delete=False) as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "--output", str(out), f.name], check=True)
    Path(f.name).unlink()


if __name__ == "__main__":
    main()
