"""Renders a contact sheet of the built resources, to look at them all at once.

    contact_sheet.py RESOURCES OUT.png

Buttons and fields are shown stretched to a button's size the way the screens stretch them
(nine slices, corners kept); icons on the colour they are shown on; the mascot as every frame
of every animation of one variant, and the loader as all its frames.
"""
import base64
import re
import subprocess
import sys
import tempfile
from pathlib import Path

import mascot

CELL = 230
COLUMNS = 8
BLUE = "#05AAEF"


def _uri(path: Path):
    return "data:image/png;base64," + base64.b64encode(path.read_bytes()).decode()


def _size(path: Path):
    data = path.read_bytes()
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def _nine_slice(uri, w, h, tw, th):
    """The picture stretched to (tw, th) with its corners (a third of each side) unscaled."""
    cx, cy = w // 3, h // 3
    xs = [(0, cx, 0, cx), (cx, w - 2 * cx, cx, tw - 2 * cx), (w - cx, cx, tw - cx, cx)]
    ys = [(0, cy, 0, cy), (cy, h - 2 * cy, cy, th - 2 * cy), (h - cy, cy, th - cy, cy)]
    parts = []
    for sx, sw, dx, dw in xs:
        for sy, sh, dy, dh in ys:
            parts.append(f'<svg x="{dx}" y="{dy}" width="{dw}" height="{dh}" '
                         f'viewBox="{sx} {sy} {sw} {sh}" preserveAspectRatio="none">'
                         f'<image href="{uri}" width="{w}" height="{h}"/></svg>')
    return "".join(parts)


STRETCHED = re.compile(r"(buttons/(?!sound|video)|Zintra/(zintra|answer)|textField|square|"
                       r"whiteRect|slider|scrollSquare)")
ON_BLUE = re.compile(r"(whiteArrow2|feedback\.png|cross_thin|sound_icon|snail|zoom_icon|"
                     r"reconnect|vk\.|facebook|googleplus|apple_logo|card/|sk\.png|whiteRect|"
                     r"close2|whitePixel|square)")


def cells(resources: Path):
    pictures = sorted(p for p in resources.rglob("*.png")
                      if "animations" not in p.parts and "_preview" not in str(p))
    for path in pictures:
        rel = str(path.relative_to(resources))
        yield rel, path


def main():
    resources, out = Path(sys.argv[1]), Path(sys.argv[2])
    body, x, y = [], 0, 0
    for rel, path in cells(resources):
        w, h = _size(path)
        uri = _uri(path)
        bg = BLUE if ON_BLUE.search(rel) else "#FFFFFF"
        body.append(f'<rect x="{x + 4}" y="{y + 4}" width="{CELL - 8}" height="{CELL - 8}" '
                    f'rx="10" fill="{bg}" stroke="#D5DEE5"/>')
        box = CELL - 30
        if STRETCHED.search(rel) and w <= 130:
            tw, th = box - 10, min(box - 60, 125) if h > 40 else h
            body.append(f'<g transform="translate({x + 15} {y + 15 + (box - 20 - th) / 2})">'
                        f'{_nine_slice(uri, w, h, tw, th)}</g>')
        else:
            scale = min(1.0, (box - 20) / w, (box - 20) / h)
            dw, dh = w * scale, h * scale
            body.append(f'<image href="{uri}" x="{x + (CELL - dw) / 2}" y="{y + 10 + (box - 20 - dh) / 2}" '
                        f'width="{dw}" height="{dh}"/>')
        body.append(f'<text x="{x + CELL / 2}" y="{y + CELL - 12}" font-family="Open Sans" '
                    f'font-size="13" text-anchor="middle" fill="#323232">{rel[len("assets/"):] if rel.startswith("assets/") else rel}</text>')
        x += CELL
        if x >= CELL * COLUMNS:
            x, y = 0, y + CELL
    y += CELL if x else 0
    for folder in ("sd",):
        for name in mascot.ANIMATIONS:
            for sheet in range(3):
                png = resources / f"assets/animations/{folder}/kovo{name}-{sheet}.png"
                w, h = _size(png)
                scale = (CELL * COLUMNS / 3 - 10) / w
                body.append(f'<image href="{_uri(png)}" x="{sheet * CELL * COLUMNS / 3 + 5}" y="{y}" '
                            f'width="{w * scale:.0f}" height="{h * scale:.0f}"/>')
            y += int(h * scale) + 10
    loader = resources / "assets/animations/loader.png"
    w, h = _size(loader)
    body.append(f'<rect x="0" y="{y}" width="{w * 2}" height="{h * 2}" fill="#22ADEC"/>'
                f'<image href="{_uri(loader)}" x="0" y="{y}" width="{w * 2}" height="{h * 2}"/>')
    y += h * 2
    width = CELL * COLUMNS
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{y}" '
           f'viewBox="0 0 {width} {y}"><rect width="{width}" height="{y}" fill="#F0F3E8"/>'
           + "".join(body) + "</svg>")
    with tempfile.NamedTemporaryFile("w", suffix=".svg", dir=out.parent, delete=False) as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "--output", str(out), f.name], check=True)
    Path(f.name).unlink()


if __name__ == "__main__":
    main()
