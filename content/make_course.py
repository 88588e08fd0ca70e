#!/usr/bin/env python3
"""Builds the sample course: copies the catalogue documents and makes every medium they name.

    make_course.py --source <content folder> --out <build>/content [--jobs N]

Output: <out>/catalog/ (a byte copy of <source>/catalog/) and <out>/media/ with
  media/words/<w>.m4a, <w>_slow.m4a   one pair per entry of catalog/words.json ("fast", "slow")
  media/sound/<name>.m4a              one per row of media/sounds.tsv (name, voice, text)
  media/pic/<name>.jpg                one per media/pictures/<name>.svg
  media/video/<name>.mp4              one per "video_url" / "video_url_low" of a knowledge: a
                                      slide with its first board text and the teacher's voice
                                      reading its "video_text"

Every medium has a recipe (what it is made from); a medium is remade only when its recipe or
this script changed, and media no recipe produces are removed. Output bytes depend only on the
inputs: fixed encoder settings, one encoder thread, bit-exact muxing, no metadata or times.
Fails (exit status 1) when a document does not parse, when a "/media/" reference has no
recipe, or when two knowledges describe one video differently.
"""

import argparse
import concurrent.futures
import filecmp
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import wave
from pathlib import Path

FONT_DIR = Path("/usr/share/fonts/truetype/open-sans")
STATE_FILE = ".media_recipes.json"  # beside media/, so that the server never serves it
MEDIA_PREFIX = "/media/"
ENGLISH_VOICE = "en-gb"
WORD_SPEED = {"fast": 140, "slow": 80}
PHRASE_SPEED = 140
TEACHER_SPEED = 150
VIDEO_SIZES = {"video_url": (512, 288), "video_url_low": (256, 144)}
VIDEO_MIN_TAIL_SEC = 1.5  # the video lasts this long after its last board text appears
PICTURE_SIZE = 320
ENCODE_FLAGS = ["-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
                "-map_metadata", "-1", "-threads", "1"]
AUDIO_FLAGS = ["-c:a", "aac", "-b:a", "24k", "-ac", "1", "-ar", "22050"]
MARKUP = re.compile(r"</?(?:c1|c2|b|i)>")
LATIN_RUN = re.compile(r"[A-Za-z][A-Za-z' ,.!?-]*[A-Za-z.!?]|[A-Za-z]")
SOUND_NAME = re.compile(r"^[a-z0-9_]+$")
VOICE_NAME = re.compile(r"^[a-z]+(-[a-z]+)*$")


class CourseError(Exception):
    pass


def load_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise CourseError(f"{path}: {e}") from e


def media_path(url, where):
    if not url.startswith(MEDIA_PREFIX) or ".." in url.split("/"):
        raise CourseError(f"{where}: bad media reference {url!r}")
    return url[len(MEDIA_PREFIX):]


def media_references(node):
    """Every string of a document that starts with "/media/"."""
    if isinstance(node, dict):
        for value in node.values():
            yield from media_references(value)
    elif isinstance(node, list):
        for value in node:
            yield from media_references(value)
    elif isinstance(node, str) and node.startswith(MEDIA_PREFIX):
        yield node


# ---- recipes -------------------------------------------------------------------------------


def word_recipes(words, recipes):
    for key, entry in words.items():
        if not isinstance(entry, dict) or not isinstance(entry.get("word_en"), str):
            raise CourseError(f"words.json {key}: an entry needs its word_en")
        for member, speed in WORD_SPEED.items():
            if entry.get(member):
                add_recipe(recipes, media_path(entry[member], f"words.json {key}"),
                           {"kind": "speech", "voice": ENGLISH_VOICE, "speed": speed,
                            "text": entry["word_en"]})


