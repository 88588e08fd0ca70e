#!/usr/bin/env python3
"""A course folder with N times the lessons of the built sample course, for timing the checker.

    make_scaled_course.py BUILT_CONTENT OUT_DIR [N]

BUILT_CONTENT is the sample course the build made (<build>/content: catalog/ and media/).
OUT_DIR receives catalog/ and media/ for `zintra-server --content OUT_DIR`. Each course keeps
its themes and gets N - 1 more copies of them; copy k has lesson ids + 1000 k and its own
copy of the media under media/c<k>/, so that every lesson names media of its own, as a real
course of that size would.
"""
import copy
import json
import pathlib
import shutil
import sys


def with_media_prefix(value, prefix):
    """Every "/media/..." string of the document moved under /media/<prefix>/."""
    if isinstance(value, dict):
        return {k: with_media_prefix(v, prefix) for k, v in value.items()}
    if isinstance(value, list):
        return [with_media_prefix(v, prefix) for v in value]
    if isinstance(value, str) and value.startswith("/media/"):
        return "/media/" + prefix + "/" + value[len("/media/"):]
    return value


def main():
    source = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    copies = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    if out.exists():
        shutil.rmtree(out)
    shutil.copytree(source / "catalog", out / "catalog")
    shutil.copytree(source / "media", out / "media")
    lessons = {int(p.stem): json.loads(p.read_text()) for p in (source / "catalog" / "lessons").glob("*.json")}
    for k in range(1, copies):
        shutil.copytree(source / "media", out / "media" / ("c%d" % k),
                        ignore=shutil.ignore_patterns("c[0-9]*"))
        for lesson_id, lesson in lessons.items():
            moved = with_media_prefix(copy.deepcopy(lesson), "c%d" % k)
            new_id = str(lesson_id + 1000 * k)
            moved["id"] = new_id
            for knowledge in moved.get("knowledges", []):
                knowledge["lesson_id"] = new_id
            (out / "catalog" / "lessons" / (new_id + ".json")).write_text(
                json.dumps(moved, ensure_ascii=False))
    for level in (out / "catalog" / "levels").glob("*.json"):
        document = json.loads(level.read_text())
        themes = document["blocks"]
        scaled = []
        for k in range(copies):
            for theme in themes:
                theme = copy.deepcopy(theme)
                theme["n"] = len(scaled)
                for entry in theme.get("lessons", []):
                    entry["lesson_id"] += 1000 * k
                scaled.append(theme)
        document["blocks"] = scaled
        level.write_text(json.dumps(document, ensure_ascii=False))


if __name__ == "__main__":
    main()
