/*
 * Drives the feedback form from opening to delivery and checks what the learner sees as well as
 * what the server stored. A test sets the signed-in user, lesson and settings first, because the
 * form takes its address and details from that shared state, then opens the form, types, presses
 * send and waits for a message box, which the fixture records instead of showing. Stored rows are
 * read straight from the server's database file. Without startServer() the base address points at
 * a port where nobody listens, so sending fails. An open form must be closed before the next one
 * can be created.
 */
#include "feedback/FeedbackView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenTestEnvironment.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenCapture.h"
#include "engine/storage/FileSystem.h"
#include "progress/LessonHelper.h"
#include "server/core/Database.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/Wait.h"
#include "ui/ZintraButton.h"

namespace {

// Written as "title: text", the form in which the fixture's message box handler records a box, so
// it can be compared with an entry of `boxes` directly.
const char* const kNotSent =
    "Ошибка: Не удалось отправить сообщение. Текст сохранён: проверьте подключение к интернету "
    "и нажмите «отправить» ещё раз.";

// The feedback form over the shell, sending to a real zintra-server whose database the test
// reads back. Screen captures draw the scene through a headless renderer.
class FeedbackViewTest : public ScreenTestEnvironment {
protected:
    void SetUp() override {
        ScreenTestEnvironment::SetUp();
        // Loaded before the set() calls below, so that their values stand over whatever the file
        // holds for the same keys.
        ASSERT_TRUE(
            engine::BuildSettings::getInstance().loadFile(ZINTRA_SOURCE_DIR "/config/zintra.conf"));
        // Nobody listens on this port, so a test that never calls startServer() runs as if the
        // server were down. startServer() replaces the value with the real address.
        engine::BuildSettings::getInstance().set("production_base_url", "http://127.0.0.1:1");
        engine::BuildSettings::getInstance().set("site_base_url", "https://site.example");
        const engine::DeviceProfile phone = device();
        renderer = engine::Renderer::create(phone.widthPixels, phone.heightPixels,
                                            engine().director().getDesignScale());
        // The form's screenshot needs a drawn frame, and no window supplies one here. The capture
        // is requested first and the running scene is drawn right after it, so the request has a
        // frame to take.
        engine::ScreenCapture::setCapturer(
            [this](const std::string& path, engine::ScreenCapture::Done done) {
                renderer->captureScreen(path, std::move(done));
                renderer->renderScene(*engine().director().getRunningScene(), {255, 255, 255, 255});
            });
        engine::Application::getInstance().setMessageBoxHandler(
            [this](const std::string& text, const std::string& title) {
                boxes.push_back(title + ": " + text);
            });
        buildBaseScene();
    }
    void TearDown() override {
        // Both handlers capture this fixture, while the objects that hold them live on between
        // tests. They are removed before the fixture goes, or a later call would reach a destroyed
        // object.
        engine::Application::getInstance().setMessageBoxHandler(nullptr);
        engine::ScreenCapture::setCapturer(nullptr);
        ScreenTestEnvironment::TearDown();
        // Released last, after the capturer that uses it is gone and the base class has done its
        // own teardown.
        renderer.reset();
    }

    void startServer(const std::vector<std::string>& args = {}) {
        server = std::make_unique<testing_support::ServerProcess>(serverDir.path(), args);
        ASSERT_TRUE(server->ok()) << server->error();
        // The address changes only once the process is up. A form opened earlier still reaches the
        // new server, since the address is not fixed when the form is created; the test that
        // resends an unsent message depends on this.
        engine::BuildSettings::getInstance().set("production_base_url", server->url());
    }

    // Only fills in the local user record and sends no request. Call it before openForm() where
    // the address should be prefilled.
    static void signIn(int id, const std::string& email) {
        ApiManager::getInstance()->userInfo.ID = id;
        ApiManager::getInstance()->userInfo.user_email = email;
    }

    // Shows a form as the openers do and lets it slide in.
    engine::RefPtr<FeedbackView> openForm(const std::function<void(FeedbackView&)>& set = {}) {
        auto form = FeedbackView::create(SceneType::FeedbackView);
        EXPECT_NE(form, nullptr);
        // The caller's fields are set after creation but before the form is shown, so the form is
        // already configured when it enters the scene.
        if (set) {
            set(*form);
        }
        SceneManager::showSceneFromBottom(form, 1);
        // The slide has to finish before a test taps, because centreOf() must give the place where
        // the control comes to rest.
        engine().advanceSeconds(1);
        // The returned reference keeps the form alive after it leaves the scene, which is what
        // lets tests ask a closed form for its parent, text or details.
        return form;
    }

