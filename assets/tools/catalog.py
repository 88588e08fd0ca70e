"""Course keys and themes of the sample course, read from its catalogue files.

course_list.json is the server's course list (an array of objects with a "key"); levels/<key>.json
is one course document whose "blocks" are its themes, each numbered by "n" from 0 and titled by
"title". A theme n is shown with the picture "theme-(n + 1).png". Files that are missing or do
not parse give no courses or no themes; the fallback course "class1" with its first theme is
always there, because the screens fall back to its pictures.
"""
import json
from dataclasses import dataclass, field
from pathlib import Path

FALLBACK_COURSE = "class1"


@dataclass
class Course:
    key: str
    letter: str = ""  # "level_letter" of the course list, e.g. "A1"
    level: str = ""  # "level_text", e.g. "Начальный уровень"
    themes: dict = field(default_factory=dict)  # picture number (n + 1): theme title


def _text(entry, key):
    value = entry.get(key)
    return value if isinstance(value, str) else ""


def _load(path: Path):
    try:
        return json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError):
        return None


def _themes(level):
    """{picture number: title} of the themes of one course document."""
    blocks = level.get("blocks") if isinstance(level, dict) else None
    themes = {}
    for block in blocks if isinstance(blocks, list) else []:
        n = block.get("n") if isinstance(block, dict) else None
        if isinstance(n, int) and not isinstance(n, bool) and n >= 0:
            title = block.get("title")
            themes[n + 1] = title if isinstance(title, str) else ""
    return themes


def courses(catalog: Path):
    """Every course of the catalogue in list order, the fallback course first."""
    listed = _load(catalog / "course_list.json")
    found = {FALLBACK_COURSE: Course(FALLBACK_COURSE)}
    for entry in listed if isinstance(listed, list) else []:
        key = _text(entry, "key") if isinstance(entry, dict) else ""
        if key and (key not in found or key == FALLBACK_COURSE):
            found[key] = Course(key, _text(entry, "level_letter"), _text(entry, "level_text"))
    for course in found.values():
        course.themes = _themes(_load(catalog / "levels" / f"{course.key}.json"))
    found[FALLBACK_COURSE].themes.setdefault(1, "")
    return list(found.values())
