/*
 * Checks how a lesson item's type string and JSON data become a TrainingItemContent, and whether
 * the result may be shown to a learner. Most tests walk a local table: item() builds the input,
 * recordOf() runs readTrainingItem and takes out the expected record type, and the loop compares
 * it field by field with the row. The last test turns to canShowTrainingItem, which judges what
 * the reader produced. SCOPED_TRACE puts the row's data or type into a failure message, since all
 * rows share the same assertion lines. The tests share no mutable state, so they can run alone or
 * in any order.
 */
#include "training/TrainingItemReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Fills in just the three fields these tests vary. The voiceUrl argument belongs to the item
// itself and is separate from a "voice_url" key inside the JSON, so a case can supply either or
// both.
LessonKnowledgeTest item(const std::string& type, const std::string& data,
                         const std::string& voiceUrl = "") {
    LessonKnowledgeTest test;
    test.type = type;
    test.data = data;
    test.voice_url = voiceUrl;
    return test;
}

// Reads the item and copies out the record, which must hold the alternative the caller names. On a
// mismatch it reports a non-fatal failure and returns a default Record, so the caller's
// comparisons still run without dereferencing null. ASSERT_NE could not be used here, because it
// needs a function returning void.
template <typename Record>
Record recordOf(const LessonKnowledgeTest& test) {
    const TrainingItemContent content = readTrainingItem(test);
    // Points into the local content, so the record has to be returned by value.
    const auto* record = std::get_if<Record>(&content.record);
    EXPECT_NE(record, nullptr) << test.type << " " << test.data;
    return record != nullptr ? *record : Record{};
}