    // A button on the screen under the form, at (768, 300); each click counts in `pressed`.
    static void addButtonUnder(int& pressed) {
        auto under = ZintraButton::create("Под формой");
        ASSERT_NE(under, nullptr);
        under->setPosition(768, 300);
        // The counter is captured by reference, so the caller's variable must outlive the button's
        // last click.
        under->addClickEventListener([&pressed](engine::Ref*) { ++pressed; });
        SceneManager::getMainScene()->addChild(under, 0);
    }

    // The tap gives the box focus. Typed characters join the text already there rather than
    // replacing it, so a test that needs an exact value clears the box first.
    void typeInto(engine::EditBox& box, const std::string& text) {
        engine().tap(centreOf(box));
        engine().type(text);
        engine().advanceFrames(1);
    }

    // Only presses the button and lets one frame pass. The outcome arrives later as a main-thread
    // task, so callers wait on `boxes` before checking it.
    void send(FeedbackView& form) {
        engine().tap(centreOf(*form.getSendButton()));
        engine().advanceFrames(1);
    }

    std::vector<server::Database::Row> storedFeedback() {
        server::Database db;
        std::string error;
        // The file name is appended with no separator, so path() has to end with one. The same
        // holds for the screenshot path below.
        EXPECT_TRUE(db.open(serverDir.path() + "server.sqlite", error)) << error;
        // The column order sets the indexes used by the tests: 0 is the email, 1 the text, 2 the
        // type, 3 the platform and 4 the screenshot name. A query that gives no value becomes an
        // empty list.
        return db.read("SELECT email, text, type, platform, screenshot_file FROM feedback", {})
            .value_or(std::vector<server::Database::Row>());
    }
    // The screenshot the server kept beside its database under `name`.
    std::string storedScreenshot(const server::Database::Value& name) {
        return engine::FileSystem::getInstance().getStringFromFile(
            serverDir.path() + "server.sqlite-screenshots/" + server::Database::asText(name));
    }

