"""The mascot: a round blue bird, drawn from svg/mascot.svg in poses computed per frame.

Each animation is a function of the phase t in [0, 1) that returns a Pose; variants differ only by
the accessory: "" is the bird alone, "3" (a lesson's test) wears glasses, "2" (tests and exams)
a graduation cap. Frames are designed in a FRAME box; "hd/" sheets show them at HD pixels and
"sd/" sheets at SD pixels, 1.75 times smaller, because the sprite scales itself by 1.75 there.
"""
import math
from dataclasses import dataclass, replace

from sheets import Frame

FRAME = (280, 315)
HD = (280, 315)
SD = (160, 180)
VARIANTS = ("", "2", "3")
INK = "#323232"


@dataclass(frozen=True)
class Pose:
    dx: float = 0.0  # body offset
    dy: float = 0.0
    lean: float = 0.0  # degrees, around the feet
    squash: float = 0.0  # > 0 flattens the body, < 0 stretches it
    wing_l: float = 0.0  # degrees a wing is raised outwards; negative tucks it in
    wing_r: float = 0.0
    look: tuple = (0.0, 0.0)  # pupil offset
    blink: float = 0.0  # 0 open, 1 closed
    eyes: str = "open"  # "open", "happy" or "sad"
    brows: float = 0.0  # > 0 worried (inner ends up), < 0 raised
    beak: float = 0.0  # how far the beak is open, 0..1
    cheeks: float = 0.45
    extra: str = ""  # overlay drawn outside the body (sparkles, badges, bubbles)


def _wave(t, count=1.0):
    return math.sin(2 * math.pi * t * count)


def _bump(t, start, end):
    """0 outside [start, end], rising to 1 and back inside it."""
    if t <= start or t >= end:
        return 0.0
    return math.sin(math.pi * (t - start) / (end - start))


def _eyes(pose):
    parts = []
    for cx in (108, 172):
        if pose.eyes == "happy":
            parts.append(f'<path d="M{cx - 19} 172 Q{cx} 146 {cx + 19} 172" fill="none" '
                         f'stroke="{INK}" stroke-width="8" stroke-linecap="round"/>')
            continue
        lx, ly = pose.look
        if pose.eyes == "sad":
            ly += 5
        open_y = max(0.08, 1.0 - pose.blink)
        parts.append(f'<g transform="translate(0 165) scale(1 {open_y:.3f}) translate(0 -165)">'
                     f'<circle cx="{cx}" cy="165" r="28" fill="#FFFFFF"/>'
                     f'<circle cx="{cx + lx:.1f}" cy="{168 + ly:.1f}" r="14" fill="{INK}"/>'
                     f'<circle cx="{cx + lx + 5:.1f}" cy="{162 + ly:.1f}" r="5" '
                     'fill="#FFFFFF"/></g>')
    return "".join(parts)


def _brows(pose):
    if pose.eyes == "happy" or abs(pose.brows) < 0.05:
        return ""
    slant = 10 * max(pose.brows, 0.0)  # worried: inner ends up
    y = 126 + 14 * min(pose.brows, 0.0)  # surprised: both brows higher
    return (f'<path d="M88 {y + slant:.1f} Q106 {y - 6:.1f} 124 {y - slant:.1f} '
            f'M156 {y - slant:.1f} Q174 {y - 6:.1f} 192 {y + slant:.1f}" '
            f'fill="none" stroke="{INK}" stroke-width="7" stroke-linecap="round"/>')


def _beak(pose):
    drop = 30 * pose.beak
    jaw = 200 + drop * 0.6  # the lower beak's corners
    return (f'<path d="M124 198 Q140 {206 + drop:.1f} 156 198 Z" fill="#9B3A2A"/>'
            f'<path d="M126 {jaw:.1f} Q140 {212 + drop:.1f} 154 {jaw:.1f} '
            f'Q140 {4 + jaw:.1f} 126 {jaw:.1f} Z" fill="#E08A10"/>'
            '<path d="M120 190 Q140 182 160 190 L140 206 Z" fill="#F5A623" stroke="#F5A623" '
            'stroke-width="4" stroke-linejoin="round"/>')


