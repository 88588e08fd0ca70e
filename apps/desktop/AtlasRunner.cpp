/*
 * Walks through the running app as a user would and saves a picture at each stop, recording
 * whether the expected screen, popup or text was really there. The walk methods form one long
 * session: each starts on the screen the one before left, with the account and progress made so
 * far, so their order in run() matters. play() carries out script steps and remembers a failure;
 * take() checks what is shown, saves the picture and adds an entry with that failure as its
 * explanation. A stop that is missed does not end the session. At the end the entries are
 * completed and written as the list the contact sheet is built from.
 */
#include "AtlasRunner.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "SceneTexts.h"
#include "account/EmailBlockView.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "app/TeacherBaseScene.h"
#include "app/ZintraBasePopup.h"
#include "catalogue/ZintraCourse.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "mascot/PopUpWindowKovo.h"
#include "progress/LessonHelper.h"
#include "progress/ReviewLog.h"
#include "training/LessonTrainingScene.h"
#include "training/TrainingItemReader.h"

namespace {

// These group names go into the list file and become the headings of the contact sheet.
constexpr const char* kScreens = "screens";
constexpr const char* kPopups = "popups";
constexpr const char* kCards = "training cards";
constexpr const char* kLessonCards = "lesson cards";
// Items of one knowledge the walk passes at most (the sample course's longest has 9).
constexpr int kMostItems = 40;
// The tag of a card's picture button (tapping it opens the picture popup).
constexpr int kPictureTag = 33;

// The class a node was made as, without its namespace ("InfoView").
std::string className(const engine::Node& node) {
    // typeid of a reference to a polymorphic object gives the class it was created as, not Node.
    const char* mangled = typeid(node).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, so it has to be released with free. If it fails,
    // the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && plain ? plain.get() : mangled;
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// "15-LessonVideoScene".
std::string screenName(SceneType type) {
    // At least two digits, so 5 becomes 05. The result is the entry's name and, with .png added,
    // its file name.
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", static_cast<int>(type));
    return number + std::string(sceneTypeName(type));
}

// The screen on top: one shown from the bottom over the current screen, else the current one.
const TeacherBaseScene* topScreen() {
    // Starts from the current screen, which is null when there is none, and lets the last visible
    // screen among the main scene's children replace it.
    const TeacherBaseScene* top = SceneManager::getCurrScene();
    if (engine::Scene* main = SceneManager::getMainScene()) {
        for (const auto& child : main->getChildren()) {
            if (auto* screen = dynamic_cast<const TeacherBaseScene*>(child.get());
                screen && screen->isVisible()) {
                top = screen;
            }
        }
    }
    return top;
}

// The popup drawn on top (children are kept in drawing order), not one closing.
ZintraBasePopup* topPopup() {
    ZintraBasePopup* top = nullptr;
    if (engine::Scene* main = SceneManager::getMainScene()) {
        for (const auto& child : main->getChildren()) {
            if (auto* popup = dynamic_cast<ZintraBasePopup*>(child.get());
                popup && popup->isVisible() && !popup->isClosing()) {
                top = popup;
            }
        }
    }
    return top;
}

// Null when the current screen is not the training; callers use that as the sign that the training
// has been left.
LessonTrainingScene* training() {
    return dynamic_cast<LessonTrainingScene*>(SceneManager::getCurrScene());
}

// False also when no scene is running.
bool visible(const std::string& text) {
    engine::Scene* scene = engine::Director::getInstance().getRunningScene();
    return scene && scene_texts::find(scene_texts::visibleTexts(*scene), text) != nullptr;
}

// Searches depth first and returns the first match. A hidden node ends the search in its whole
// branch, so a tagged child under it is not found.
const engine::Node* findTagged(const engine::Node& node, int tag) {
    if (!node.isVisible()) {
        return nullptr;
    }
    if (node.getTag() == tag) {
        return &node;
    }
    for (const auto& child : node.getChildren()) {
        if (const engine::Node* found = findTagged(*child, tag)) {
            return found;
        }
    }
    return nullptr;
}

const char* cardKindName(TrainingCardKind kind) {
    // There is no default case, so compilers that warn about unhandled enum values can point out a
    // kind added later.
    switch (kind) {
        case TrainingCardKind::None:
            return "None";
        case TrainingCardKind::ButtonList:
            return "ButtonList";
        case TrainingCardKind::Select:
            return "Select";
        case TrainingCardKind::Translate:
            return "Translate";
        case TrainingCardKind::PhraseLink:
            return "PhraseLink";
        case TrainingCardKind::Listening:
            return "Listening";
    }
    return "?";
}

// Every card kind that shows an item.
constexpr TrainingCardKind kCardKinds[] = {
    TrainingCardKind::ButtonList, TrainingCardKind::Select, TrainingCardKind::Translate,
    TrainingCardKind::PhraseLink, TrainingCardKind::Listening};

// "card-zintras"; the two listening modes and the items under a big text apart.
std::string cardName(const LessonKnowledgeTest& item, const TrainingItemContent& content) {
    // The name serves as the file name and as the key that decides whether a card was already
    // pictured, so items that get the same name share one picture. An item of type zintras with a
    // text but no text_voice becomes card-zintras-big-text.
    std::string name = "card-" + item.type;
    if (const auto* listening = std::get_if<Listening>(&content.record)) {
        name += listening->withButton ? "-button" : "-words";
    }
    if (!item.text.empty() && !item.text_voice) {
        name += "-big-text";
    }
    return name;
}

}  // namespace

AtlasRunner::AtlasRunner(ScriptRunner::Hooks hooks, std::string folder,
                         std::function<FrameCost()> measureFrame)
    : hooks_(std::move(hooks)), folder_(std::move(folder)), measureFrame_(std::move(measureFrame)) {
    // File names are appended to the folder directly, so it must end in a slash. An empty folder
    // stays empty, as a slash alone would mean the root.
    if (!folder_.empty() && folder_.back() != '/') {
        folder_ += '/';
    }
}

// Parses and runs a few script lines. Most callers ignore the result, because the take() that
// follows checks what is really on the screen and uses lastFailure_ to explain a mismatch.
bool AtlasRunner::play(const std::string& steps) {
    std::string error;
    auto parsed = ScriptRunner::parse(steps, error);
    if (!parsed) {
        lastFailure_ = error;
        return false;
    }
    ScriptRunner runner(std::move(*parsed), hooks_, folder_);
    if (runner.run()) {
        return true;
    }
    // The first failed run is kept, since failures after it may merely follow from it. take()
    // clears it for the next stop.
    if (lastFailure_.empty()) {
        lastFailure_ = runner.failure();
    }
    return false;
}

// Says how the display differs from what is expected, or returns an empty string when it fits. A
// field left at None or empty is not compared, and the first difference found is the one reported.
std::string AtlasRunner::mismatch(const Expect& expect) const {
    if (expect.screen != SceneType::None) {
        const TeacherBaseScene* screen = topScreen();
        const SceneType shown = screen ? screen->getSceneType() : SceneType::None;
        if (shown != expect.screen) {
            return std::string("the screen shown is ") + sceneTypeName(shown);
        }
    }
    if (!expect.popup.empty()) {
        const ZintraBasePopup* popup = topPopup();
        const std::string shown = popup ? className(*popup) : "no popup";
        if (shown != expect.popup) {
            return "the popup shown is " + shown;
        }
    }
    if (!expect.text.empty() && !visible(expect.text)) {
        return "\"" + expect.text + "\" is not visible";
    }
    return "";
}

// Records one entry under the name, whatever the outcome. A step that failed counts against the
// entry only if the expected state is absent; if the screen was reached all the same, the picture
// is taken and the failure forgotten.
void AtlasRunner::take(const std::string& group, const std::string& name, const Expect& expect) {
    Entry entry{group, name, false, ""};
    const std::string wrong = mismatch(expect);
    if (!wrong.empty()) {
        entry.note = lastFailure_.empty() ? wrong : wrong + " (" + lastFailure_ + ")";
    } else if (!hooks_.saveScreenshot(folder_ + name + ".png")) {
        entry.note = "the picture could not be written";
    } else {
        entry.ok = true;
        // The frame is measured after the picture is saved and only for entries that succeeded, so
        // the costs file can hold fewer names than the list.
        if (measureFrame_) {
            costs_.emplace_back(name, measureFrame_());
        }
    }
    if (!entry.ok) {
        engine::logf("Atlas: %s not reached: %s", name.c_str(), entry.note.c_str());
    }
    // Cleared on success too, so an old failure is not blamed for a later entry.
    lastFailure_.clear();
    entries_.push_back(std::move(entry));
}

void AtlasRunner::takeScreen(SceneType type, const std::string& steps) {
    // The result is not needed: take() compares the type of the top screen, which tells whether
    // the steps led there.
    play(steps);
    take(kScreens, screenName(type), {type, "", ""});
}

void AtlasRunner::takePopup(const std::string& name, const std::string& popupClass,
                            const std::string& text) {
    // None leaves the screen beneath the popup uncompared; an empty text leaves just the class to
    // check.
    take(kPopups, name, {SceneType::None, popupClass, text});
}

void AtlasRunner::closeTopPopup() {
    if (ZintraBasePopup* popup = topPopup()) {
        popup->close();
    }
    // The frames run even when no popup was open. topPopup() already passes over a closing popup.
    hooks_.runFrames(45);  // its slide out
}

// Starts at the very first screen and ends signed in, on the course selection. The later walks
// rely on this sign-in.
void AtlasRunner::walkSignIn() {
    // The start placeholder shows only until the first course request ends: taken at once.
    take(kScreens, screenName(SceneType::StartEmptyScene), {SceneType::StartEmptyScene, "", ""});
    takeScreen(SceneType::MainIntroView, "wait \"Как заниматься?\"\nwait 1");
    takeScreen(SceneType::MainLoginScene,
               "tap \"Начать заниматься\"\nwait \"Авторизация\"\nwait 1");
    takeScreen(SceneType::LoginRegistrationScene,
               "tap \"Регистрация\"\nwait \"Зарегистрироваться\"\nwait 1");
    takeScreen(SceneType::ZintraLicense, "tap \"Лицензионное соглашение\"\nwait 1.5");
    // Two steps back, from the licence through the registration to the sign-in choice, where the
    // e-mail path begins.
    play("back\nwait 1\nback\nwait \"Авторизация\"\nwait 1");
    takeScreen(SceneType::LoginEmailScene,
               "tap \"Вход\"\nwait \"Войдите, используя свой e-mail и пароль\"\nwait 1");
    takeScreen(SceneType::LoginRememberPasswordScene,
               "tap \"забыли пароль?\"\nwait \"Восстановить пароль\"\nwait 1");
    // Back from the password screen to the e-mail form, which is then filled in and sent. The
    // arrival is checked by the next takeScreen, not here.
    play(
        "back\nwait \"Войдите, используя свой e-mail и пароль\"\nwait 1\n"
        "tap \"E-mail\"\ntype \"staff@example.com\"\ntap \"Пароль\"\ntype \"staff\"\n"
        "tap \"Войти\"");
    takeScreen(SceneType::CourseQuickSelect, "wait \"Начинающий\"\nwait 1");
}

// Goes from the course selection to the theme list, which walkLessonList needs as its start, with
// a detour to the course's details and back.
void AtlasRunner::walkCatalogue() {
    takeScreen(SceneType::CourseListScene, "tap \"Начинающий\"\nwait \"Подробнее\"\nwait 1");
    takeScreen(SceneType::ReadMoreView, "tap \"Подробнее >\"\nwait 1.5");
    play("back\nwait 1");
    takeScreen(SceneType::CategoryList, "tap \"Начать заниматься\"\nwait \"Знакомство\"\nwait 1");
}

void AtlasRunner::walkLessonList() {
    takeScreen(SceneType::LessonList, "tap \"Знакомство\"\nwait \"Привет и пока\"\nwait 1");
    // A fresh learner's list: the first lesson open (marked blocked by the atlas's course),
    // the second locked, the live-teacher lesson and the exam further down.
    const struct {
        const char* state;
        const char* title;
    } states[] = {{"blocked", "Привет и пока"},
                  {"locked", "Как тебя зовут?"},
                  {"talk", "Урок с преподавателем"},
                  {"exam", "Экзамен: знакомство"}};
    for (const auto& s : states) {
        if (!visible(s.title)) {
            // Scrolls at most once for each card, and only if its title is not in view yet. If one
            // swipe is not enough, the entry is recorded as missing.
            play("swipe 768 700 768 1300\nwait 1");
        }
        // What gets checked is the lesson title; the state in the name comes from how the course
        // and the fresh account are set up.
        take(kLessonCards, std::string("lesson-card-") + s.state,
             {SceneType::LessonList, "", s.title});
    }
    // The opposite swipe, to bring the first card back for the held touch and for walkLesson,
    // which taps it.
    play("swipe 768 1300 768 700\nwait 1");
    // Pressed: a finger held on the first card.
    engine::Scene* scene = engine::Director::getInstance().getRunningScene();
    // Held in a variable because find returns a pointer to one of the texts, and that pointer is
    // used below.
    const auto texts =
        scene ? scene_texts::visibleTexts(*scene) : std::vector<scene_texts::VisibleText>();
    if (const scene_texts::VisibleText* card = scene_texts::find(texts, "Привет и пока")) {
        engine::EventDispatcher& touches = engine::Director::getInstance().getEventDispatcher();
        touches.touchBegan(0, card->centre);
        // A few frames with the finger down, so the pressed look is drawn before the picture.
        hooks_.runFrames(3);
        take(kLessonCards, "lesson-card-pressed", {SceneType::LessonList, "", "Привет и пока"});
        // Cancelled rather than ended, so that the touch does not count as a tap and open the
        // lesson.
        touches.touchCancelled(0);
        hooks_.runFrames(3);
    } else {
        lastFailure_ = "the first lesson's card is not visible";
        take(kLessonCards, "lesson-card-pressed", {SceneType::LessonList, "", "Привет и пока"});
    }
}

// Goes through the items of one knowledge with SKIP and pictures each kind of card the first time
// it appears. It ends when the training is left, a popup is open, the continue button shows, there
// is no item or SKIP fails; kMostItems bounds the loop if none of these happens.
void AtlasRunner::walkTraining() {
    for (int i = 0; i < kMostItems; ++i) {
        // Looked up anew on each pass, since SKIP may have led to another screen.
        LessonTrainingScene* scene = training();
        if (!scene || topPopup() || visible("Продолжить обучение")) {
            return;
        }
        const LessonKnowledgeTest* item = scene->getCurrentItem();
        if (!item) {
            return;
        }
        const TrainingItemContent content = readTrainingItem(*item);
        // Noted even if the picture then fails, so addUnreached() reports only kinds that never
        // came up.
        cardKindsMet_.insert(static_cast<int>(content.card));
        const std::string name = cardName(*item, content);
        // insert tells whether the name is new. The set outlives this call, so a card met in an
        // earlier knowledge is not pictured again, and a failed attempt is not repeated.
        if (cardsTaken_.insert(name).second) {
            take(kCards, name, {SceneType::LessonTrainingScene, "", "Вопрос"});
        }
        const engine::Node* picture =
            scene->getCurrentCard() ? findTagged(*scene->getCurrentCard(), kPictureTag) : nullptr;
        // The picture is tested before the insert; otherwise a card without one would mark the
        // popup as taken and it would never be opened.
        if (picture && cardsTaken_.insert("popup-PicturePopup").second) {
            const engine::Rect box = picture->getWorldBoundingBox();
            char tap[64];
            // Taps the middle of the button's box by coordinates, rounded to whole numbers.
            std::snprintf(tap, sizeof tap, "tap %.0f %.0f\nwait 1", box.getMidX(), box.getMidY());
            play(tap);
            takePopup("popup-PicturePopup", "PicturePopup");
            closeTopPopup();
        }
        if (!play("tap \"SKIP\"\nwait 1")) {
            return;
        }
    }
}

// Takes the first lesson from its card to its end, through three practised knowledges and a graded
// one. It leaves the end popup open, because walkAfterLesson begins by tapping the button in it.
void AtlasRunner::walkLesson() {
    play("tap \"Привет и пока\"\nwait \"Начать урок\"\nwait 1");
    takePopup("popup-InfoView", "InfoView", "Начать урок");
    // The word popup opens over the lesson's info popup. Closing it uncovers the info popup, whose
    // start button is tapped next.
    play("tap \"hello, \"\nwait \"Замедленно\"\nwait 1");
    takePopup("popup-LessonWordPopup", "LessonWordPopup", "Замедленно");
    closeTopPopup();
    takeScreen(SceneType::LessonVideoScene, "tap \"Начать урок\"\nwait \"Тренироваться\"\nwait 3");
    play("tap \"Hello!\"\nwait \"Замедленно\"\nwait 1");
    takePopup("popup-KnowledgeWordPopup", "KnowledgeWordPopup", "Замедленно");
    closeTopPopup();
    // Kept apart from the call because nextKnowledge ends with the same steps.
    const std::string train = "wait 2\ntap \"Тренироваться\"\nwait \"Вопрос 1 из\"\nwait 1";
    takeScreen(SceneType::LessonTrainingScene, train);
    walkTraining();
    const std::string nextKnowledge =
        "tap \"Продолжить обучение\"\nwait \"Тренироваться\"\nwait 1\n" + train;
    // The first knowledge is done above, so this covers the second and third.
    for (int knowledge = 2; knowledge <= 3; ++knowledge) {
        play(nextKnowledge);
        walkTraining();
    }
    // The last knowledge is graded: left after its first item and opened again, it asks
    // whether to go on.
    const std::string test = "wait 2\ntap \"Начать тест\"\nwait \"Вопрос 1 из\"\nwait 1";
    play("tap \"Продолжить обучение\"\nwait \"Начать тест\"\n" + test +
         "\ntap \"SKIP\"\nwait 1\nback\nwait \"Начать тест\"\nwait 2\n"
         "tap \"Начать тест\"\nwait \"Продолжить тест?\"\nwait 1");
    takePopup("popup-PopUpWindowKovo-continue", "PopUpWindowKovo", "Продолжить тест?");
    // Continues the test and skips through what is left of it, which brings up the lesson's end.
    play("tap \"Продолжить\"\nwait 1");
    walkTraining();
    play("wait \"Следующий урок\"\nwait 1");
    takePopup("popup-LessonEndView", "LessonEndView", "Следующий урок");
}

void AtlasRunner::walkAfterLesson() {
    // The next lesson: a finished lesson asks for the app's rating first (shown at once where
    // a server of one's own has switched the request off).
    play("tap \"Следующий урок\"\nwait \"Тренироваться\"\nwait 1");
    if (!visible("Поставить оценку")) {
        engine::log("Atlas: no rating request after the lesson; it is shown directly");
        PopUpWindowKovo::showRateUsPopup();
    }
    // Lets the popup finish coming in, whichever of the two ways opened it.
    hooks_.runFrames(60);
    takePopup("popup-PopUpWindowKovo-rate-us", "PopUpWindowKovo", "Поставить оценку");
    closeTopPopup();
    // Its first knowledge, then back to the list: the first lesson finished, the second in
    // progress.
    play("wait 1\ntap \"Тренироваться\"\nwait \"Вопрос 1 из\"\nwait 1");
    // Adds pictures only for card names not met in the first lesson; its main purpose here is to
    // finish the knowledge, so that the second lesson counts as begun.
    walkTraining();
    play(
        "tap \"Продолжить обучение\"\nwait \"Начать тест\"\nwait 1\nback\n"
        "wait \"Как тебя зовут?\"\nwait 1");
    // Both cards are in view on the same list, so two entries are taken without a step between
    // them.
    take(kLessonCards, "lesson-card-finished", {SceneType::LessonList, "", "Привет и пока"});
    take(kLessonCards, "lesson-card-current", {SceneType::LessonList, "", "Как тебя зовут?"});
    // The profile tab's button (its label lies below it, out of its touch area).
    takeScreen(SceneType::ProfileScene, "tap 1236 130\nwait \"Начать заниматься\"\nwait 1");
    // "Обратная связь" lies below the fold, under the reminder's block.
    takeScreen(SceneType::FeedbackView,
               "swipe 500 300 500 1500\nwait 1\ntap \"Обратная связь\"\nwait 1.5");
    play("back\nwait 1");
}

void AtlasRunner::walkReview() {
    // The staff account's SKIP leaves no review: one exercise of the current lesson is
    // recorded as forgotten, and a day later the theme list's card leads to its review.
    const std::string course = LessonHelper::getCurrentCourseKEY();
    const Lesson lesson =
        ApiManager::getInstance()->getLessonInfo(LessonHelper::getCurrentLessonID(course));
    // Only the first knowledge is looked at, and in it the first exercise that can be shown is
    // recorded. The outer break ends the loop after one pass.
    for (const auto& knowledge : lesson.knowledges) {
        for (const auto& exercise : knowledge.tests) {
            if (canShowTrainingItem(exercise)) {
                ReviewLog::getInstance()->record(
                    ReviewLog::itemKey(lesson.id, knowledge.id, exercise.id),
                    zintra::review::Rating::Again);
                break;
            }
        }
        break;
    }
    // The course card's main button, titled by the progress the walk made.
    const std::string start =
        ZintraCourse::startTitle(ApiManager::getInstance()->getCoursePreviewInfo(course));
    // The button's title changes with the learner's progress, so it is computed as the app does
    // and not written out. The clock is moved on before the theme list is opened, so that the
    // recorded exercise is due by then.
    play("clock +1\ntap 300 130\nwait \"" + start + "\"\nwait 1\ntap \"" + start +
         "\"\nwait \"Повторить\"\nwait 1");
    takeScreen(SceneType::ReviewScene, "tap \"Повторить\"\nwait \"Повторение: 1 из\"\nwait 1");
    play("back\nwait 1");
}

// Opens popups by calling the app's code, where the other walks tap their way to them. The empty
// callbacks make the talk lesson's buttons do nothing.
void AtlasRunner::walkDirectPopups() {
    play("tap 300 130\nwait 1");
    PopUpWindowKovo::showTalkLessonPopup([] {}, [] {});
    hooks_.runFrames(60);
    takePopup("popup-PopUpWindowKovo-talk-lesson", "PopUpWindowKovo", "Записаться на урок");
    closeTopPopup();
    // If no block is created, nothing is shown and takePopup records the entry as missing.
    if (auto block = EmailBlockView::create()) {
        SceneManager::showPopup(block);
    }
    hooks_.runFrames(60);
    takePopup("popup-EmailBlockView", "EmailBlockView");
    closeTopPopup();
    // Last, as it cannot be closed: the update-required popup, as a course reply whose
    // configuration asks for a newer version brings it.
    ApiManager::getInstance()->teacherConfig.MinVersion = "99.0";
    SceneManager::showMinVersionPopup(ApiManager::getInstance()->teacherConfig.MinVersion);
    hooks_.runFrames(60);
    takePopup("popup-TeacherBlockPopup", "TeacherBlockPopup", "Требуется обновление");
}

// Adds an entry for each registered screen and each card kind the walks never came to, so that
// gaps show up on the contact sheet. It must run after all the walks, as it compares with the
// entries collected so far.
void AtlasRunner::addUnreached() {
    std::vector<SceneType> screens = SceneManager::registeredSceneTypes();
    for (SceneType type : screens) {
        const std::string name = screenName(type);
        bool listed = false;
        for (const Entry& entry : entries_) {
            // A screen that was tried and missed already has an entry under this name and is not
            // listed twice.
            listed = listed || entry.name == name;
        }
        if (!listed) {
            entries_.push_back({kScreens, name, false, "the atlas has no way to this screen"});
            engine::logf("Atlas: %s not reached: the atlas has no way to it", name.c_str());
        }
    }
    for (TrainingCardKind kind : kCardKinds) {
        // Kinds are compared by what was met, since card names are built from the item's type and
        // not from its kind.
        if (!cardKindsMet_.count(static_cast<int>(kind))) {
            const std::string name = std::string("card-kind-") + cardKindName(kind);
            entries_.push_back({kCards, name, false, "no item of this kind on the atlas's way"});
            engine::logf("Atlas: %s not reached", name.c_str());
        }
    }
}

bool AtlasRunner::writeList() const {
    // One line per entry with group, name, status and note, separated by tabs. Atlas.cpp reads the
    // first three by position and takes ok as the only good status, so both sides must change
    // together.
    std::string text;
    for (const Entry& entry : entries_) {
        text += entry.group + "\t" + entry.name + "\t" + (entry.ok ? "ok" : "missing") + "\t" +
                entry.note + "\n";
    }
    return engine::FileSystem::getInstance().writeStringToFile(text, folder_ + kListFile);
}

bool AtlasRunner::writeCosts() const {
    std::string text;
    // One line per measured picture: name, frameMs and copyMs, both with four decimals, so 3.25 is
    // written as 3.2500.
    for (const auto& [name, cost] : costs_) {
        char line[256];
        std::snprintf(line, sizeof line, "%s\t%.4f\t%.4f\n", name.c_str(), cost.frameMs,
                      cost.copyMs);
        text += line;
    }
    return engine::FileSystem::getInstance().writeStringToFile(text, folder_ + kCostsFile);
}

// Runs the whole session and returns true only if every entry was pictured and the files were
// written. walkDirectPopups() has to be the last walk, because its final popup cannot be closed.
bool AtlasRunner::run() {
    walkSignIn();
    walkCatalogue();
    walkLessonList();
    walkLesson();
    walkAfterLesson();
    walkReview();
    walkDirectPopups();
    addUnreached();
    // The costs are written only when a measuring function was given and the list was written.
    bool complete = writeList() && (!measureFrame_ || writeCosts());
    size_t taken = 0;
    for (const Entry& entry : entries_) {
        complete = complete && entry.ok;
        taken += entry.ok ? 1 : 0;
    }
    engine::logf("Atlas: %zu of %zu pictures in %s", taken, entries_.size(), folder_.c_str());
    return complete;
}
