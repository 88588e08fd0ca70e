#!/usr/bin/env python3
"""Checks the built sample course the way the app and the server read it.

    check_course.py <built content folder>     (the folder holding catalog/ and media/)
"""

import json
import re
import struct
import sys
import unittest
from pathlib import Path

CONTENT = None  # set by main()

EXERCISE_TYPES = {
    "zintras", "select_sound_img", "listening_img", "zintras_img", "select_text",
    "translate_select", "communication_select", "translate_text", "sentence_img",
    "communication", "listening_text", "select_sound", "phrases_link", "phrase_img_link",
    "listening", "select", "input",
}
CONTENT_TYPES = {"zintras", "select", "select_text", "input", "listening"}
CONTENT_KINDS = {"TEXT": "content", "IMG": "full_url", "VIDEO": "full_url", "AUDIO": "voice_url"}
TRANSLATE_TYPES = {"translate_text", "sentence_img", "communication", "listening_text", "input"}
MARKUP_TAGS = ("c1", "c2", "b", "i")
COURSE_KEY = re.compile(r"^[A-Za-z0-9_-]+$")
MEDIA_MAGIC = {".mp4": (4, b"ftyp"), ".m4a": (4, b"ftyp"), ".jpg": (0, b"\xff\xd8\xff")}


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def strings(node):
    if isinstance(node, dict):
        for value in node.values():
            yield from strings(value)
    elif isinstance(node, list):
        for value in node:
            yield from strings(value)
    elif isinstance(node, str):
        yield node


def expand(element):
    """(type, item, shared text, text_voice) for every exercise record an element yields."""
    data = element.get("data")
    big = data.get("big_text") if isinstance(data, dict) else None
    if isinstance(big, dict) and big.get("tests") is not None:
        tests = big["tests"]
        kind = next(iter(tests), "") if isinstance(tests, dict) else ""
        for item in tests.get(kind, []) if isinstance(tests, dict) else []:
            yield kind, item, big.get("text", ""), big.get("text_voice") == "on"
        return
    kind = element.get("type", "")
    items = data.get(kind) if isinstance(data, dict) else None
    for item in items if isinstance(items, list) and items else [None]:
        yield kind, item, "", False


def clear_word(word):
    """The look-up key of a tapped board word: Latin letters lower-cased, apostrophes, spaces."""
    kept = "".join(c.lower() for c in word if c.isascii() and (c.isalpha() or c in "' "))
    return kept.strip(" ")


def normalise_answer(text):
    return "".join(c for c in text.lower() if c in "qwertyuiopasdfghjklzxcvbnm'-")


def mp4_seconds(path):
    data = path.read_bytes()
    at = data.find(b"mvhd")
    version = data[at + 4]
    if version == 1:
        scale, duration = struct.unpack(">IQ", data[at + 24:at + 36])
    else:
        scale, duration = struct.unpack(">II", data[at + 16:at + 24])
    return duration / scale


def markup_faults(text):
    """Tags the marked-up label cannot show as meant: unknown, unclosed, nested or stray, and
    a bold or italic run over several words (the label styles only the first of them)."""
    faults, open_tag, opened_at = [], None, 0
    for match in re.finditer(r"<[^<>]*>|<", text):
        tag = match.group()
        name = tag.strip("</>")
        if tag == "<" or name not in MARKUP_TAGS:
            faults.append(f"stray or unknown {tag!r}")
        elif tag.startswith("</"):
            if open_tag != name:
                faults.append(f"{tag} closes {open_tag!r}")
            elif name in ("b", "i") and re.search(r"\s", text[opened_at:match.start()]):
                faults.append(f"<{name}> over several words")
            open_tag = None
        else:
            if open_tag is not None:
                faults.append(f"<{name}> inside <{open_tag}>")
            open_tag, opened_at = name, match.end()
    if open_tag is not None:
        faults.append(f"<{open_tag}> never closed")
    return faults


