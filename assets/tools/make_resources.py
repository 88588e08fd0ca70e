"""Builds the app's resources folder from the sources in assets/.

    make_resources.py --source assets --catalog content/catalog --out build/resources
                      --work build/assets/work --fonts /usr/share/fonts/truetype/open-sans
                      [--stamp FILE]

Writes every file of manifest.txt (and the pictures of every course of the catalogue) at its path
under --out, whose search folders are assets/ and login_res/. Fails when the manifest and the
recipes disagree, so no file the app loads can be forgotten. Files this tool wrote in an earlier
run and no longer makes (a course that left the catalogue) are removed.
"""
import argparse
import shutil
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # the modules below live in the source tree: no caches there
import catalog  # noqa: E402
import course_art  # noqa: E402
import loader_frames  # noqa: E402
import manifest  # noqa: E402
import mascot  # noqa: E402
import sheets  # noqa: E402
from pictures import PICTURES  # noqa: E402
from render import Job, Templates, document, render_all  # noqa: E402

FONT_FILES = {  # file the code names: member of the Open Sans family
    "assets/fonts/font1.ttf": "OpenSans-Regular.ttf",
    "assets/fonts/font1i.ttf": "OpenSans-Italic.ttf",
    "assets/fonts/font2b.ttf": "OpenSans-Bold.ttf",
}
COPIED = {  # file under resources/: source under assets/
    "login_res/res/license.txt": "res/license.txt",
    "assets/progress_shader.fsh": "shaders/progress_shader.fsh",
}


def mascot_sheets(templates):
    """The three sheets of every animation of every variant, in "hd/" and "sd/"."""
    jobs, lists = [], {}
    for variant in mascot.VARIANTS:
        for name in mascot.ANIMATIONS:
            parts = mascot.split(mascot.frames(templates, variant, name))
            for folder, size in (("hd", mascot.HD), ("sd", mascot.SD)):
                for i, part in enumerate(parts):
                    base = f"assets/animations/{folder}/kovo{variant}{name}-{i}"
                    job, text = sheets.sheet(base, part, mascot.FRAME, size)
                    jobs.append(job)
                    lists[base + ".plist"] = text
    return jobs, lists


def mascot_pictures(templates):
    """The head over the mascot's popups and the greeting picture of the sign-in forms."""
    head = document(440, 360, mascot.draw(templates, mascot.PEEKING), view=(30, 50, 220, 180))
    waving = document(*mascot.FRAME, mascot.draw(templates, mascot.WAVING))
    return [Job("assets/head.png", head, 440, 360), Job("login_res/fenno.png", waving, 320, 360)]


INTRO = {  # page: mascot pose, its place (x, y, height) and variant
    1: (mascot.idle(0.0), (40, 290, 390), ""),
    2: (mascot.look(0.25), (820, 470, 340), ""),
    3: (mascot.answ_cor_1(0.45), (800, 440, 340), ""),
    4: (mascot.answ_cor_2(0.6), (770, 480, 340), "2"),
}


def intro_pictures(templates):
    return [Job(f"assets/intro/int{page}.png", document(1136, 880, templates.fill(
        f"intro/int{page}.svg", mascot=mascot.placed(templates, pose, *spot, variant))), 1136, 880)
        for page, (pose, spot, variant) in INTRO.items()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--catalog", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--fonts", type=Path, required=True, help="folder of the Open Sans files")
    parser.add_argument("--stamp", type=Path)
    args = parser.parse_args()

    templates = Templates(args.source / "svg")
    courses = catalog.courses(args.catalog)
    jobs = [Job(path, templates.fill(template, **values), w, h)
            for path, (template, w, h, values) in PICTURES.items()]
    jobs += course_art.jobs(templates, courses)
    jobs += mascot_pictures(templates) + intro_pictures(templates)
    sheet_jobs, texts = mascot_sheets(templates)
    loader_job, texts["assets/animations/loader.plist"] = sheets.sheet(
        "assets/animations/loader", loader_frames.frames(templates), loader_frames.FRAME,
        loader_frames.PIXELS)
    jobs += sheet_jobs + [loader_job]

    made = {job.path for job in jobs} | set(texts) | set(FONT_FILES) | set(COPIED)
    wanted = manifest.expand(manifest.read(args.source / "manifest.txt"), courses)
    if made != wanted:
        for path in sorted(wanted - made):
            print(f"make_resources: no recipe for {path}", file=sys.stderr)
        for path in sorted(made - wanted):
            print(f"make_resources: {path} is not in manifest.txt", file=sys.stderr)
        return 1

    rendered = render_all(jobs, args.out, args.work)
    for path, text in texts.items():
        _write_if_changed(args.out / path, text)
    for path, name in FONT_FILES.items():
        _copy_if_changed(args.fonts / name, args.out / path)
    for path, source in COPIED.items():
        _copy_if_changed(args.source / source, args.out / path)
    _remove_stale(args.out, args.work / "made.txt", made)
    print(f"make_resources: {len(made)} files, {rendered} pictures rendered")
    if args.stamp:
        args.stamp.write_text("done\n")
    return 0


def _write_if_changed(path: Path, text: str):
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def _copy_if_changed(source: Path, target: Path):
    if not target.exists() or target.read_bytes() != source.read_bytes():
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, target)


def _remove_stale(out: Path, record: Path, made):
    previous = set(record.read_text().split("\n")) if record.exists() else set()
    for path in sorted(previous - made - {""}):
        (out / path).unlink(missing_ok=True)
        folder = (out / path).parent
        while folder != out and folder.is_dir() and not any(folder.iterdir()):
            folder.rmdir()
            folder = folder.parent
    record.parent.mkdir(parents=True, exist_ok=True)
    record.write_text("\n".join(sorted(made)) + "\n")


if __name__ == "__main__":
    sys.exit(main())
