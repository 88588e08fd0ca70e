"""Course pictures: the start preview of every course and the picture of every theme.

Each course takes a colour scheme by its place in the course list; each theme takes the motif its
title names, else one by its number. Theme pictures exist twice: "<key>_preview/theme-N.png" at
the full design width and "<key>_preview_lr/theme-N.png" for low-resolution screens at two
thirds of it.
"""
from dataclasses import replace
from xml.sax.saxutils import escape

import mascot
from render import Job, document

SCHEMES = [  # background, darker ground, accent, ink
    ("#22ADEC", "#0A7FB5", "#F5A623", "#1D5F80"),
    ("#62C162", "#3E8E3E", "#FFC83D", "#2F6B2F"),
    ("#2BB3A3", "#1B7F74", "#FFC83D", "#175E56"),
    ("#7B6FD6", "#5247A8", "#FFC83D", "#3A3280"),
    ("#F5A623", "#C9831A", "#D15047", "#7A4A0A"),
    ("#3D7FD1", "#25569A", "#62C162", "#1C3F70"),
    ("#D15047", "#9E342D", "#FFC83D", "#6E221D"),
]
MOTIFS = ["chat", "book", "house", "clock", "cup", "globe", "plane", "music", "calendar"]
KEYWORDS = [  # stems of words of a theme title (lower case) and the motif they call for
    (("аэропорт", "самол", "полёт", "путеш", "поездк"), "plane"),
    (("кафе", "ресторан", "еда", "кофе", "завтрак", "обед", "кухн"), "cup"),
    (("город", "дом", "семь", "квартир"), "house"),
    (("знаком", "привет", "общени", "разговор", "диалог"), "chat"),
    (("время", "час", "утро", "вечер"), "clock"),
    (("день", "недел", "месяц", "календар", "дата"), "calendar"),
    (("стран", "мир", "язык"), "globe"),
    (("музык", "песн", "кино", "хобби"), "music"),
]
THEME = (1536, 640)
THEME_LR = (1024, 427)
PREVIEW = (1000, 360)
THEME_POSES = [mascot.WAVING, mascot.idle(0.0), mascot.answ_cor_2(0.6), mascot.look(0.25)]


def motif_for(number, title):
    """The motif a theme's title names, else one by the theme's number."""
    words = title.lower()
    for stems, motif in KEYWORDS:
        if any(stem in words for stem in stems):
            return motif
    return MOTIFS[(number - 1) % len(MOTIFS)]


def theme_svg(templates, scheme, number, title):
    bg, dark, accent, ink = scheme
    motif = templates.fill(f"motifs/{motif_for(number, title)}.svg", ink=ink, accent=accent)
    pose = THEME_POSES[(number - 1) % len(THEME_POSES)]
    return document(*THEME, templates.fill(
        "theme.svg", bg=bg, dark=dark, motif=motif,
        mascot=mascot.placed(templates, pose, 360, 250, 330)))


def preview_svg(templates, scheme, course, level):
    """Steps up to the course's level, the mascot on the highest, the level's letter and name."""
    bg = scheme[0]
    steps, top = [], 0
    for i in range(6):
        height = 50 + 34 * i
        lit = i < level
        steps.append(f'<rect x="{110 + 66 * i}" y="{330 - height}" width="58" '
                     f'height="{height + 40}" rx="12" fill="#FFFFFF" '
                     f'fill-opacity="{0.95 if lit else 0.25}"/>')
        if lit:
            top = (110 + 66 * i - 10, 330 - height)
    happy = replace(mascot.answ_cor_2(0.6), extra="")
    bird = mascot.placed(templates, happy, top[0] - 46, top[1] - 190, 200)
    return document(*PREVIEW, templates.fill(
        "course_preview.svg", bg=bg, steps="".join(steps), halo_x=top[0] + 43,
        halo_y=top[1] - 95, mascot=bird, letter=escape(course.letter),
        level=escape(course.level), level_size=min(40, int(720 / max(1, len(course.level))))))


def jobs(templates, courses):
    """Render jobs for the catalogue's courses (catalog.Course), the fallback one first."""
    result = []
    for index, course in enumerate(courses):
        scheme = SCHEMES[index % len(SCHEMES)]
        result.append(Job(f"assets/{course.key}_start_preview.png",
                          preview_svg(templates, scheme, course, min(6, index + 1)), *PREVIEW))
        for number, title in course.themes.items():
            svg = theme_svg(templates, scheme, number, title)
            folder = f"assets/{course.key}_preview"
            result.append(Job(f"{folder}/theme-{number}.png", svg, *THEME))
            result.append(Job(f"{folder}_lr/theme-{number}.png", svg, *THEME_LR))
    return result
