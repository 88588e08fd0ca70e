"""Checks the built resources folder against what the app loads.

    check_resources.py --resources DIR --manifest assets/manifest.txt --catalog content/catalog
                       --code src apps

Fails (exit 1, one line per problem) when
- a path of the manifest, expanded for the catalogue's courses, is missing under DIR;
- a string literal of the code that names a resource by a fixed name ("res/star.png",
  "animations/loader.plist", ...) is found neither in a search folder of DIR nor as a frame of
  one of its sprite sheets;
- a sprite sheet does not parse, its texture is missing, or a frame lies outside the texture;
- a frame the loader or the mascot asks for is missing.
"""
import argparse
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

SEARCH_FOLDERS = ("assets", "login_res", "")
# A name that starts like a path: fragments ("-0.plist", "_start_preview.png", ".png", "/x.png")
# are pieces of names built at run time and are not checked on their own.
RESOURCE_LITERAL = re.compile(
    r'"([A-Za-z0-9][A-Za-z0-9_./-]*\.(?:png|jpg|jpeg|plist|txt|ttf|fsh|vsh))"')
CODE_SUFFIXES = {".cpp", ".cc", ".h", ".hpp"}
# Names the app writes itself under its writable path; they are not resources.
WRITTEN_AT_RUN_TIME = {"screen.png"}
LOADER_FRAMES = [f"Loader{n}.png" for n in range(1, 37)]
MASCOT_VARIANTS = ("", "2", "3")
MASCOT_ANIMATIONS = ("_idle", "_idle_1", "_look", "_answ_cor_1", "_answ_cor_2", "_answ_incor_1",
                     "_answ_incor_2", "_speak_1", "_speak_2")
SD_SCALE = 1.75
RECT = re.compile(r"^\{\{(-?\d+),(-?\d+)\},\{(\d+),(\d+)\}\}$")
SIZE = re.compile(r"^\{(\d+),(\d+)\}$")


def png_size(path: Path):
    """(width, height) of a PNG file, or None when it is not one."""
    try:
        head = path.read_bytes()[:24]
    except OSError:
        return None
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def _dict_items(element):
    children = list(element)
    return [(children[i].text or "", children[i + 1]) for i in range(0, len(children) - 1, 2)
            if children[i].tag == "key"]


def read_sheet(path: Path):
    """(frames {name: (x, y, w, h)}, texture path, problems) of one property-list sheet."""
    try:
        root = ET.parse(path).getroot()
        top = dict(_dict_items(root.find("dict")))
        frames_element, metadata = top["frames"], dict(_dict_items(top["metadata"]))
        texture = path.parent / metadata["textureFileName"].text
        declared = SIZE.match(metadata["size"].text)
    except (ET.ParseError, KeyError, TypeError, AttributeError) as error:
        return {}, None, [f"{path}: not a sprite sheet ({error})"]
    problems, frames = [], {}
    size = png_size(texture)
    if size is None:
        return {}, texture, [f"{path}: texture {texture.name} is missing or not a PNG"]
    if not declared or (int(declared[1]), int(declared[2])) != size:
        problems.append(f"{path}: declared size differs from {texture.name} {size}")
    for name, entry in _dict_items(frames_element):
        fields = dict(_dict_items(entry))
        rect = RECT.match(fields["frame"].text) if "frame" in fields else None
        if not rect:
            problems.append(f"{path}: frame {name} has no rectangle")
            continue
        x, y, w, h = (int(v) for v in rect.groups())
        if x < 0 or y < 0 or w == 0 or h == 0 or x + w > size[0] or y + h > size[1]:
            problems.append(f"{path}: frame {name} {x, y, w, h} lies outside {size}")
        frames[name] = (x, y, w, h)
    if not frames:
        problems.append(f"{path}: no frames")
    return frames, texture, problems


def all_sheets(resources: Path):
    sheets, problems = {}, []
    for path in sorted(resources.rglob("*.plist")):
        frames, _, found = read_sheet(path)
        sheets[path] = frames
        problems += found
    return sheets, problems


def find_resource(resources: Path, name: str):
    for folder in SEARCH_FOLDERS:
        candidate = resources / folder / name
        if candidate.is_file():
            return candidate
    return None