// Every row reads the same empty object, so the type string alone decides the outcome. An unknown
// type gives no card, and "Zintras" beside "zintras" pins down that matching is case-sensitive.
TEST(TrainingItemReaderTest, DispatchesEachTypeToItsCard) {
    struct Case {
        const char* type;
        TrainingCardKind card;
        TrainingItemStatus status;
    };
    const Case cases[] = {
        {"zintras", TrainingCardKind::ButtonList, TrainingItemStatus::Card},
        {"zintras_img", TrainingCardKind::ButtonList, TrainingItemStatus::Card},
        {"select_sound_img", TrainingCardKind::ButtonList, TrainingItemStatus::Card},
        {"listening_img", TrainingCardKind::ButtonList, TrainingItemStatus::Card},
        {"translate_select", TrainingCardKind::ButtonList, TrainingItemStatus::Card},
        {"communication_select", TrainingCardKind::ButtonList, TrainingItemStatus::Card},
        {"select", TrainingCardKind::ButtonList, TrainingItemStatus::Card},
        {"select_text", TrainingCardKind::Select, TrainingItemStatus::Card},
        {"translate_text", TrainingCardKind::Translate, TrainingItemStatus::Card},
        {"sentence_img", TrainingCardKind::Translate, TrainingItemStatus::Card},
        {"communication", TrainingCardKind::Translate, TrainingItemStatus::Card},
        {"listening_text", TrainingCardKind::Translate, TrainingItemStatus::Card},
        {"input", TrainingCardKind::Translate, TrainingItemStatus::Card},
        {"select_sound", TrainingCardKind::PhraseLink, TrainingItemStatus::Card},
        {"phrases_link", TrainingCardKind::PhraseLink, TrainingItemStatus::Card},
        {"phrase_img_link", TrainingCardKind::PhraseLink, TrainingItemStatus::Card},
        {"listening", TrainingCardKind::Listening, TrainingItemStatus::Card},
        {"big_text", TrainingCardKind::None, TrainingItemStatus::UnknownType},
        {"Zintras", TrainingCardKind::None, TrainingItemStatus::UnknownType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TrainingItemContent content = readTrainingItem(item(c.type, "{}"));
        EXPECT_EQ(content.card, c.card);
        EXPECT_EQ(content.status, c.status);
        // Holds for unknown types as well: playing the question sound is the default, and the
        // "select" video test below covers the exception.
        EXPECT_TRUE(content.playsQuestionSound);
    }
}

// The type is a known one, so the failure comes from the data alone. The card must stay None even
// though "zintras" normally maps to ButtonList.
TEST(TrainingItemReaderTest, DataThatDoesNotParseIsUnreadable) {
    for (const char* data : {"", "{", "not json", "{\"a\":}"}) {
        SCOPED_TRACE(data);
        const TrainingItemContent content = readTrainingItem(item("zintras", data));
        EXPECT_EQ(content.status, TrainingItemStatus::Unreadable);
        EXPECT_EQ(content.card, TrainingCardKind::None);
        EXPECT_FALSE(canShowTrainingItem(content));
    }
}

// Valid JSON of the wrong shape is not a read error: the card is still chosen from the type, but
// there is nothing in it to show. The types listed cover each card kind other than None.
TEST(TrainingItemReaderTest, ItemsThatAreNotObjectsReadAsEmpty) {
    for (const char* type : {"zintras", "select_sound_img", "select", "select_text",
                             "translate_text", "input", "listening", "phrases_link"}) {
        // For "phrases_link" an array is the expected shape, so "[1,{}]" gets further than the
        // rest; it is still not showable, as neither entry offers any text.
        for (const char* data : {"[]", "3", "\"text\"", "null", "[1,{}]", "true"}) {
            SCOPED_TRACE(std::string(type) + " " + data);
            const TrainingItemContent content = readTrainingItem(item(type, data));
            EXPECT_NE(content.card, TrainingCardKind::None);
            EXPECT_FALSE(canShowTrainingItem(content));
        }
    }
}

// Covers items whose answer is put together from pieces in the order given. A piece that is not a
// string becomes an empty one and keeps its place, so ["Good",5,"morning"] yields three answers
// with a blank in the middle.
TEST(TrainingItemReaderTest, Assembly) {
    struct Case {
        const char* type;
        const char* data;
        Strings answers;
        // All five are strings filled by position, so a row with two values swapped still
        // compiles; keep the rows in this order.
        std::string text, image, video, sound, voice;
    };
    // A TEXT content block wins over "translate": with "t" and "c" both present the text is "c".
    // The content type is matched by exact case, so "audio" yields no sound, and a content value
    // that is not an object has no effect. "zintras_img" takes its picture from "image_url" and
    // uses neither "translate" nor "content".
    const Case cases[] = {
        {"zintras",
         R"({"phrase":["Good",5,"morning"],"voice_url":"v.m4a"})",
         {"Good", "", "morning"},
         "",
         "",
         "",
         "",
         "v.m4a"},
        {"zintras", R"({"phrase":["Hi"],"translate":"Привет"})", {"Hi"}, "Привет", "", "", "", ""},
        {"zintras", R"({"phrase":["Hi"],"translate":7})", {"Hi"}, "", "", "", "", ""},
        {"zintras", R"({"phrase":"Hi","voice_url":3})", {}, "", "", "", "", ""},
        {"zintras",
         R"({"phrase":["a"],"translate":"t","content":{"type":"TEXT","content":"c"}})",
         {"a"},
         "c",
         "",
         "",
         "",
         ""},
        {"zintras",
         R"({"phrase":["a"],"content":{"type":"IMG","full_url":"p.jpg"}})",
         {"a"},
         "",
         "p.jpg",
         "",
         "",
         ""},
        {"zintras",
         R"({"phrase":["a"],"content":{"type":"VIDEO","full_url":"v.mp4"}})",
         {"a"},
         "",
         "",
         "v.mp4",
         "",
         ""},
        {"zintras",
         R"({"phrase":["a"],"content":{"type":"AUDIO","voice_url":"s.m4a"}})",
         {"a"},
         "",
         "",
         "",
         "s.m4a",
         ""},
        {"zintras",
         R"({"phrase":["a"],"content":{"type":"audio","voice_url":"s.m4a"}})",
         {"a"},
         "",
         "",
         "",
         "",
         ""},
        {"zintras", R"({"phrase":["a"],"content":"TEXT"})", {"a"}, "", "", "", "", ""},
        {"zintras_img",
         R"({"phrase":["a","b"],"image_url":"p.jpg","voice_url":"v.m4a","translate":"t",
             "content":{"type":"TEXT","content":"c"}})",
         {"a", "b"},
         "",
         "p.jpg",
         "",
         "",
         "v.m4a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const Zintra z = recordOf<Zintra>(item(c.type, c.data));
        EXPECT_EQ(z.answers, c.answers);
        // The whole list is the answer here, so there are no right and wrong options to count.
        EXPECT_FALSE(z.isChoice);
        EXPECT_EQ(z.rightCount, 0);
        EXPECT_EQ(z.text, c.text);
        EXPECT_EQ(z.image, c.image);
        EXPECT_EQ(z.video, c.video);
        EXPECT_EQ(z.sound, c.sound);
        EXPECT_EQ(z.voice, c.voice);
    }
}