def sound_recipes(table_path, recipes):
    with open(table_path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3:
                raise CourseError(f"{table_path}:{number}: expected name, voice and text")
            name, voice, text = fields
            if not SOUND_NAME.match(name) or not VOICE_NAME.match(voice):
                raise CourseError(f"{table_path}:{number}: bad name or voice")
            add_recipe(recipes, f"sound/{name}.m4a",
                       {"kind": "speech", "voice": voice, "speed": PHRASE_SPEED, "text": text})


def picture_recipes(picture_dir, recipes):
    for svg in sorted(picture_dir.glob("*.svg")):
        add_recipe(recipes, f"pic/{svg.stem}.jpg",
                   {"kind": "picture", "svg": svg.read_text(encoding="utf-8")})


def slide_text(knowledge, lesson):
    board = MARKUP.sub("", knowledge.get("board_text1", "")).strip()
    return board or lesson.get("name_en", "")


def seconds(value):
    return value if isinstance(value, (int, float)) and not isinstance(value, bool) else 0.0


def video_recipes(lesson, recipes, where):
    if not isinstance(lesson, dict):
        raise CourseError(f"{where}: a lesson document is an object")
    for knowledge in lesson.get("knowledges", []):
        appear = [seconds(knowledge.get(f"board_text{i}_appear_sec")) for i in (1, 2, 3)]
        for member, (width, height) in VIDEO_SIZES.items():
            url = knowledge.get(member, "")
            if not url:
                continue
            recipe = {"kind": "video", "width": width, "height": height,
                      "slide": slide_text(knowledge, lesson),
                      "caption": f"{lesson.get('teacher', '')} · {lesson.get('name_ru', '')}",
                      "say": knowledge.get("video_text", ""),
                      "min_duration": max(appear) + VIDEO_MIN_TAIL_SEC}
            add_recipe(recipes, media_path(url, where), recipe, merge_duration=True)


def add_recipe(recipes, path, recipe, merge_duration=False):
    old = recipes.get(path)
    if old is None:
        recipes[path] = recipe
        return
    if merge_duration:
        same = {k: v for k, v in old.items() if k != "min_duration"} == \
               {k: v for k, v in recipe.items() if k != "min_duration"}
        if same:
            old["min_duration"] = max(old["min_duration"], recipe["min_duration"])
            return
    if old != recipe:
        raise CourseError(f"media/{path} is described twice, differently")


# ---- making media --------------------------------------------------------------------------


def run(command, stdin=None, cwd=None):
    result = subprocess.run(command, input=stdin, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise CourseError(f"{command[0]} failed: {result.stderr.decode(errors='replace')}")


def voice_segments(text, voice):
    """Teacher speech is Russian with English examples: the English runs get the English voice."""
    if voice == ENGLISH_VOICE:
        return [(voice, text)]
    segments, last = [], 0
    for match in LATIN_RUN.finditer(text):
        segments += [(voice, text[last:match.start()]), (ENGLISH_VOICE, match.group())]
        last = match.end()
    segments.append((voice, text[last:]))
    return [(v, t) for v, t in segments if t.strip(" ,.!?:;—-")] or [(voice, text or ".")]


def speak(text, voice, speed, wav):
    """One wave file of the text; segments in other voices are joined sample by sample (espeak-ng
    writes every voice as 22050 Hz mono 16-bit). Text goes through standard input, so that no
    text is ever taken for an option."""
    parts = []
    for index, (segment_voice, segment) in enumerate(voice_segments(text, voice)):
        part = wav.with_name(f"{wav.stem}.{index}.wav")
        run(["espeak-ng", "-v", segment_voice, "-s", str(speed), "-w", str(part), "--stdin"],
            segment.encode())
        parts.append(part)
    with wave.open(str(wav), "wb") as out:
        for index, part in enumerate(parts):
            with wave.open(str(part)) as w:
                if index == 0:
                    out.setparams(w.getparams())
                elif w.getparams()[:3] != out.getparams()[:3]:
                    raise CourseError(f"espeak-ng voices write different formats: {text!r}")
                out.writeframes(w.readframes(w.getnframes()))


def wav_seconds(wav):
    with wave.open(str(wav)) as w:
        return w.getnframes() / w.getframerate()


def make_speech(recipe, target, tmp):
    wav = tmp / "voice.wav"
    speak(recipe["text"], recipe["voice"], recipe["speed"], wav)
    run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", str(wav), *AUDIO_FLAGS,
         *ENCODE_FLAGS, "-f", "ipod", str(target)])


def make_picture(recipe, target, tmp):
    svg, png = tmp / "picture.svg", tmp / "picture.png"
    svg.write_text(recipe["svg"], encoding="utf-8")
    run(["rsvg-convert", "-w", str(PICTURE_SIZE), "-h", str(PICTURE_SIZE), "-b", "white",
         "-o", str(png), str(svg)])
    run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", str(png), "-q:v", "4",
         "-pix_fmt", "yuvj420p", *ENCODE_FLAGS, "-f", "mjpeg", str(target)])


def drawtext(textfile, font, size, color, y):
    """textfile is a bare name in the working directory: a path could hold characters that the
    filter syntax would take for separators."""
    return (f"drawtext=fontfile={FONT_DIR / font}:textfile={textfile}:expansion=none:"
            f"fontsize={size}:fontcolor={color}:line_spacing={size // 4}:"
            f"x=(w-text_w)/2:y={y}")