def code_literals(roots):
    """{literal: first "file:line" that uses it} of every resource-like string in the code."""
    found = {}
    for root in roots:
        for path in sorted(Path(root).rglob("*")):
            if path.suffix not in CODE_SUFFIXES or not path.is_file():
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace")
                                          .splitlines(), 1):
                for literal in RESOURCE_LITERAL.findall(line):
                    found.setdefault(literal, f"{path}:{number}")
    return found


def check_code(resources: Path, roots, frame_names):
    problems = []
    for literal, where in code_literals(roots).items():
        if literal in WRITTEN_AT_RUN_TIME or literal in frame_names:
            continue
        if find_resource(resources, literal) is None:
            problems.append(f"{where}: \"{literal}\" is not among the resources (add it to "
                            "assets/manifest.txt, or to WRITTEN_AT_RUN_TIME here when the app "
                            "writes it itself)")
    return problems


def check_animations(resources: Path, sheets):
    problems = []
    loader = sheets.get(resources / "assets/animations/loader.plist", {})
    problems += [f"loader frame {name} is missing" for name in LOADER_FRAMES if name not in loader]
    counts, sizes = {}, {}
    for folder in ("hd", "sd"):
        for variant in MASCOT_VARIANTS:
            for animation in MASCOT_ANIMATIONS:
                name = "kovo" + variant + animation
                frames = {}
                for part in range(3):
                    path = resources / f"assets/animations/{folder}/{name}-{part}.plist"
                    if path not in sheets:
                        problems.append(f"mascot sheet {path.relative_to(resources)} is missing")
                    frames.update(sheets.get(path, {}))
                numbers = sorted(int(f.split("/")[1]) for f in frames
                                 if re.fullmatch(re.escape(name) + r"/\d{4}", f))
                if len(numbers) != len(frames) or numbers != list(range(len(numbers))):
                    problems.append(f"mascot {folder}/{name}: frames are not {name}/0000 onwards")
                if len(numbers) < 2:
                    problems.append(f"mascot {folder}/{name}: fewer than two frames")
                counts.setdefault(name, {})[folder] = len(numbers)
                if frames:
                    sizes.setdefault(name, {})[folder] = frames[min(frames)][2:]
    problems += [f"mascot {name}: hd and sd differ in frames {by_folder}"
                 for name, by_folder in counts.items() if len(set(by_folder.values())) > 1]
    # The sprite scales itself by SD_SCALE on low-resolution screens, so both show one size.
    for name, by_folder in sizes.items():
        hd, sd = by_folder.get("hd"), by_folder.get("sd")
        if hd and sd and any(abs(h - SD_SCALE * s) > 1.5 for h, s in zip(hd, sd)):
            problems.append(f"mascot {name}: sd frames {sd} are not hd frames {hd} / {SD_SCALE}")
    return problems


def check_manifest(resources: Path, manifest_path: Path, catalog_dir: Path):
    sys.dont_write_bytecode = True  # the tools folder is a source folder
    sys.path.insert(0, str(manifest_path.parent / "tools"))
    import catalog
    import manifest
    paths = manifest.expand(manifest.read(manifest_path), catalog.courses(catalog_dir))
    problems = [f"{path} of the manifest is missing" for path in sorted(paths)
                if not (resources / path).is_file()]
    problems += [f"{path} is not a PNG" for path in sorted(paths)
                 if path.endswith(".png") and (resources / path).is_file()
                 and png_size(resources / path) is None]
    return problems, len(paths)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--resources", type=Path, required=True)
    parser.add_argument("--manifest", type=Path, required=True)
    parser.add_argument("--catalog", type=Path, required=True)
    parser.add_argument("--code", type=Path, nargs="+", required=True)
    args = parser.parse_args(argv)

    problems, listed = check_manifest(args.resources, args.manifest, args.catalog)
    sheets, found = all_sheets(args.resources)
    problems += found
    frame_names = {name for frames in sheets.values() for name in frames}
    problems += check_code(args.resources, args.code, frame_names)
    problems += check_animations(args.resources, sheets)
    for problem in problems:
        print(problem)
    print(f"check_resources: {listed} manifest files, {len(sheets)} sheets, "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
