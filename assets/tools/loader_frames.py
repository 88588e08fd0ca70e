"""The loader: 36 frames "Loader1.png" ... "Loader36.png" of a blue arc turning on a white disc,
one turn in 36 frames (1.2 s at 1/30 s a frame), the arc breathing between a quarter and
two thirds of the circle. The disc keeps it visible on blue screens as well as on white ones.
"""
import math

from sheets import Frame

FRAME = (64, 64)  # design box of a frame
PIXELS = (72, 72)  # a frame in the sheet; the sprite scales itself by 2, so it shows 144 wide
COUNT = 36


def frames(templates):
    result = []
    for i in range(COUNT):
        t = i / COUNT
        sweep = 90 + 150 * (0.5 - 0.5 * math.cos(2 * math.pi * t))
        end = math.radians(sweep - 90)
        result.append(Frame(f"Loader{i + 1}.png", templates.fill(
            "loader.svg", angle=360 * t, large=int(sweep > 180),
            end_x=f"{32 + 18 * math.cos(end):.2f}", end_y=f"{32 + 18 * math.sin(end):.2f}")))
    return result