def _accessory(variant):
    if variant == "3":
        return (f'<g fill="none" stroke="{INK}" stroke-width="6">'
                '<circle cx="108" cy="165" r="33"/><circle cx="172" cy="165" r="33"/>'
                '<path d="M141 160 Q140 152 139 160 M75 160 L56 150 M205 160 L224 150"/></g>')
    if variant == "2":
        return (f'<path d="M140 56 L214 84 L140 112 L66 84 Z" fill="{INK}"/>'
                f'<path d="M100 98 V118 Q140 134 180 118 V98 L140 112 Z" fill="#1F1F1F"/>'
                '<path d="M140 84 L196 100 V132" fill="none" stroke="#F5A623" stroke-width="5" '
                'stroke-linecap="round"/><circle cx="196" cy="136" r="8" fill="#F5A623"/>')
    return ""


def _sparkle(x, y, size, colour="#FFC83D"):
    s = size
    return (f'<path d="M{x} {y - s} Q{x} {y} {x + s} {y} Q{x} {y} {x} {y + s} Q{x} {y} {x - s} {y} '
            f'Q{x} {y} {x} {y - s} Z" fill="{colour}"/>')


def _badge(kind, scale, x=232, y=60):
    if scale <= 0.01:
        return ""
    colour, glyph = {"right": ("#62C162", "M-16 0 L-5 11 L16 -12"),
                     "wrong": ("#D15047", "M-12 -12 L12 12 M12 -12 L-12 12")}[kind]
    return (f'<g transform="translate({x} {y}) scale({scale:.3f})"><circle r="30" fill="{colour}"/>'
            f'<path d="{glyph}" fill="none" stroke="#FFFFFF" stroke-width="9" '
            'stroke-linecap="round" stroke-linejoin="round"/></g>')


def idle(t):
    blink = _bump(t, 0.44, 0.54)
    return Pose(dy=2 * _wave(t), squash=0.012 * _wave(t), blink=blink,
                wing_l=3 * _wave(t), wing_r=-3 * _wave(t))


def idle_1(t):
    wave = _bump(t, 0.1, 0.9)
    return Pose(dy=2 * _wave(t), wing_r=wave * (140 + 18 * _wave(t, 3)), lean=-3 * wave,
                beak=0.3 * wave, look=(3 * wave, -2 * wave), blink=_bump(t, 0.9, 0.99))


def look(t):
    side = 0.0
    if t < 0.45:
        side = -_bump(t, 0.05, 0.45)
    elif t > 0.5:
        side = _bump(t, 0.5, 0.9)
    return Pose(look=(12 * side, -1), lean=-4 * side, dx=3 * side, brows=-0.6 * abs(side),
                blink=_bump(t, 0.45, 0.5))


def answ_cor_1(t):
    jump = _bump(t, 0.15, 0.75)
    crouch = _bump(t, 0.0, 0.18) + _bump(t, 0.72, 0.95)
    glow = _bump(t, 0.2, 1.0)
    extra = "".join(_sparkle(x, y, 6 + 12 * glow) for x, y in ((42, 70), (240, 48), (250, 170)))
    return Pose(dy=-42 * jump, squash=0.08 * crouch - 0.05 * jump, wing_l=120 * jump + 10,
                wing_r=120 * jump + 10, eyes="happy", beak=0.8, cheeks=0.8, extra=extra)


def answ_cor_2(t):
    nod = _wave(t, 2)
    pop = min(1.0, t * 4) * (1.0 + 0.15 * _bump(t, 0.2, 0.4))
    return Pose(dy=4 * abs(nod), lean=3 * nod, wing_l=40 + 30 * abs(nod), wing_r=40 + 30 * abs(nod),
                eyes="happy", beak=0.6, cheeks=0.8, extra=_badge("right", pop))


def answ_incor_1(t):
    shake = _wave(t, 3) * _bump(t, 0.0, 0.8)
    return Pose(dx=10 * shake, lean=5 * shake, look=(-8 * shake, 4), eyes="sad", brows=0.9,
                wing_l=-10, wing_r=-10, cheeks=0.2,
                extra=_badge("wrong", min(1.0, t * 5), x=48, y=62))