// Covers items where the learner picks among options. The reader moves right options to the front
// of answers, and rightCount tells where the wrong ones begin, so the order of answers carries
// meaning.
TEST(TrainingItemReaderTest, Choice) {
    struct Case {
        const char* type;
        const char* data;
        Strings answers;
        int rightCount;
        // Runs parallel to the first rightCount entries of answers, with an empty string where a
        // right option has no voice.
        Strings rightVoices;
        // Filled for "select_sound_img" alone, and for right options only: r2 has a null image and
        // r1 has p1.jpg, giving {"", "p1.jpg"} against four answers.
        Strings answerImages;
        std::string image, sound, voice, text;
    };
    // What counts as right depends on the type. The sound and listening types accept only JSON
    // true, so 1 and "true" are wrong; the text types accept only the integer 1, so true, 1.0 and
    // "1" are wrong. An option that is not an object stays in the list as an empty wrong answer.
    // "select" takes its picture from the content block and leaves "image_url" and
    // "text_to_translate" unread.
    const Case cases[] = {
        // Right options first, in reverse order of appearance; the item's own voice per right.
        {"select_sound_img",
         R"({"voice_url":"item.m4a","image_url":"i.jpg","answers":[
             {"voice_url":"w1.m4a"},{"voice_url":"r1.m4a","is_right":true,"image_url":"p1.jpg"},
             {"voice_url":"w2.m4a","is_right":1},{"voice_url":"r2.m4a","is_right":true,
              "image_url":null}]})",
         {"r2.m4a", "r1.m4a", "w1.m4a", "w2.m4a"},
         2,
         {"item.m4a", "item.m4a"},
         {"", "p1.jpg"},
         "i.jpg",
         "",
         "",
         ""},
        {"listening_img",
         R"({"voice_url":"item.m4a","image_url":"i.jpg","answers":[
             {"image_url":"w.jpg","is_right":"true"},{"image_url":"r.jpg","is_right":true}]})",
         {"r.jpg", "w.jpg"},
         1,
         {"item.m4a"},
         {},
         "",
         "item.m4a",
         "item.m4a",
         ""},
        {"translate_select",
         R"({"text_to_translate":"Добрый вечер","image_url":"i.jpg","clues":["c",2],"answers":[
             {"text":"Good morning","is_right":0},{"text":"Good evening","voice_url":"e.m4a",
              "is_right":1},{"text":"Hi","is_right":true},{"text":"Yo","is_right":1.0}]})",
         {"Good evening", "Good morning", "Hi", "Yo"},
         1,
         {"e.m4a"},
         {},
         "i.jpg",
         "item.m4a",
         "",
         "Добрый вечер"},
        {"communication_select",
         R"({"answers":[{"text":"a","is_right":1},"x"]})",
         {"a", ""},
         1,
         {""},
         {},
         "",
         "item.m4a",
         "",
         ""},
        {"select",
         R"({"text_to_translate":"ignored","image_url":"ignored","answers":[
             {"text":"a","is_right":"1"},{"text":"b","is_right":1}],
             "content":{"type":"IMG","full_url":"p.jpg"}})",
         {"b", "a"},
         1,
         {""},
         {},
         "p.jpg",
         "",
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // The item's own voice is passed to every row: "translate_select" and
        // "communication_select" report it as sound, while "select" must leave sound empty.
        const Zintra z = recordOf<Zintra>(item(c.type, c.data, "item.m4a"));
        EXPECT_TRUE(z.isChoice);
        EXPECT_EQ(z.answers, c.answers);
        EXPECT_EQ(z.rightCount, c.rightCount);
        EXPECT_EQ(z.rightVoices, c.rightVoices);
        EXPECT_EQ(z.answerImages, c.answerImages);
        EXPECT_EQ(z.image, c.image);
        EXPECT_EQ(z.sound, c.sound);
        EXPECT_EQ(z.voice, c.voice);
        EXPECT_EQ(z.text, c.text);
    }
    // Checked apart from the table, whose rows have no column for clues. As with phrase pieces,
    // the number 2 becomes an empty string in its place.
    const Zintra clued = recordOf<Zintra>(item("translate_select", R"({"clues":["c",2]})"));
    EXPECT_EQ(clued.clues, (Strings{"c", ""}));
}

