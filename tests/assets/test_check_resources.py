"""Tests of the resource check and of the catalogue reading the asset build relies on."""
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOOLS = HERE.parents[1] / "assets" / "tools"
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(TOOLS))
sys.dont_write_bytecode = True  # the modules below live in the source tree: no caches there

import catalog  # noqa: E402
import check_resources  # noqa: E402
import course_art  # noqa: E402
import manifest  # noqa: E402
import mascot  # noqa: E402
import sheets  # noqa: E402

PNG_2X2 = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000002000000020806000000"
    "72b60d240000000b49444154789c63600002000005000153e3f4b30000000049454e44ae426082")


def png(path: Path, width=2, height=2):
    """A PNG header of the given size (enough for the check, which reads only the header)."""
    data = bytearray(PNG_2X2)
    data[16:20], data[20:24] = width.to_bytes(4, "big"), height.to_bytes(4, "big")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(bytes(data))


def write(path: Path, text: str):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


class CodeScanTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = Path(self.dir.name)
        self.resources = self.root / "resources"
        png(self.resources / "assets/res/star.png")
        png(self.resources / "login_res/vk.png")

    def tearDown(self):
        self.dir.cleanup()

    def problems(self, code):
        write(self.root / "src/ui/Screen.cpp", code)
        return check_resources.check_code(self.resources, [self.root / "src"], {"Loader1.png"})

    def test_finds_names_in_both_search_folders(self):
        self.assertEqual(self.problems('a("res/star.png"); b("vk.png");'), [])

    def test_reports_a_missing_fixed_name_with_its_place(self):
        problems = self.problems('int x;\nsprite("res/missing.png");')
        self.assertEqual(len(problems), 1)
        self.assertIn("Screen.cpp:2", problems[0])
        self.assertIn('"res/missing.png"', problems[0])

    def test_ignores_fragments_urls_and_files_written_at_run_time(self):
        code = ('k + "_start_preview.png"; n + "-0.plist"; u + "-75.jpg"; e(".png");'
                '"http://host/pic.png"; capture("screen.png"); f("Loader%d.png");')
        self.assertEqual(self.problems(code), [])

    def test_accepts_a_frame_name_of_a_sheet(self):
        self.assertEqual(self.problems('frame("Loader1.png");'), [])


class SheetTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = Path(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def sheet(self, rects, size=(64, 32)):
        png(self.root / "s.png", *size)
        write(self.root / "s.plist", sheets.plist("s.png", size, rects))
        return check_resources.read_sheet(self.root / "s.plist")

    def test_reads_the_frames_the_generator_writes(self):
        frames, texture, problems = self.sheet([("a/0000", 0, 0, 32, 32),
                                                ("a/0001", 32, 0, 32, 32)])
        self.assertEqual(problems, [])
        self.assertEqual(frames["a/0001"], (32, 0, 32, 32))
        self.assertEqual(texture.name, "s.png")

    def test_reports_a_frame_outside_the_texture(self):
        _, _, problems = self.sheet([("a/0000", 40, 0, 32, 32)])
        self.assertEqual(len(problems), 1)
        self.assertIn("outside", problems[0])

    def test_reports_a_missing_texture(self):
        write(self.root / "t.plist", sheets.plist("t.png", (8, 8), [("x", 0, 0, 8, 8)]))
        _, _, problems = check_resources.read_sheet(self.root / "t.plist")
        self.assertIn("missing", problems[0])

    def test_reports_a_gap_in_the_mascot_frames(self):
        resources = self.root / "resources"
        found = {}
        for folder in ("hd", "sd"):
            for variant in check_resources.MASCOT_VARIANTS:
                for animation in check_resources.MASCOT_ANIMATIONS:
                    name = "kovo" + variant + animation
                    for part in range(3):
                        path = resources / f"assets/animations/{folder}/{name}-{part}.plist"
                        w, h = (280, 315) if folder == "hd" else (160, 180)
                        found[path] = {f"{name}/{part * 2 + i:04d}": (0, 0, w, h) for i in range(2)}
        loader = resources / "assets/animations/loader.plist"
        found[loader] = {name: (0, 0, 1, 1) for name in check_resources.LOADER_FRAMES}
        self.assertEqual(check_resources.check_animations(resources, found), [])
        del found[resources / "assets/animations/sd/kovo2_look-1.plist"]["kovo2_look/0003"]
        del found[loader]["Loader36.png"]
        problems = check_resources.check_animations(resources, found)
        self.assertIn("loader frame Loader36.png is missing", problems)
        self.assertTrue(any("sd/kovo2_look: frames are not" in p for p in problems))
        self.assertTrue(any("kovo2_look: hd and sd differ" in p for p in problems))

    def test_reports_sd_frames_that_do_not_match_the_sprite_scale(self):
        resources = self.root / "resources"
        found = {}
        for folder, size in (("hd", (280, 315)), ("sd", (200, 180))):
            for part in range(3):
                path = resources / f"assets/animations/{folder}/kovo_idle-{part}.plist"
                found[path] = {f"kovo_idle/{part:04d}": (0, 0) + size}
        problems = check_resources.check_animations(resources, found)
        self.assertTrue(any("kovo_idle: sd frames (200, 180)" in p for p in problems))


class GeneratorTest(unittest.TestCase):
    def test_sheet_frames_lie_apart_inside_the_texture(self):
        frames = [sheets.Frame(f"a/{i:04d}", "") for i in range(7)]
        job, text = sheets.sheet("x/a-0", frames, (10, 10), (10, 12))
        with tempfile.TemporaryDirectory() as folder:
            png(Path(folder) / "a-0.png", job.width, job.height)
            write(Path(folder) / "a-0.plist", text)
            rects, _, problems = check_resources.read_sheet(Path(folder) / "a-0.plist")
        self.assertEqual(problems, [])
        self.assertEqual(sorted(rects), [f.name for f in frames])
        boxes = list(rects.values())
        for i, (x, y, w, h) in enumerate(boxes):
            for (x2, y2, w2, h2) in boxes[i + 1:]:
                self.assertTrue(x + w < x2 or x2 + w2 < x or y + h < y2 or y2 + h2 < y)

    def test_animations_split_into_three_consecutive_sheets(self):
        parts = mascot.split(list(range(40)))
        self.assertEqual([len(p) for p in parts], [14, 14, 12])
        self.assertEqual(sum(parts, []), list(range(40)))


class CatalogTest(unittest.TestCase):
    def test_reads_keys_and_themes_with_the_fallback_first(self):
        courses = catalog.courses(HERE / "fixtures/catalog")
        self.assertEqual([c.key for c in courses], ["class1", "class2", "nolevel"])
        self.assertEqual(courses[0].themes, {1: "Знакомство", 2: "Глагол to be"})
        self.assertEqual(courses[1].themes, {1: "В аэропорту", 3: "В кафе"})
        self.assertEqual(courses[2].themes, {})

    def test_without_a_catalogue_only_the_fallback_pictures_are_made(self):
        courses = catalog.courses(HERE / "fixtures/no-such-catalog")
        entries = ["assets/{course}_start_preview.png", "assets/{course}_preview/theme-{theme}.png",
                   "assets/board.png"]
        self.assertEqual(manifest.expand(entries, courses),
                         {"assets/class1_start_preview.png", "assets/class1_preview/theme-1.png",
                          "assets/board.png"})

    def test_theme_titles_choose_their_motif(self):
        self.assertEqual(course_art.motif_for(1, "В аэропорту"), "plane")
        self.assertEqual(course_art.motif_for(2, "В кафе"), "cup")
        self.assertEqual(course_art.motif_for(2, ""), course_art.MOTIFS[1])


if __name__ == "__main__":
    unittest.main()
