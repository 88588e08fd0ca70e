#!/usr/bin/env python3
"""Runs make_course.py on a tiny course: reproducible bytes, remaking only what changed,
removing what is gone, and refusing broken sources.

    test_make_course.py <path of make_course.py>
"""

import json
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = None  # set by main()

SVG = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">'
       '<rect width="10" height="10" fill="{}"/></svg>')


def write_json(path, value):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(value, ensure_ascii=False), encoding="utf-8")


def make_source(root):
    catalog = root / "catalog"
    write_json(catalog / "course_list.json", [{"key": "tiny"}])
    write_json(catalog / "levels" / "tiny.json", {"blocks": []})
    write_json(catalog / "words.json", {"cat": {
        "word_en": "cat", "word_ru": "кошка", "fast": "/media/words/cat.m4a",
        "slow": "/media/words/cat_slow.m4a"}})
    write_json(catalog / "lessons" / "1.json", {
        "id": "1", "name_ru": "Урок", "teacher": "Анна",
        "teacher_img": "/media/pic/red.jpg",
        "knowledges": [{"id": "11", "board_text1": "<c1>It is</c1> a cat.",
                        "board_text1_appear_sec": 0.5, "video_text": "Это кошка: a cat.",
                        "video_url": "/media/video/k11.mp4",
                        "video_url_low": "/media/video/k11_low.mp4",
                        "test": [{"question_voice_url": "/media/sound/q.m4a"}]}]})
    media = root / "media"
    (media / "pictures").mkdir(parents=True)
    (media / "pictures" / "red.svg").write_text(SVG.format("#D93A2B"), encoding="utf-8")
    (media / "pictures" / "blue.svg").write_text(SVG.format("#1E88E5"), encoding="utf-8")
    (media / "sounds.tsv").write_text("# name\tvoice\ttext\nq\tru\tСоберите фразу\n",
                                      encoding="utf-8")


def run(source, out):
    return subprocess.run([sys.executable, SCRIPT, "--source", str(source), "--out", str(out),
                           "--jobs", "2"], capture_output=True, text=True)


def files(root):
    return {p.relative_to(root).as_posix(): p.read_bytes()
            for p in sorted(root.rglob("*")) if p.is_file()}


class MakeCourseTest(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="zintra-course-test-"))
        self.source = self.tmp / "source"
        make_source(self.source)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def build(self, out="out"):
        result = run(self.source, self.tmp / out)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_builds_every_medium_and_copies_the_catalogue(self):
        self.assertEqual(self.build(), "sample course: 7 of 7 media made")
        built = files(self.tmp / "out")
        for path in ("media/words/cat.m4a", "media/words/cat_slow.m4a", "media/sound/q.m4a",
                     "media/pic/red.jpg", "media/pic/blue.jpg", "media/video/k11.mp4",
                     "media/video/k11_low.mp4"):
            self.assertGreater(len(built.get(path, b"")), 0, path)
        source = files(self.source / "catalog")
        self.assertEqual({p: b for p, b in built.items() if p.startswith("catalog/")},
                         {f"catalog/{p}": b for p, b in source.items()})

    def test_same_sources_give_the_same_bytes(self):
        self.build("first")
        self.build("second")
        self.assertEqual(files(self.tmp / "first"), files(self.tmp / "second"))

    def test_remakes_only_what_changed_and_removes_what_is_gone(self):
        self.build()
        self.assertEqual(self.build(), "sample course: 0 of 7 media made")
        sounds = self.source / "media" / "sounds.tsv"
        sounds.write_text("q\tru\tПереведите\n", encoding="utf-8")
        (self.source / "media" / "pictures" / "blue.svg").unlink()
        self.assertEqual(self.build(), "sample course: 1 of 6 media made")
        self.assertFalse((self.tmp / "out" / "media" / "pic" / "blue.jpg").exists())

    def test_refuses_broken_sources(self):
        def lesson_with_media(url):
            return lambda root: write_json(root / "catalog" / "lessons" / "2.json",
                                           {"id": "2", "teacher_img": url})

        def second_knowledge_on_the_same_video(root):
            path = root / "catalog" / "lessons" / "1.json"
            lesson = json.loads(path.read_text(encoding="utf-8"))
            lesson["knowledges"].append(dict(lesson["knowledges"][0], id="12",
                                             video_text="Другой текст."))
            write_json(path, lesson)

        cases = [
            ("reference without a recipe", lesson_with_media("/media/pic/green.jpg"),
             "lessons/2.json: /media/pic/green.jpg"),
            ("reference outside the media folder", lesson_with_media("/media/../../etc/passwd"),
             "bad media reference"),
            ("document that does not parse",
             lambda root: (root / "catalog" / "words.json").write_text("{\"cat\": "),
             "words.json"),
            ("sound named by a path",
             lambda root: (root / "media" / "sounds.tsv").write_text("../q\tru\tтекст\n"),
             "bad name or voice"),
            ("one video described two ways", second_knowledge_on_the_same_video,
             "media/video/k11.mp4 is described twice"),
        ]
        for number, (name, breaks, message) in enumerate(cases):
            with self.subTest(name):
                source = self.tmp / f"broken{number}"
                make_source(source)
                breaks(source)
                result = run(source, self.tmp / f"broken{number}-out")
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)


def main():
    global SCRIPT
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    SCRIPT = sys.argv[1]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(MakeCourseTest)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
