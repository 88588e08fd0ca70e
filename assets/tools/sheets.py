"""Packs animation frames into sprite sheets: one SVG per sheet and its property list.

Every frame is a nested <svg> placed on a grid, so a whole sheet renders in one rsvg-convert run.
Frames are 2 pixels apart so that filtering never bleeds a neighbour into a frame.
"""
import math
from dataclasses import dataclass
from pathlib import Path

from render import Job, document

GAP = 2


@dataclass(frozen=True)
class Frame:
    name: str  # the frame name the code asks for, e.g. "Loader1.png" or "kovo_idle/0000"
    body: str  # SVG content drawn in the frame's design box


def _grid(count: int):
    columns = max(1, math.ceil(math.sqrt(count)))
    return columns, math.ceil(count / columns)


def plist(texture: str, size, rects) -> str:
    """The property list the engine reads: rects are (name, x, y, w, h) in pixels."""
    parts = ['<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>'
             '<key>frames</key><dict>']
    for name, x, y, w, h in rects:
        parts.append(f'<key>{name}</key><dict>'
                     f'<key>frame</key><string>{{{{{x},{y}}},{{{w},{h}}}}}</string>'
                     '<key>offset</key><string>{0,0}</string>'
                     '<key>rotated</key><false/>'
                     f'<key>sourceColorRect</key><string>{{{{0,0}},{{{w},{h}}}}}</string>'
                     f'<key>sourceSize</key><string>{{{w},{h}}}</string></dict>')
    parts.append('</dict><key>metadata</key><dict><key>format</key><integer>2</integer>'
                 f'<key>textureFileName</key><string>{texture}</string>'
                 f'<key>size</key><string>{{{size[0]},{size[1]}}}</string></dict></dict></plist>\n')
    return "".join(parts)


def sheet(base: str, frames, design_size, pixel_size):
    """Lays out `frames` (designed in a design_size box) at pixel_size each.

    Returns the render job of base + ".png" and the text of base + ".plist"; the texture name
    in the list is relative to the list's own folder.
    """
    fw, fh = pixel_size
    columns, rows = _grid(len(frames))
    width, height = columns * (fw + GAP) - GAP, rows * (fh + GAP) - GAP
    body, rects = [], []
    for i, frame in enumerate(frames):
        x, y = (i % columns) * (fw + GAP), (i // columns) * (fh + GAP)
        body.append(f'<svg x="{x}" y="{y}" width="{fw}" height="{fh}" '
                    f'viewBox="0 0 {design_size[0]} {design_size[1]}">{frame.body}</svg>')
        rects.append((frame.name, x, y, fw, fh))
    job = Job(base + ".png", document(width, height, "".join(body)), width, height)
    return job, plist(Path(base).name + ".png", (width, height), rects)