class Catalogue:
    def __init__(self, root):
        self.root = root
        catalog = root / "catalog"
        self.course_list = load(catalog / "course_list.json")
        self.levels = {p.stem: load(p) for p in sorted((catalog / "levels").glob("*.json"))}
        self.lessons = {p.stem: load(p) for p in sorted((catalog / "lessons").glob("*.json"))}
        self.words = load(catalog / "words.json")
        self.documents = {p.relative_to(catalog).as_posix(): load(p)
                          for p in sorted(catalog.rglob("*.json"))}

    def entries(self):
        for key, level in self.levels.items():
            for block in level["blocks"]:
                for entry in block["lessons"]:
                    yield key, block, entry

    def knowledges(self):
        for lesson in self.lessons.values():
            for knowledge in lesson["knowledges"]:
                yield lesson, knowledge

    def elements(self):
        for lesson, knowledge in self.knowledges():
            for element in knowledge["test"]:
                yield lesson, knowledge, element

    def records(self):
        for lesson, knowledge, element in self.elements():
            for record in expand(element):
                yield lesson, element, record


class SampleCourseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (CONTENT / "catalog" / "course_list.json").is_file():
            raise FileNotFoundError(f"no built course in {CONTENT}: build `sample_course` first")
        cls.cat = Catalogue(CONTENT)

    def test_documents_have_the_shapes_the_client_reads(self):
        self.assertIsInstance(self.cat.course_list, list)
        for key, level in self.cat.levels.items():
            self.assertIsInstance(level.get("blocks"), list, key)
        for name, lesson in self.cat.lessons.items():
            self.assertEqual(lesson.get("id"), name, "a lesson file is named by its id")
        self.assertTrue(all(isinstance(w, dict) for w in self.cat.words.values()))

    def test_courses_and_their_previews(self):
        keys = [c["key"] for c in self.cat.course_list]
        self.assertGreaterEqual(len(keys), 2)
        self.assertEqual(sorted(keys), sorted(self.cat.levels), "one course document per key")
        self.assertEqual(len(set(keys)), len(keys))
        for key in keys:
            self.assertRegex(key, COURSE_KEY)
        hidden = [c["not_show_on_start"] for c in self.cat.course_list]
        self.assertIn(True, hidden)
        self.assertIn(False, hidden)
        for preview in self.cat.course_list:
            with self.subTest(course=preview["key"]):
                self.assert_preview_counts(preview)

    def assert_preview_counts(self, preview):
        blocks = self.cat.levels[preview["key"]]["blocks"]
        entries = [e for b in blocks for e in b["lessons"]]
        lessons = [self.cat.lessons[str(e["lesson_id"])] for e in entries]
        for member in ("name_ru", "short_desc", "full_desc", "short_preview_title",
                       "short_preview_subtitle"):
            self.assertTrue(preview[member], member)
        self.assertEqual(preview["num_blocks"], len(blocks))
        self.assertEqual(preview["lessons"], sum(e["is_test"] == 0 for e in entries))
        self.assertEqual(preview["exams"], sum(e["is_test"] == 2 for e in entries))
        self.assertEqual(preview["atoms"], sum(len(d["knowledges"]) for d in lessons))
        records = sum(1 for d in lessons for k in d["knowledges"] for e in k["test"]
                      for _ in expand(e))
        self.assertEqual(preview["tests"], records)
        self.assertEqual(preview["last_lesson_id"], entries[-1]["lesson_id"])
        self.assertGreater(preview["hours"], 0)

    def test_every_theme_ends_with_a_test_and_an_exam(self):
        for key, level in self.cat.levels.items():
            blocks = level["blocks"]
            self.assertGreaterEqual(len(blocks), 3, key)
            self.assertEqual([b["n"] for b in blocks], list(range(len(blocks))), key)
            numbers = []
            for block in blocks:
                with self.subTest(course=key, theme=block["title"]):
                    kinds = [e["is_test"] for e in block["lessons"]]
                    self.assertEqual(kinds[-2:], [1, 2])
                    self.assertTrue(all(k == 0 for k in kinds[:-2]), "tests only at the end")
                    self.assertIn(0, kinds, "a theme teaches before it tests")
                    self.assertEqual(block["lessons_count"], len(kinds))
                    self.assertEqual(block["first_lesson"], block["lessons"][0]["lesson_id"])
                    self.assertTrue(block["title"])
                numbers += [int(e["num"]) for e in block["lessons"]]
            self.assertEqual(numbers, list(range(1, len(numbers) + 1)), key)

    def test_entries_agree_with_their_lesson_documents(self):
        for key, block, entry in self.cat.entries():
            with self.subTest(course=key, lesson=entry["lesson_id"]):
                lesson = self.cat.lessons.get(str(entry["lesson_id"]))
                self.assertIsNotNone(lesson, "every listed lesson has a document")
                self.assertIs(entry["is_blocked"], False, "an entry without it is blocked")
                self.assertIn(entry["is_talk"], ("0", "1"), "is_talk is read from a string")
                self.assertEqual(entry["knowledge_count"], len(lesson["knowledges"]))
                for member in ("is_test", "published"):
                    self.assertEqual(entry[member], lesson[member], member)
                self.assertEqual(entry["lesson_name"], lesson["name_ru"])
                self.assertEqual(entry["num"], lesson["num"])
        listed = [str(e["lesson_id"]) for _, _, e in self.cat.entries()]
        self.assertEqual(sorted(listed), sorted(self.cat.lessons),
                         "each lesson is listed exactly once")

    def test_one_talk_lesson_and_one_unpublished_lesson(self):
        talks = [e for _, _, e in self.cat.entries() if e["is_talk"] == "1"]
        unpublished = [e for _, _, e in self.cat.entries() if e["published"] == 0]
        self.assertEqual(len(talks), 1)
        self.assertEqual(len(unpublished), 1)
        self.assertEqual(talks[0]["is_test"], 0)
        self.assertEqual(unpublished[0]["is_test"], 0)
        self.assertNotEqual(talks[0]["lesson_id"], unpublished[0]["lesson_id"])

    def test_lessons_knowledges_and_items_use_the_kinds_the_parsers_take(self):
        for lesson in self.cat.lessons.values():
            for member in ("id", "group_id", "num", "hidden"):
                self.assertIsInstance(lesson[member], str, f"{lesson['id']} {member}")
            for member in ("published", "is_test", "teacher_id", "duration"):
                self.assertIsInstance(lesson[member], int, f"{lesson['id']} {member}")
        for lesson, knowledge in self.cat.knowledges():
            self.assertEqual(knowledge["lesson_id"], lesson["id"])
            for i in (1, 2, 3):
                second = knowledge[f"board_text{i}_appear_sec"]
                self.assertIsInstance(second, float, "seconds are written with a fraction")
        for _, knowledge, element in self.cat.elements():
            self.assertEqual(element["knowledge_id"], knowledge["id"])
            for member in ("id", "knowledge_id", "is_published", "question"):
                self.assertIsInstance(element[member], str, member)
        ids = [k["id"] for _, k in self.cat.knowledges()]
        self.assertEqual(len(ids), len(set(ids)), "knowledge ids identify synced results")
        ids = [e["id"] for _, _, e in self.cat.elements()]
        self.assertEqual(len(ids), len(set(ids)))

    def test_lessons_are_videos_with_board_texts_and_exercises(self):
        talk = {str(e["lesson_id"]) for _, _, e in self.cat.entries() if e["is_talk"] == "1"}
        for lesson_id, lesson in self.cat.lessons.items():
            with self.subTest(lesson=lesson_id):
                count = len(lesson["knowledges"])
                if lesson_id in talk:
                    self.assertEqual(count, 0, "a talk lesson happens with a live teacher")
                    continue
                self.assertTrue(2 <= count <= 4, count)
                self.assertTrue(lesson["teacher"] and lesson["teacher_img"])
                if lesson["is_test"] == 0:
                    self.assertTrue(lesson["words"], "a lesson has its word list")
                for knowledge in lesson["knowledges"]:
                    self.assertTrue(knowledge["video_url"].endswith(".mp4"))
                    self.assertTrue(knowledge["video_url_low"].endswith(".mp4"))
                    self.assertNotEqual(knowledge["video_url"], knowledge["video_url_low"])
                    self.assertTrue(knowledge["board_text1"], "the first board text is set")
                    self.assertTrue(knowledge["test"], "every knowledge has exercises")

    def test_board_texts_appear_in_order_while_the_video_plays(self):
        for lesson, knowledge in self.cat.knowledges():
            shown = [knowledge[f"board_text{i}_appear_sec"] for i in (1, 2, 3)
                     if knowledge[f"board_text{i}"]]
            self.assertEqual(shown, sorted(shown), knowledge["id"])
            for member in ("video_url", "video_url_low"):
                seconds = mp4_seconds(self.media(knowledge[member]))
                self.assertLess(max(shown), seconds - 1.0, f"{knowledge['id']} {member}")

    def test_marked_up_texts_are_well_formed_and_use_every_tag(self):
        texts = [k[f"board_text{i}"] for _, k in self.cat.knowledges() for i in (1, 2, 3)]
        for text in texts + [lesson["description"] for lesson in self.cat.lessons.values()] + \
                [c[m] for c in self.cat.course_list for m in ("short_desc", "full_desc")]:
            self.assertEqual(markup_faults(text), [], text)
        boards = "".join(texts)
        for tag in MARKUP_TAGS:
            self.assertIn(f"<{tag}>", boards)
        self.assertIn("\n", boards)

    def test_texts_a_learner_sees_speak_to_the_learner_in_russian(self):
        """Course, theme and lesson texts address the learner: in Russian, and with no note
        for the staff about how the app lists or shows a course."""
        staff_words = ("показыва", "выборе уровня", "выбор уровня", "списке курсов",
                       "список курсов", "сервер", "not_show_on_start", "staff", "admin")
        texts = [c[m] for c in self.cat.course_list
                 for m in ("name_ru", "level_text", "short_desc", "full_desc",
                           "short_preview_title", "short_preview_subtitle")]
        texts += [block["title"] for level in self.cat.levels.values()
                  for block in level["blocks"]]
        texts += [entry["lesson_name"] for _, _, entry in self.cat.entries()]
        texts += [lesson[m] for lesson in self.cat.lessons.values()
                  for m in ("name_ru", "description")]
        for text in texts:
            self.assertRegex(text, "[А-Яа-яЁё]", "a Russian text")
        texts += [e["question"] for _, _, e in self.cat.elements() if "question" in e]
        texts += [k[f"board_text{i}"] for _, k in self.cat.knowledges() for i in (1, 2, 3)]
        for text in texts:
            for word in staff_words:
                self.assertNotIn(word, text.lower(), text)

    def test_every_exercise_type_and_content_kind_appears(self):
        types, kinds = set(), set()
        for _, _, (kind, item, _, _) in self.cat.records():
            types.add(kind)
            if isinstance(item, dict) and "content" in item:
                self.assertIn(kind, CONTENT_TYPES, "only these types read content")
                content = item["content"]
                self.assertIn(content["type"], CONTENT_KINDS)
                self.assertTrue(content[CONTENT_KINDS[content["type"]]])
                kinds.add(content["type"])
        self.assertEqual(types, EXERCISE_TYPES)
        self.assertEqual(kinds, set(CONTENT_KINDS))

    def test_big_text_tests_read_and_listen(self):
        bigs = [e["data"]["big_text"] for _, _, e in self.cat.elements() if "big_text" in e["data"]]
        self.assertTrue(bigs)
        for big in bigs:
            self.assertTrue(big["text"])
            self.assertEqual(len(big["tests"]), 1, "only the first type of a big text is read")
            self.assertGreaterEqual(len(next(iter(big["tests"].values()))), 2)
            if big["text_voice"] == "on":
                self.assertTrue(big["voice_url"], "a voiced big text has its sound")
        self.assertEqual({b["text_voice"] for b in bigs}, {"on", "off"})

    def test_some_items_share_a_question(self):
        shared = [e for _, _, e in self.cat.elements() if len(list(expand(e))) >= 2]
        self.assertGreaterEqual(len(shared), 2)
        self.assertTrue(all(e["question"] and e["question_voice_url"] for _, _, e in
                            self.cat.elements()))

    def test_every_item_can_be_answered(self):
        for lesson, element, (kind, item, _, _) in self.cat.records():
            with self.subTest(lesson=lesson["id"], element=element["id"], type=kind):
                self.assertIsNotNone(item)
                check = getattr(self, f"answerable_{kind}", None)
                if kind in TRANSLATE_TYPES:
                    check = self.answerable_translation
                check(item)

    def answerable_zintras(self, item):
        self.assertTrue(item["phrase"])
        self.assertTrue(all(isinstance(w, str) and w for w in item["phrase"]))

    answerable_zintras_img = answerable_zintras

    def answerable_select_sound_img(self, item, option="voice_url", mark=".m4a"):
        answers = item["answers"]
        self.assertTrue(all(a["is_right"] in (True, False) for a in answers),
                        "is_right is true or false here")
        self.assertEqual(sum(a["is_right"] is True for a in answers), 1)
        self.assertTrue(all(mark in a[option] for a in answers))

    def answerable_listening_img(self, item):
        self.answerable_select_sound_img(item, "image_url", "jpg")

    def answerable_translate_select(self, item):
        answers = item["answers"]
        self.assertTrue(all(type(a["is_right"]) is int for a in answers),
                        "is_right is the integer 1 or 0 here")
        self.assertGreaterEqual(sum(a["is_right"] == 1 for a in answers), 1)
        self.assertTrue(all(a["text"] for a in answers))

    answerable_communication_select = answerable_translate_select
    answerable_select = answerable_translate_select

    def answerable_select_text(self, item):
        phrase = item["phrase"]
        self.assertGreaterEqual(len(phrase), 2)
        gaps = [p for p in phrase if isinstance(p, list)]
        pieces = [p for p in phrase if isinstance(p, str)]
        self.assertTrue(gaps and all(gaps) and all(all(w for w in g) for g in gaps))
        self.assertGreaterEqual(len(pieces), len(gaps), "a gap follows each piece")
        self.assertIsInstance(phrase[0], str, "the phrase starts with a piece")

    def answerable_translation(self, item):
        answers = [r["text"] for r in item.get("right", []) + item.get("answers", [])]
        self.assertTrue(answers)
        self.assertTrue(all(normalise_answer(a) for a in answers), "typed Latin can match")

    def answerable_pairs(self, item, first, second, mark):
        self.assertIsInstance(item, list)
        self.assertGreaterEqual(len(item), 2)
        for pair in item:
            self.assertTrue(pair[second])
            if mark:
                self.assertIn(mark, pair[first])

    def answerable_select_sound(self, item):
        self.answerable_pairs(item, "voice_url", "word", "m4a")

    def answerable_phrases_link(self, item):
        self.answerable_pairs(item, "first", "second", None)

    def answerable_phrase_img_link(self, item):
        self.answerable_pairs(item, "image_url", "phrase", "jpg")

    def answerable_listening(self, item):
        self.assertIs(type(item["with_button"]), bool)
        self.assertTrue(item["voice_phrases"])
        if not item["with_button"]:
            self.assertTrue(item["right"], "word mode needs right words to place")

    def test_every_media_reference_is_a_built_file_of_its_kind(self):
        referenced = set()
        for name, document in self.cat.documents.items():
            for text in strings(document):
                if text.startswith("/media/"):
                    with self.subTest(document=name, url=text):
                        path = self.media(text)
                        offset, magic = MEDIA_MAGIC[path.suffix]
                        self.assertEqual(path.read_bytes()[offset:offset + len(magic)], magic)
                        referenced.add(path)
        media = {p for p in (self.cat.root / "media").rglob("*") if p.is_file()}
        self.assertEqual(sorted(map(str, media - referenced)), [], "media nobody uses")

    def media(self, url):
        self.assertTrue(url.startswith("/media/") and ".." not in url.split("/"), url)
        path = self.cat.root / url.lstrip("/")
        self.assertTrue(path.is_file(), url)
        self.assertGreater(path.stat().st_size, 0, url)
        return path

    def test_dictionary_covers_lesson_words_and_board_words(self):
        words = self.cat.words
        for key, entry in words.items():
            self.assertEqual(key, entry["word_en"].lower())
            self.assertTrue(entry["word_ru"] and entry["fast"] and entry["slow"], key)
        for lesson in self.cat.lessons.values():
            for word in lesson["words"]:
                entry = words.get(word["word_en"].lower())
                self.assertIsNotNone(entry, word["word_en"])
                self.assertEqual((word["word_ru"], word["sound_url"], word["slow_sound_url"]),
                                 (entry["word_ru"], entry["fast"], entry["slow"]))
        for _, knowledge in self.cat.knowledges():
            for i in (1, 2, 3):
                plain = re.sub(r"</?(?:c1|c2|b|i)>", "", knowledge[f"board_text{i}"])
                for word in plain.split():
                    key = clear_word(word)
                    if key:
                        self.assertIn(key, words, f"tapping {word!r} on a board")


def main():
    global CONTENT
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    CONTENT = Path(sys.argv[1])
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(SampleCourseTest)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