// A video in the content block of a "select" item turns the question sound off, while the video
// itself is still read into the record.
TEST(TrainingItemReaderTest, SelectWithVideoContentKeepsTheQuestionSilent) {
    const TrainingItemContent video = readTrainingItem(
        item("select", R"({"answers":[],"content":{"type":"VIDEO","full_url":"v.mp4"}})"));
    EXPECT_FALSE(video.playsQuestionSound);
    // std::get throws if the record is of another type, which the framework reports as a failure
    // of this test.
    EXPECT_EQ(std::get<Zintra>(video.record).video, "v.mp4");
    // Only "select" does so.
    EXPECT_TRUE(
        readTrainingItem(
            item("zintras", R"({"phrase":["a"],"content":{"type":"VIDEO","full_url":"v"}})"))
            .playsQuestionSound);
}

// In a phrase, strings become text parts and nested arrays become choice lists, each kept in its
// own order.
TEST(TrainingItemReaderTest, SelectText) {
    struct Case {
        const char* data;
        Strings parts;
        std::vector<Strings> choices;
        std::string translate;
    };
    // Numbers and objects directly in the phrase are dropped, but a non-string inside a choice
    // list stays as an empty option: [["a",1],"x",3,{"y":1},["b"]] gives one part and the lists
    // {"a", ""} and {"b"}. A phrase with no list at all, such as ["I"], yields no parts either.
    const Case cases[] = {
        {R"({"phrase":["I",["am","is"]],"translate":"Я"})", {"I"}, {{"am", "is"}}, "Я"},
        {R"({"phrase":["I"]})", {}, {}, ""},
        {R"({"phrase":[["a",1],"x",3,{"y":1},["b"]]})", {"x"}, {{"a", ""}, {"b"}}, ""},
        {R"({"phrase":"I am"})", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const SelectText s = recordOf<SelectText>(item("select_text", c.data));
        EXPECT_EQ(s.textParts, c.parts);
        EXPECT_EQ(s.choices, c.choices);
        EXPECT_EQ(s.translate, c.translate);
    }
    // No phrase is needed for the media fields: voice comes from the top-level key and sound from
    // the AUDIO content block.
    const SelectText content = recordOf<SelectText>(
        item("select_text", R"({"voice_url":"v","content":{"type":"AUDIO","voice_url":"s"}})"));
    EXPECT_EQ(content.voice, "v");
    EXPECT_EQ(content.sound, "s");
}

// Covers items answered by typing text. Accepted answers and their voices are parallel lists, so
// an answer without a voice adds an empty string.
TEST(TrainingItemReaderTest, Translation) {
    struct Case {
        const char* type;
        const char* data;
        Strings answers;
        Strings voices;
        std::string sound, text;
    };
    // "translate_text" accepts "right" followed by "answers", while "input" ignores "answers". A
    // voice in "voice_phrases", given as an array or a single object, replaces the item's own as
    // sound; an empty array leaves the item's. "input" takes no sound from the item and strips
    // simple tags from its text, though an opening tag with attributes stays. Stripping also
    // catches tags formed by a removal: "<<p>br>a<b<br>r>" loses <p> to become "<br>a<b<br>r>",
    // then both <br>, leaving "a<br>", and finally "a".
    const Case cases[] = {
        {"translate_text",
         R"({"right":[{"text":"I am"}],"answers":[{"text":"I'm","voice_url":"im.m4a"}],
             "text_to_translate":"Я"})",
         {"I am", "I'm"},
         {"", "im.m4a"},
         "item.m4a",
         "Я"},
        {"translate_text",
         R"({"right":[{"text":"a"}],"voice_phrases":[]})",
         {"a"},
         {""},
         "item.m4a",
         ""},
        {"communication",
         R"({"right":[{"text":"a"}],"voice_phrases":[{"voice_url":"p.m4a"}]})",
         {"a"},
         {""},
         "p.m4a",
         ""},
        {"listening_text",
         R"({"right":["a"],"voice_phrases":{"voice_url":"o.m4a"}})",
         {""},
         {""},
         "o.m4a",
         ""},
        {"input",
         R"({"right":[{"text":"x","voice_url":"x.m4a"}],"answers":[{"text":"ignored"}],
             "content":{"type":"TEXT","content":
             "<p><strong>Hello</strong> <a href=\"u\">there</a></p><br>"}})",
         {"x"},
         {"x.m4a"},
         "",
         "Hello <a href=\"u\">there"},
        {"input", R"({"content":{"type":"TEXT","content":"<<p>br>a<b<br>r>"}})", {}, {}, "", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const TextTranslate t = recordOf<TextTranslate>(item(c.type, c.data, "item.m4a"));
        EXPECT_EQ(t.rightAnswers, c.answers);
        EXPECT_EQ(t.rightVoices, c.voices);
        EXPECT_EQ(t.sound, c.sound);
        EXPECT_EQ(t.text, c.text);
    }
}