    std::unique_ptr<engine::Renderer> renderer;
    std::vector<std::string> boxes;
    testing_support::TempDir serverDir;
    // Declared after serverDir and therefore destroyed before it, so the server object is gone
    // before the directory holding its database is.
    std::unique_ptr<testing_support::ServerProcess> server;
};

TEST_F(FeedbackViewTest, FromATrainingTheServerKeepsMessageDetailsAndScreenshot) {
    startServer();
    signIn(7, "demo@example.com");
    // The lesson number in the expected link comes from here: the details name the current lesson
    // of the current course.
    LessonHelper::setCurrentCourseKEY("class1");
    LessonHelper::setCurrentLessonID("class1", 12);
    bool closed = false;
    auto form = openForm([&](FeedbackView& view) {
        view.isFromTraining = true;
        view.testIndex = 2;
        view.atomId = 55;
        view.close_callback = [&] { closed = true; };
    });
    EXPECT_EQ(form->getEmailBox()->getText(), "demo@example.com");
    ASSERT_FALSE(form->screenshotPath.empty());
    EXPECT_NE(form->getPanel()->getChildByName("screenshot"), nullptr);
    // With user 7, lesson 12 and atom 55 the link follows directly, but testIndex counts from
    // zero, so 2 is written as test=3. The space before the profile address is a non-breaking one.
    EXPECT_EQ(form->buildDetails(),
              "Страница пользователя:\u00A0https://site.example/user/7\n"
              "https://site.example/teacher?lesson=12&atom=55&test=3 \n"
              "Версия клиента: 1.0.0 \nВерсия прошивки: 12 \n");

    typeInto(*form->getMessageBox(), "Не работает звук");
    send(*form);
    // The button goes off as soon as the message is on its way, before any reply, which blocks a
    // second send.
    EXPECT_FALSE(form->getSendButton()->isEnabled());
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes.front(),
              "Сообщение отправлено: В случае необходимости, мы свяжемся с вами по указанному "
              "e-mail: demo@example.com");
    // After a successful send the form closes itself. The callback and the removal from the scene
    // come at the end of the slide, so time has to pass first.
    engine().advanceSeconds(1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(form->getParent(), nullptr);

    const auto rows = storedFeedback();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(server::Database::asText(rows[0][0]), "demo@example.com");
    EXPECT_EQ(server::Database::asText(rows[0][1]), "Не работает звук");
    EXPECT_EQ(server::Database::asText(rows[0][2]), "teacher");
    // The platform column carries more than its name says: the platform on the first line, then
    // the whole details text.
    EXPECT_EQ(server::Database::asText(rows[0][3]), "desktop\n" + form->buildDetails());
    const std::string picture = storedScreenshot(rows[0][4]);
    // Compared byte for byte with the local file, which shows that the upload did not alter the
    // picture. The next check makes sure it is a PNG by its eight-byte signature, so two empty
    // strings could not pass.
    EXPECT_EQ(picture, engine::FileSystem::getInstance().getStringFromFile(form->screenshotPath));
    EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// Nobody signs in here, so the address box stays empty and the details open with the signed-out
// line instead of a profile link.
TEST_F(FeedbackViewTest, DetailsOfASignedOutLearnerAndFromTheVideoAndTheProfile) {
    LessonHelper::setCurrentCourseKEY("class1");
    LessonHelper::setCurrentLessonID("class1", 12);
    struct Case {
        const char* name;
        bool video;
        int atom;
        const char* link;
    };
    // An atom of -1 stands for none: the video link then ends in a bare "atom=", while the profile
    // case has no link at all.
    for (const Case& c :
         {Case{"profile", false, -1, ""},
          Case{"video", true, 55, "https://site.example/teacher?lesson=12&atom=55"},
          Case{"video, no knowledge", true, -1, "https://site.example/teacher?lesson=12&atom="}}) {
        SCOPED_TRACE(c.name);
        auto form = openForm([&](FeedbackView& view) {
            view.isFromVideo = c.video;
            view.atomId = c.atom;
            view.testIndex = 4;  // only a training adds it
        });
        EXPECT_EQ(form->getEmailBox()->getText(), "");
        // The link line is there even when the link is empty. For the profile case it shrinks to a
        // single space between two line breaks.
        EXPECT_EQ(form->buildDetails(), std::string("Юзер не залогинен \n") + c.link +
                                            " \nВерсия клиента: 1.0.0 \nВерсия прошивки: 12 \n");
        // create() returns null while a form is shown, so each case has to close its own before
        // the next one opens.
        form->close();
        engine().advanceSeconds(1);
    }
}

TEST_F(FeedbackViewTest, ChecksFieldsAndAddressThenReportsAServerFailure) {
    startServer({"--faults", "feedback.php:error=1"});
    struct Case {
        const char* email;
        const char* message;
        const char* box;
        bool closes;
    };
    // The first three rows are stopped by the form's own checks: an empty address, an empty
    // message, and an address whose domain has no dot. Only the last passes them and meets the
    // server's failure.
    const Case cases[] = {
        {"", "Привет", "Ошибка: Все поля являются обязательными", false},
        {"me@example.com", "", "Ошибка: Все поля являются обязательными", false},
        {"me@example", "Привет", "Ошибка: Неверный формат почты", false},
        // The form stays with its text for another try.
        {"me@example.com", "Привет", kNotSent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        boxes.clear();
        auto form = openForm();
        form->getMessageBox()->setText("");  // not the message the previous case left unsent
        typeInto(*form->getEmailBox(), c.email);
        typeInto(*form->getMessageBox(), c.message);
        send(*form);
        ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return !boxes.empty(); }));
        // Comparing the whole list also proves that just one box appeared, not merely that the
        // expected one was among them.
        EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        engine().advanceSeconds(1);
        // The second that has passed is enough for a closing form to slide away, so a parent that
        // is still set means the form really stayed.
        EXPECT_EQ(form->getParent() == nullptr, c.closes);
        EXPECT_EQ(form->getSendButton()->isEnabled(), !c.closes);
        EXPECT_EQ(form->getMessageBox()->getText(), c.message);
        if (!c.closes) {
            form->close();
            engine().advanceSeconds(1);
        }
    }
    // Neither the refused entries nor the failed request may leave a row behind.
    EXPECT_TRUE(storedFeedback().empty());
}

TEST_F(FeedbackViewTest, AMessageNotSentIsKeptUntilItIsSentOnce) {
    // No server is started yet, so the first attempt goes to the dead address from SetUp().
    signIn(7, "demo@example.com");
    // The server is down: the form stays open with the text and can be sent again.
    auto form = openForm();
    typeInto(*form->getMessageBox(), "Видео не грузится");
    send(*form);
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes, std::vector<std::string>{kNotSent});
    engine().advanceSeconds(1);
    EXPECT_NE(form->getParent(), nullptr);
    EXPECT_TRUE(form->getSendButton()->isEnabled());
    EXPECT_EQ(form->getMessageBox()->getText(), "Видео не грузится");

    // Closed unsent, it comes back in the next form.
    form->close();
    engine().advanceSeconds(1);
    form = openForm();
    EXPECT_EQ(form->getMessageBox()->getText(), "Видео не грузится");

    // Three quick presses once the server is back send one message; the next form is empty.
    startServer();
    boxes.clear();
    // No frame runs between the taps, so the button must go off within the first press itself. If
    // that waited for the next frame, the later taps could send the message again.
    for (int press = 0; press < 3; ++press) {
        engine().tap(centreOf(*form->getSendButton()));
    }
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return !boxes.empty(); }));
    engine().advanceSeconds(1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(form->getParent(), nullptr);
    EXPECT_EQ(storedFeedback().size(), 1u);
    // A successful send also drops the kept text; otherwise the delivered message would return
    // here and could be sent twice.
    form = openForm();
    EXPECT_EQ(form->getMessageBox()->getText(), "");
}

