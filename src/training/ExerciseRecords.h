#pragma once

#include <string>
#include <vector>

// The records an exercise item is read into (see TrainingItemReader). Plain value types, copied
// freely: every card keeps its own copy. Strings are UTF-8 as received; lists keep document
// order unless the reader says otherwise.

// Sentence assembly (`isChoice` false) or option choice (`isChoice` true); card ZintraButtonList.
struct Zintra {
    // Assembly: the tiles of the answer in their right order. Choice: the options, right first.
    std::vector<std::string> answers;
    // Choice: one sound per right option, in the order of `answers`.
    std::vector<std::string> rightVoices;
    // Lines shown above the exercise.
    std::vector<std::string> clues;
    // One picture per right option ("select_sound_img").
    std::vector<std::string> answerImages;
    // Choice: how many of the first `answers` are right; 0 for assembly.
    int rightCount = 0;
    std::string sound;  // played with the card (speaker control)
    std::string voice;  // the whole answer, played when it is complete
    std::string text;   // task or translation text (may hold markup)
    std::string image;
    std::string video;
    bool isChoice = false;
};

// Pick the right word for each gap of a phrase; card ZintraSelect. The phrase shows piece 0,
// gap 0, piece 1, gap 1, ...; the first word of each `choices` entry is the right one.
struct SelectText {
    std::string translate;
    std::vector<std::string> textParts;
    std::vector<std::vector<std::string>> choices;
    std::string voice;
    std::string sound;
    std::string text;
    std::string image;
    std::string video;
};

// Type the answer; card ZintraTranslateText.
struct TextTranslate {
    std::vector<std::string> clues;
    std::vector<std::string> rightAnswers;
    // Index-aligned with `rightAnswers` where the item gives one.
    std::vector<std::string> rightVoices;
    std::string sound;
    std::string text;  // may hold markup
    std::string image;
    std::string video;
};

// Listen to phrases, then continue ("Далее") or pick words; card ZintraListening.
struct Listening {
    std::vector<std::string> phrases;
    std::vector<std::string> rightAnswers;
    // Index-aligned with `rightAnswers`: empty where a right word has no sound.
    std::vector<std::string> rightVoices;
    std::vector<std::string> wrongAnswers;
    std::vector<std::string> phraseVoices;  // one speaker control per entry
    bool withButton = false;
    std::string sound;
    std::string text;
    std::string image;
    std::string video;
};

// One pair of a matching exercise; card ZintraPhraseLink. `first` is a text, a picture address
// (contains "jpg") or a sound address (contains "m4a"); `second` the text that matches it.
struct Phrases {
    std::string first;
    std::string second;
    std::string voice;
};

// One sound option of a choice card: right when `index` (its place in `Zintra::answers`) is
// below `rightCount`.
struct SoundAnswer {
    std::string url;
    int index = 0;
};
