"""Reads manifest.txt: one path under resources/ a line, "#" starts a comment.

A path may hold "{course}" (every course key of the catalogue, the fallback "class1" included)
and "{theme}" (every theme number of that course, counted from 1).
"""
from pathlib import Path


def read(path: Path):
    entries = []
    for line in path.read_text(encoding="utf-8").splitlines():
        entry = line.split("#", 1)[0].strip()
        if entry:
            entries.append(entry)
    return entries


def expand(entries, courses):
    """The set of concrete paths for the catalogue's courses (catalog.Course)."""
    paths = set()
    for entry in entries:
        if "{course}" not in entry:
            paths.add(entry)
            continue
        for course in courses:
            if "{theme}" in entry:
                paths.update(entry.format(course=course.key, theme=n) for n in course.themes)
            else:
                paths.add(entry.format(course=course.key))
    return paths