// Pair items are a top-level array, unlike the other types; an object there gives no pairs. An
// entry without usable strings still makes a pair of blanks, so pairs match the array one to one.
TEST(TrainingItemReaderTest, Pairs) {
    struct Case {
        const char* type;
        const char* data;
        bool shuffle;
        std::vector<Strings> pairs;  // first, second, voice
    };
    // "select_sound" uses the voice file twice, as the left side and as the voice, and
    // "phrase_img_link" puts the image on the left. Those two ask for shuffling; "phrases_link"
    // does not.
    const Case cases[] = {
        {"phrases_link",
         R"([{"first":"Привет","second":"Hi","voice_url":"hi.m4a"},{"first":1}])",
         false,
         {{"Привет", "Hi", "hi.m4a"}, {"", "", ""}}},
        {"select_sound",
         R"([{"word":"cat","voice_url":"cat.m4a"},{"word":"dog"}])",
         true,
         {{"cat.m4a", "cat", "cat.m4a"}, {"", "dog", ""}}},
        {"phrase_img_link",
         R"([{"phrase":"cat","image_url":"cat.jpg"},5])",
         true,
         {{"cat.jpg", "cat", ""}, {"", "", ""}}},
        {"phrases_link", R"({"first":"a","second":"b"})", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const PhraseList list = recordOf<PhraseList>(item(c.type, c.data));
        EXPECT_EQ(list.shuffle, c.shuffle);
        // Flattened to plain strings so that one comparison checks the count, the order and all
        // three fields, and prints the values on failure.
        std::vector<Strings> pairs;
        for (const Phrases& p : list.pairs) {
            pairs.push_back({p.first, p.second, p.voice});
        }
        EXPECT_EQ(pairs, c.pairs);
    }
}

// The lists may arrive as arrays or as objects whose values are used and whose keys are ignored.
TEST(TrainingItemReaderTest, Listening) {
    struct Case {
        const char* data;
        Strings right, rightVoices, wrong, phrases, phraseVoices;
        bool withButton;
    };
    // The two forms treat bad entries differently in "wrong" and "voice_phrases": an object's are
    // skipped, so {"x":"ran","y":3} gives {"ran"}, while an array's are kept as blanks, so
    // ["ran",4] gives {"ran", ""}. "with_button" must be JSON true; 1 does not count.
    const Case cases[] = {
        {R"({"right":{"a":{"text":"go","voice_url":"go.m4a"},"b":{"text":"went"}},
             "wrong":{"x":"ran","y":3},"voice_phrases":{"p":{"phrase":"I go","voice_url":"p.m4a"},
             "q":"skip"},"with_button":1})",
         {"go", "went"},
         {"go.m4a", ""},
         {"ran"},
         {"I go"},
         {"p.m4a"},
         false},
        {R"({"right":[{"text":"go"},{"text":"be","voice_url":7}],"wrong":["ran",4],
             "voice_phrases":[{"phrase":"I go"},3],"with_button":true})",
         {"go", "be"},
         {"", ""},
         {"ran", ""},
         {"I go", ""},
         {"", ""},
         true},
        {R"({"right":"go","wrong":"x","voice_phrases":"p"})", {}, {}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const Listening l = recordOf<Listening>(item("listening", c.data));
        EXPECT_EQ(l.rightAnswers, c.right);
        EXPECT_EQ(l.rightVoices, c.rightVoices);
        EXPECT_EQ(l.wrongAnswers, c.wrong);
        EXPECT_EQ(l.phrases, c.phrases);
        EXPECT_EQ(l.phraseVoices, c.phraseVoices);
        EXPECT_EQ(l.withButton, c.withButton);
    }
}