TEST_F(FeedbackViewTest, TheAddressLimitAppliesToTypingNotToALongerPrefilledAddress) {
    // 48 letters plus the 12 characters of "@example.com" make 60, ten over the limit of 50 for
    // typing.
    const std::string sixty = std::string(48, 'a') + "@example.com";
    signIn(7, sixty);
    auto form = openForm();
    EXPECT_EQ(form->getEmailBox()->getText(), sixty);
    // The prefilled text is already over the limit, so the extra character is refused, and the
    // existing address must not be cut down to 50 in the process.
    typeInto(*form->getEmailBox(), "x");
    EXPECT_EQ(form->getEmailBox()->getText(), sixty);
    form->getEmailBox()->setText("");
    typeInto(*form->getEmailBox(), sixty);
    // Typed from empty, the same address stops at 50 characters: the 48 letters and then "@e".
    EXPECT_EQ(form->getEmailBox()->getText(), sixty.substr(0, 50));
}

TEST_F(FeedbackViewTest, SwallowsTouchesAndClosesByBackKeyOnce) {
    int pressed = 0;
    addButtonUnder(pressed);
    int closedCount = 0;
    auto form = openForm([&](FeedbackView& view) { view.close_callback = [&] { ++closedCount; }; });
    EXPECT_TRUE(FeedbackView::isShown());
    // Any opener's second tap while the form is open makes nothing.
    EXPECT_EQ(FeedbackView::create(SceneType::FeedbackView), nullptr);
    // The other way in, by scene type instead of a ready form. It gives no result to check, so the
    // forms in the main scene are counted instead.
    SceneManager::showSceneFromBottom(SceneType::FeedbackView);
    size_t forms = 0;
    for (const auto& child : SceneManager::getMainScene()->getChildren()) {
        forms += dynamic_cast<FeedbackView*>(child.get()) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(forms, 1u);
    // This is exactly where the button lies, so a count of zero means that the form took the
    // touch.
    engine().tap({768, 300});
    engine().advanceFrames(1);
    EXPECT_EQ(pressed, 0);

    engine().pressBack();
    // Pressed again while the form is still sliding out. The second press must not start another
    // close, which would run the callback twice.
    engine().pressBack();
    // The shown state ends when closing starts, not when the form has left the scene.
    EXPECT_FALSE(FeedbackView::isShown());
    EXPECT_EQ(closedCount, 0);  // runs once the form has slid away
    engine().advanceSeconds(1);
    EXPECT_EQ(closedCount, 1);
    EXPECT_EQ(form->getParent(), nullptr);
    engine().tap({768, 300});
    EXPECT_EQ(pressed, 1);
}

TEST_F(FeedbackViewTest, ClosingTheFormWhileItsUploadRunsStillDeliversAndReportsIt) {
    // The server holds its reply 3 s: far longer than the few frames until the form is gone.
    startServer({"--faults", "feedback.php:delay=3000"});
    signIn(7, "demo@example.com");
    int pressed = 0;
    addButtonUnder(pressed);
    int closedCount = 0;
    auto form = openForm([&](FeedbackView& view) { view.close_callback = [&] { ++closedCount; }; });
    typeInto(*form->getMessageBox(), "Закрыли во время отправки");
    send(*form);
    // A button that is off shows that the upload has begun, without which leaving now would prove
    // nothing.
    ASSERT_FALSE(form->getSendButton()->isEnabled());

    // The learner leaves while the server has not answered yet.
    engine().pressBack();
    engine().advanceSeconds(1);
    EXPECT_EQ(form->getParent(), nullptr);
    EXPECT_FALSE(FeedbackView::isShown());
    // The callback belongs to closing, not to the upload, so it has already run although no reply
    // has come.
    EXPECT_EQ(closedCount, 1);
    EXPECT_TRUE(boxes.empty());
    engine().tap({768, 300});  // the screen under it answers at once
    EXPECT_EQ(pressed, 1);

    // The upload still ends, once: the message arrives and the result is shown.
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return !boxes.empty(); }));
    engine().advanceSeconds(1);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Сообщение отправлено: В случае необходимости, мы свяжемся с вами по "
                         "указанному e-mail: demo@example.com"});
    // The late result must not close the form a second time, so the count stays where it was.
    EXPECT_EQ(closedCount, 1);
    const auto rows = storedFeedback();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(server::Database::asText(rows[0][1]), "Закрыли во время отправки");
}

}  // namespace