def make_video(recipe, target, tmp):
    width, height = recipe["width"], recipe["height"]
    wav = tmp / "voice.wav"
    speak(recipe["say"], "ru", TEACHER_SPEED, wav)
    duration = max(wav_seconds(wav) + 0.6, recipe["min_duration"])
    lines = [textwrap.fill(line, 24) for line in recipe["slide"].splitlines()]
    (tmp / "slide.txt").write_text("\n".join(lines), encoding="utf-8")
    (tmp / "caption.txt").write_text(recipe["caption"], encoding="utf-8")
    band = height // 7
    video = ",".join([
        f"drawbox=x=0:y=ih-{band}:w=iw:h={band}:color=0x1B4D3E:t=fill",
        drawtext("slide.txt", "OpenSans-Bold.ttf", height // 9, "white", f"(h-{band}-text_h)/2"),
        drawtext("caption.txt", "OpenSans-Regular.ttf", band // 2, "0xE0E0E0",
                 f"h-{band}+({band}-text_h)/2"),
        "format=yuv420p"])
    run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y",
         "-f", "lavfi", "-i", f"color=c=0x2E6B57:s={width}x{height}:r=12",
         "-i", str(wav), "-filter_complex", f"[0:v]{video}[v];[1:a]apad[a]",
         "-map", "[v]", "-map", "[a]", "-t", f"{duration:.2f}",
         "-c:v", "libx264", "-profile:v", "main", "-preset", "veryfast", "-tune", "stillimage",
         "-crf", "30", *AUDIO_FLAGS, *ENCODE_FLAGS, "-movflags", "+faststart",
         "-f", "mp4", str(target)], cwd=tmp)


MAKERS = {"speech": make_speech, "picture": make_picture, "video": make_video}


def make_medium(media_dir, path, recipe):
    target = media_dir / path
    target.parent.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="zintra-media-") as tmp:
        partial = Path(tmp) / "out"
        MAKERS[recipe["kind"]](recipe, partial, Path(tmp))
        shutil.move(partial, target)


# ---- the build -----------------------------------------------------------------------------


def copy_catalog(source, out):
    """Byte copy of the catalogue; files gone from the source are removed."""
    wanted = {p.relative_to(source) for p in source.rglob("*") if p.is_file()}
    for rel in sorted(wanted):
        if rel.suffix == ".json":
            load_json(source / rel)
        target = out / rel
        if not target.exists() or not filecmp.cmp(source / rel, target, shallow=False):
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(source / rel, target)
    if out.exists():
        for p in sorted(out.rglob("*"), reverse=True):
            if p.is_file() and p.relative_to(out) not in wanted:
                p.unlink()


def collect_recipes(source):
    catalog = source / "catalog"
    recipes = {}
    word_recipes(load_json(catalog / "words.json"), recipes)
    sound_recipes(source / "media" / "sounds.tsv", recipes)
    picture_recipes(source / "media" / "pictures", recipes)
    for lesson_file in sorted((catalog / "lessons").glob("*.json")):
        video_recipes(load_json(lesson_file), recipes, lesson_file.name)
    missing = set()
    for document in sorted(catalog.rglob("*.json")):
        for url in media_references(load_json(document)):
            if media_path(url, document.name) not in recipes:
                missing.add(f"{document.relative_to(catalog)}: {url}")
    if missing:
        raise CourseError("media without a recipe:\n  " + "\n  ".join(sorted(missing)))
    return recipes


def write_state(path, state):
    partial = path.with_suffix(".partial")
    partial.write_text(json.dumps(state, indent=1, sort_keys=True) + "\n", encoding="utf-8")
    os.replace(partial, path)


def build(source, out, jobs):
    copy_catalog(source / "catalog", out / "catalog")
    recipes = collect_recipes(source)
    media_dir = out / "media"
    media_dir.mkdir(parents=True, exist_ok=True)
    state_path = out / STATE_FILE
    try:
        state = json.loads(state_path.read_text(encoding="utf-8"))
    except (OSError, ValueError):
        state = {}
    generator = hashlib.sha256(Path(__file__).read_bytes()).hexdigest()

    def key(recipe):
        text = json.dumps(recipe, sort_keys=True, ensure_ascii=False) + generator
        return hashlib.sha256(text.encode()).hexdigest()

    todo = [p for p, r in sorted(recipes.items())
            if state.get(p) != key(r) or not (media_dir / p).is_file()]
    for p in todo:
        state.pop(p, None)
    # Written before anything is remade, so that an interrupted build never leaves a file
    # marked as made from a recipe it was not made from.
    write_state(state_path, state)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(make_medium, media_dir, p, recipes[p]): p for p in todo}
        failures = []
        for future in concurrent.futures.as_completed(futures):
            path = futures[future]
            try:
                future.result()
                state[path] = key(recipes[path])
            except CourseError as e:
                failures.append(f"media/{path}: {e}")
    for p in sorted(media_dir.rglob("*"), reverse=True):
        rel = p.relative_to(media_dir).as_posix()
        if p.is_file() and rel not in recipes:
            p.unlink()
        elif p.is_dir() and not any(p.iterdir()):
            p.rmdir()
    write_state(state_path, {p: k for p, k in state.items() if p in recipes})
    if failures:
        raise CourseError("\n".join(sorted(failures)))
    print(f"sample course: {len(todo)} of {len(recipes)} media made")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    args = parser.parse_args()
    try:
        build(args.source.resolve(), args.out.resolve(), max(1, args.jobs))
    except CourseError as e:
        print(f"sample course: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