// An item that reads as a Card can still be refused when it leaves nothing to complete.
TEST(TrainingItemReaderTest, OnlyItemsALearnerCanFinishCanBeShown) {
    struct Case {
        const char* type;
        const char* data;
        bool shown;
    };
    // Choices need a right option, typed answers need one that is not blank, and a "select_text"
    // item needs a text piece and a non-empty list. Both rows that set an .m4a name beside a plain
    // one expect false. For pairs, one complete pair is enough even among half-filled ones, and so
    // are right-hand texts when no entry has a left side. A listening item passes with its button
    // or a right answer, but not on wrong answers alone.
    const Case cases[] = {
        {"zintras", R"({"phrase":["Hello,","world"]})", true},
        {"zintras", R"({"phrase":[]})", false},
        {"zintras", R"({"phrase":["a","b.m4a"]})", false},
        {"select", R"({"answers":[{"text":"a","is_right":1},{"text":"b"}]})", true},
        {"select", R"({"answers":[{"text":"a"},{"text":"b"}]})", false},
        {"select_sound_img", R"({"answers":[{"voice_url":"a.m4a","is_right":true}]})", true},
        {"select_sound_img", R"({"answers":[{"voice_url":"a.m4a","is_right":true},
                                            {"voice_url":"b","is_right":true}]})",
         false},
        {"select_text", R"({"phrase":["I",["am","is"]]})", true},
        // Only the gap after the one piece gets a slot; the second list is never shown.
        {"select_text", R"({"phrase":[["am"],["is"],"x"]})", true},
        {"select_text", R"({"phrase":["I","am"]})", false},
        {"select_text", R"({"phrase":["I",[]]})", false},
        {"translate_text", R"({"right":[{"text":"a"}]})", true},
        {"translate_text", R"({})", false},
        {"translate_text", R"({"right":[{"text":" "},{"voice_url":"a.m4a"}]})", false},
        {"input", R"({"right":[{"text":""},{"text":"42"}]})", true},
        {"phrases_link", R"([{"first":"a","second":"b"}])", true},
        // No left side at all: the right-hand texts are options to go through.
        {"phrases_link", R"([{"second":"b"}])", true},
        {"phrase_img_link", R"([{"phrase":"mother"},{"phrase":"father"}])", true},
        {"select_sound", R"([{"word":"cat"}])", true},
        {"phrases_link", R"([{"voice_url":"a.m4a"},{}])", false},
        {"phrases_link", R"([{"first":"a"},{"second":"b"}])", false},
        {"phrases_link", R"([{"first":"a"},{"second":"b"},{"first":"c","second":"d"}])", true},
        {"listening", R"({"with_button":true})", true},
        {"listening", R"({"right":[{"text":"go"}]})", true},
        {"listening", R"({"wrong":["x"]})", false},
        {"unknown", R"({})", false},
        {"select", "", false},
        {"zintras", R"({"phrase":["a")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.data);
        const LessonKnowledgeTest test = item(c.type, c.data);
        // The overload taking the raw item and the one taking already read content must agree on
        // every row, so callers can use whichever they have at hand.
        EXPECT_EQ(canShowTrainingItem(test), c.shown);
        EXPECT_EQ(canShowTrainingItem(readTrainingItem(test)), c.shown);
    }
}

}  // namespace