def answ_incor_2(t):
    droop = min(1.0, t * 3) * (1.0 - _bump(t, 0.85, 1.0) * 0.3)
    drop_y = 100 + 70 * min(1.0, max(0.0, (t - 0.2) / 0.7))
    sweat = (f'<path d="M214 {drop_y:.1f} Q224 {drop_y + 16:.1f} 214 {drop_y + 22:.1f} '
             f'Q204 {drop_y + 16:.1f} 214 {drop_y:.1f} Z" fill="#9ED8F3"/>') if t > 0.15 else ""
    return Pose(dy=10 * droop, squash=0.06 * droop, lean=-2 * droop, wing_l=-15 * droop,
                wing_r=-15 * droop, eyes="sad", brows=1.0, blink=0.35 * droop, look=(0, 6),
                cheeks=0.15, extra=sweat)


def speak_1(t):
    return Pose(beak=abs(math.sin(math.pi * t * 6)), dy=1.5 * _wave(t, 2), lean=2 * _wave(t),
                wing_r=35 + 25 * _wave(t, 2), look=(2, -2))


def speak_2(t):
    dots = "".join(f'<circle cx="{206 + 22 * i}" cy="58" r="7" fill="#FFFFFF" '
                   f'fill-opacity="{1.0 if t * 4 > i + 0.5 else 0.3}"/>' for i in range(3))
    bubble = ('<path d="M190 30 H262 A16 16 0 0 1 278 46 V70 A16 16 0 0 1 262 86 H214 L196 102 '
              'V86 H190 A16 16 0 0 1 174 70 V46 A16 16 0 0 1 190 30 Z" fill="#05AAEF"/>')
    return Pose(beak=abs(math.sin(math.pi * t * 5)), dy=2 * _wave(t), wing_l=30 + 20 * _wave(t, 2),
                look=(4, -3), extra=bubble + dots)


ANIMATIONS = {  # name: (pose function, frames); 0.05 s a frame
    "_idle": (idle, 40),
    "_idle_1": (idle_1, 40),
    "_look": (look, 40),
    "_answ_cor_1": (answ_cor_1, 30),
    "_answ_cor_2": (answ_cor_2, 30),
    "_answ_incor_1": (answ_incor_1, 30),
    "_answ_incor_2": (answ_incor_2, 30),
    "_speak_1": (speak_1, 24),
    "_speak_2": (speak_2, 24),
}


def draw(templates, pose, variant=""):
    """The SVG content of one frame in the FRAME box."""
    return templates.fill("mascot.svg", dx=pose.dx, dy=pose.dy, lean=pose.lean,
                          sx=1 + pose.squash, sy=1 - pose.squash, cheek_r=5 + 8 * pose.cheeks,
                          shadow=70 + 0.3 * pose.dy, shadow_dy=-pose.dy,
                          wing_l=pose.wing_l, wing_r=-pose.wing_r,
                          eyes=_eyes(pose), brows=_brows(pose), beak=_beak(pose),
                          accessory=_accessory(variant), extra=pose.extra)


def frames(templates, variant, name):
    """The frames of animation "kovo" + variant + name, named as the sprite asks for them."""
    pose_at, count = ANIMATIONS[name]
    animation = "kovo" + variant + name
    return [Frame(f"{animation}/{i:04d}", draw(templates, pose_at(i / count), variant))
            for i in range(count)]


def split(items, parts=3):
    """Consecutive, nearly equal parts: frames 0000.. go to sheet -0, then -1, then -2."""
    size = math.ceil(len(items) / parts)
    return [items[i * size:(i + 1) * size] for i in range(parts)]


WAVING = replace(idle_1(0.35), blink=0.0)
PEEKING = Pose(beak=0.35, look=(0, 4), cheeks=0.7)


def placed(templates, pose, x, y, height, variant="", view=(0, 0) + FRAME):
    """The mascot as a nested picture `height` high with its top-left corner at (x, y)."""
    width = height * view[2] / view[3]
    return (f'<svg x="{x}" y="{y}" width="{width:.1f}" height="{height}" '
            f'viewBox="{" ".join(str(v) for v in view)}">{draw(templates, pose, variant)}</svg>')
