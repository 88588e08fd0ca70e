/*
 * Drives the sign-in, registration and password recovery screens with simulated taps and typing,
 * then compares the recorded message boxes, the current scene type and the lock and loader state.
 * The base fixture sets no server, so its requests fail; the derived fixtures bring up a
 * reference, a faulty or a scripted server, and `useServer` must point the app at it before the
 * first tap that sends a request. Replies are handled only while `waitUntil` runs tasks and
 * frames, so state checked right after a tap is the state during the request. `messages`
 * accumulates within a test and is cleared before a further step is judged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "AccountScreenEnvironment.h"
#include "FaultyServer.h"
#include "ScriptedServer.h"
#include "account/EmailBlockView.h"
#include "account/LoginEmailScene.h"
#include "account/LoginRegistrationScene.h"
#include "account/LoginRememberPasswordScene.h"
#include "account/MainLoginScene.h"
#include "api/ApiManager.h"
#include "app/SceneManager.h"
#include "engine/network/HttpClient.h"
#include "engine/widgets/EditBox.h"
#include "support/ServerProcess.h"

namespace {

class LoginScreensTest : public AccountScreenEnvironment {
protected:
    // Null when another screen is current. The scene is looked up on each call, so a test that
    // reopens the screen gets the new one and not a stale pointer.
    LoginEmailScene* emailScene() const {
        return dynamic_cast<LoginEmailScene*>(SceneManager::getCurrScene());
    }
    // An empty argument leaves its box untouched, not even tapped, so a case can cover a form the
    // user never edited.
    void fillEmailForm(const std::string& email, const std::string& password) {
        LoginEmailScene* scene = emailScene();
        // Inside a helper a failed ASSERT returns from the helper only; the calling test goes on
        // with its next line.
        ASSERT_NE(scene, nullptr);
        if (!email.empty()) {
            typeInto(scene->getEmailBox(), email);
        }
        if (!password.empty()) {
            typeInto(scene->getPasswordBox(), password);
        }
    }
};

// The message is compared straight after the tap, with no wait, so a refusal has to come from the
// form itself before the tap returns.
TEST_F(LoginScreensTest, EmailFormChecksItsInputBeforeAnyRequest) {
    struct Case {
        const char* email;
        const char* password;
        Message expected;
    };
    // The rows also fix the order of the checks: "demo" with no password expects the address
    // message, so the shape of the address is judged before the missing password.
    const Case cases[] = {
        {"", "", {"Пожалуйста, введите E-mail", "Требуется E-mail"}},
        {"", "secret", {"Пожалуйста, введите E-mail", "Требуется E-mail"}},
        {"demo@example.com", "", {"Пожалуйста, введите пароль", "Требуется пароль"}},
        {"de mo@example.com",
         "secret",
         {"Похоже, вы неправильно ввели свой E-mail", "Проверьте ввод"}},
        {"demo@example", "secret", {"Похоже, вы неправильно ввели свой E-mail", "Проверьте ввод"}},
        {"demo", "", {"Похоже, вы неправильно ввели свой E-mail", "Проверьте ввод"}},
        // Nothing before the "@" passes the address check; the password is asked for.
        {"@example.com", "", {"Пожалуйста, введите пароль", "Требуется пароль"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password);
        // Each case needs empty boxes: the third expects an empty password although the second
        // typed "secret", and `fillEmailForm` does not clear a box for an empty argument.
        open(SceneType::LoginEmailScene);
        messages.clear();
        fillEmailForm(c.email, c.password);
        tapNamed("login");
        // Comparing the whole vector also proves that exactly one message was shown, not just that
        // the expected one is among them.
        EXPECT_EQ(messages, std::vector<Message>{c.expected});
        EXPECT_TRUE(unlocked());
        // The form keeps its input.
        EXPECT_EQ(emailScene()->getEmailBox()->getText(), c.email);
        // A refused form must not wipe the password either, so the user corrects only the field at
        // fault.
        EXPECT_EQ(emailScene()->getPasswordBox()->getText(), c.password);
    }
}

TEST_F(LoginScreensTest, EmailBoxesCloseEachOthersKeyboard) {
    open(SceneType::LoginEmailScene);
    engine::EditBox* email = emailScene()->getEmailBox();
    engine::EditBox* password = emailScene()->getPasswordBox();
    engine().tap(centreOf(*email));
    EXPECT_TRUE(email->isEditing());
    // Tapping the second box has to end the editing of the first by itself; no return is sent in
    // between.
    engine().tap(centreOf(*password));
    EXPECT_FALSE(email->isEditing());
    EXPECT_TRUE(password->isEditing());
    // Return goes through the director's shared text input, so it reaches whichever box is being
    // edited, here the password.
    engine().director().getTextInput().insertReturn();
    EXPECT_FALSE(password->isEditing());
    EXPECT_EQ(email->getInputMode(), engine::EditBox::InputMode::EMAIL_ADDRESS);
    EXPECT_EQ(password->getInputFlag(), engine::EditBox::InputFlag::PASSWORD);
}

TEST_F(LoginScreensTest, NoAnswerEndsUnlockedWithTheSignInMessage) {
    open(SceneType::LoginEmailScene);
    fillEmailForm("demo@example.com", "demo");
    tapNamed("login");
    // The lock and the loader can be checked here because the failed request is not handled until
    // `waitUntil` runs tasks below.
    EXPECT_TRUE(SceneManager::getLockAllLayout()->isVisible());
    EXPECT_TRUE(loaderShown());
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, (std::vector<Message>{{"Ошибка авторизации", ""}}));
    EXPECT_TRUE(unlocked());
    // A failed sign-in stays on the form, so the user can try again.
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LoginEmailScene);
}

TEST_F(LoginScreensTest, NavigationBetweenTheSignInScreens) {
    open(SceneType::MainLoginScene);
    EXPECT_NE(findText(engine().scene(), "Авторизация"), nullptr);
    for (const char* network :
         {"Войти через Вконтакте", "Войти через Facebook", "Войти через Google+"}) {
        EXPECT_NE(findText(engine().scene(), network), nullptr) << network;
    }
    tapText("Вход");
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LoginEmailScene);
    engine().pressBack();
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::MainLoginScene);
    // The main login screen's back key leaves for the home screen.
    engine().pressBack();
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::MainLoginScene);
    // The count covers both back presses so far: the first, on the e-mail screen, must have been
    // used up by going back and not also passed on to the host.
    EXPECT_EQ(scripted.callsNamed("showHomescreen").size(), 1u);

    tapText("Регистрация");
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LoginRegistrationScene);
    engine().pressBack();
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::MainLoginScene);
    // Opened directly, not through the "Вход" button; the back key on the recovery screen must
    // still return to this form.
    open(SceneType::LoginEmailScene);
    tapText("забыли пароль?");
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LoginRememberPasswordScene);
    engine().pressBack();
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::LoginEmailScene);
}

// Registration and recovery ask for the address by the same rules.
TEST_F(LoginScreensTest, RegistrationAndRecoveryCheckTheAddress) {
    struct Screen {
        SceneType type;
        const char* button;
    };
    struct Case {
        const char* email;
        Message expected;
    };
    const Case cases[] = {
        {"", {"Пожалуйста, введите E-mail", "Требуется E-mail"}},
        {"a b@example.com", {"Похоже, вы неправильно ввели свой E-mail", "Проверьте ввод"}},
        {"ab@example.c", {"Похоже, вы неправильно ввели свой E-mail", "Проверьте ввод"}},
    };
    // Each screen runs through all the addresses, 2 × 3 = 6 passes, each on a newly opened screen.
    for (const Screen& screen : {Screen{SceneType::LoginRegistrationScene, "register"},
                                 Screen{SceneType::LoginRememberPasswordScene, "remember"}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(screen.button) + " " + c.email);
            open(screen.type);
            messages.clear();
            // The two screens are different classes, so the box is found by its widget type
            // instead of through a getter.
            auto* box = SceneManager::getCurrScene()->findDescendant([](const engine::Node& n) {
                return dynamic_cast<const engine::EditBox*>(&n) != nullptr;
            });
            // `typeInto` is skipped for the empty address, so that case covers a box nobody
            // touched.
            if (*c.email != 0) {
                typeInto(box, c.email);
            }
            tapNamed(screen.button);
            EXPECT_EQ(messages, std::vector<Message>{c.expected});
            EXPECT_TRUE(unlocked());
        }
    }
}

TEST_F(LoginScreensTest, RecoveryWithoutAnAnswerSaysTheDataCouldNotBeLoaded) {
    open(SceneType::LoginRememberPasswordScene);
    typeInto(SceneManager::getCurrScene()->findDescendant([](const engine::Node& n) {
        return dynamic_cast<const engine::EditBox*>(&n) != nullptr;
    }),
             "demo@example.com");
    tapNamed("remember");
    // The loader shows, the screen stays usable.
    EXPECT_TRUE(loaderShown());
    EXPECT_FALSE(SceneManager::getLockAllLayout()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, (std::vector<Message>{{"Не удалось загрузить данные", ""}}));
    EXPECT_TRUE(unlocked());
}

// Covers a failure on the host's side: the form has to unlock and report it just as it does for a
// failed request.
TEST_F(LoginScreensTest, FailedSocialSignInEndsUnlocked) {
    open(SceneType::MainLoginScene);
    // No answer set on the host: the sign-in fails.
    tapText("Войти через Facebook");
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, (std::vector<Message>{{"Ошибка авторизации", ""}}));
    EXPECT_TRUE(unlocked());
    // One tap asks the host exactly once; a failure is not retried on its own.
    EXPECT_EQ(scripted.callsNamed("startLogin").size(), 1u);
}

TEST_F(LoginScreensTest, LeavingTheScreenBeforeTheReplyCallsNothingOnIt) {
    open(SceneType::LoginRememberPasswordScene);
    typeInto(SceneManager::getCurrScene()->findDescendant([](const engine::Node& n) {
        return dynamic_cast<const engine::EditBox*>(&n) != nullptr;
    }),
             "demo@example.com");
    tapNamed("remember");
    // Leaves while the request is still under way, so its reply arrives when the screen that sent
    // it is no longer current.
    engine().pressBack();
    // Puts a known screen in place whatever the back key led to, so the last check can name it.
    SceneManager::replaceScene(SceneType::MainLoginScene);
    // A request queued after the first ends after it: then the first reply has been handled.
    bool handled = false;
    // The login manager calls back through an object and a member function, so a plain flag needs
    // this small wrapper.
    struct Done {
        bool* flag;
        void set() { *flag = true; }
    } done{&handled};
    // Both object and method pairs lead to `Done::set`, so the wait ends whichever of them is
    // called. The request goes straight to the manager and therefore involves no screen.
    ZintraLoginManager::getInstance()->rememberPassword("a@b.cd", &done, &Done::set, &done,
                                                        &Done::set);
    ASSERT_TRUE(waitUntil([&] { return handled; }));
    // Without a server the first request fails, which would normally show a message; none may
    // appear once its screen is gone.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(SceneManager::getCurrSceneType(), SceneType::MainLoginScene);
}

// With the reference server: the refused and the accepted sign-in.
class LoginScreensServerTest : public LoginScreensTest {
protected:
    // The base set-up comes first because it builds the scene and the login manager. The ASSERT
    // stops a test here with the server's own error instead of letting it time out later. The
    // probe scene gives a successful sign-in a destination the tests can recognise.
    void SetUp() override {
        LoginScreensTest::SetUp();
        ASSERT_TRUE(server.ok()) << server.error();
        useServer(server.url());
        registerProbeScene(SceneType::CourseQuickSelect);
    }

    // Must stay above `server`: members are built in order of declaration and destroyed in
    // reverse, so the folder exists before the process gets its path and outlives it.
    testing_support::TempDir serverDir;
    testing_support::ServerProcess server{serverDir.path()};
};

TEST_F(LoginScreensServerTest, WrongPasswordThenTheRightOneLeadsToCourseChoice) {
    open(SceneType::LoginEmailScene);
    fillEmailForm("demo@example.com", "wrong");
    tapNamed("login");
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    const Message refused{
        "Пользователь с такими данными не найден. Проверьте, правильно ли вы ввели свои данные.",
        "Ошибка входа"};
    EXPECT_EQ(messages, std::vector<Message>{refused});
    EXPECT_TRUE(unlocked());

    // Without this the refusal would still be in the list and the check for no messages below
    // would fail.
    messages.clear();
    // Replaces the wrong password; the address is still in its box from the first attempt.
    emailScene()->getPasswordBox()->setText("demo");
    tapNamed("login");
    // Success shows no message, so the wait is for the change of screen.
    ASSERT_TRUE(waitUntil(
        [&] { return SceneManager::getCurrSceneType() == SceneType::CourseQuickSelect; }));
    EXPECT_TRUE(messages.empty());
    // -1 is the ID that stands for nobody signed in.
    EXPECT_NE(ApiManager::getInstance()->userInfo.ID, -1);
    EXPECT_TRUE(unlocked());
    // Counted over both attempts, so only one of the two may have flushed the cookies.
    EXPECT_EQ(scripted.callsNamed("flushCookies").size(), 1u);
}

TEST_F(LoginScreensServerTest, RegistrationOfATakenAndOfANewAddress) {
    open(SceneType::LoginRegistrationScene);
    // The pointer serves both attempts: a refused registration stays on this screen, and it is
    // last used before the accepted one leaves it.
    auto* registration = dynamic_cast<LoginRegistrationScene*>(SceneManager::getCurrScene());
    typeInto(registration->getEmailBox(), "demo@example.com");
    tapNamed("register");
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0].title, "E-mail занят");
    EXPECT_TRUE(unlocked());

    messages.clear();
    registration->getEmailBox()->setText("fresh@example.com");
    tapNamed("register");
    ASSERT_TRUE(waitUntil(
        [&] { return SceneManager::getCurrSceneType() == SceneType::CourseQuickSelect; }));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ApiManager::getInstance()->userInfo.user_email, "fresh@example.com");
    // Index 0 is the first event of the whole test, so the refused attempt must not have sent a
    // different one before it.
    EXPECT_EQ(scripted.callsNamed("sendEvent")[0].args[0], "analytics_registration");
}

TEST_F(LoginScreensServerTest, RecoveryOfAKnownAndOfAnUnknownAddress) {
    struct Case {
        const char* email;
        Message expected;
    };
    // Both outcomes are reported by a message, so the same wait serves the accepted and the
    // refused address.
    const Case cases[] = {
        {"demo@example.com",
         {"Мы выслали вам письмо с инструкцией по восстановлению пароля.", "Письмо отправлено"}},
        {"nobody@example.com",
         {"Пожалуйста, убедитесь, что вы правильно ввели свой E-mail.", "E-mail не найден"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        open(SceneType::LoginRememberPasswordScene);
        messages.clear();
        auto* scene = dynamic_cast<LoginRememberPasswordScene*>(SceneManager::getCurrScene());
        typeInto(scene->getEmailBox(), c.email);
        tapNamed("remember");
        ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
        EXPECT_EQ(messages, std::vector<Message>{c.expected});
        EXPECT_TRUE(unlocked());
    }
}

TEST_F(LoginScreensServerTest, SocialSignInTheServerDidNotAcceptIsNoSuccess) {
    open(SceneType::MainLoginScene);
    scripted.setLoginAnswer(host::SocialNetwork::Google, {"4/new code"});
    // Waits for two messages, not just any: the first comes before the refresh has ended, and
    // stopping there would miss the second.
    tapText("Войти через Google+");
    // The server's own explanation, then the refresh finds nobody signed in.
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages[0].title, "Ошибка");
    EXPECT_EQ(messages[1], (Message{"Ошибка авторизации", ""}));
    EXPECT_NE(SceneManager::getCurrSceneType(), SceneType::CourseQuickSelect);
    // The host's sign-in succeeded, yet the user must count as signed out, because the server did
    // not accept the code.
    EXPECT_EQ(ApiManager::getInstance()->userInfo.ID, -1);
}

TEST_F(LoginScreensServerTest, SocialSignInWithAnEmailLeadsToCourseChoice) {
    open(SceneType::MainLoginScene);
    // The last field is the address that must turn up in `userInfo` below.
    scripted.setLoginAnswer(host::SocialNetwork::VK, {"vk-token", "77", "vk77@example.com"});
    tapText("Войти через Вконтакте");
    ASSERT_TRUE(waitUntil(
        [&] { return SceneManager::getCurrSceneType() == SceneType::CourseQuickSelect; }));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ApiManager::getInstance()->userInfo.user_email, "vk77@example.com");
    // An ASSERT, since the next line indexes the list; it also rules out a second event for the
    // same sign-in.
    ASSERT_EQ(scripted.callsNamed("sendEvent").size(), 1u);
    EXPECT_EQ(scripted.callsNamed("sendEvent")[0].args[0], "analytics_login_social");
}

}  // namespace

namespace {

// A misbehaving server on every sign-in path: each form ends unlocked with its message.
class LoginScreensFaultTest : public LoginScreensTest,
                              public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        LoginScreensTest::SetUp();
        ASSERT_TRUE(faulty.server.ok()) << faulty.server.error();
        useServer(faulty.server.url());
    }

    // GoogleTest sets the parameter before it constructs the fixture, so `GetParam` already works
    // in a member initialiser. Each instance thus starts its own server with one fault, such as
    // "drop=1".
    FaultyServer faulty{GetParam()};
};

// Runs once per fault, with the three forms sharing that run's server: 4 faults × 3 forms give 12
// combinations.
TEST_P(LoginScreensFaultTest, EachFormEndsUnlockedWithItsMessage) {
    struct Form {
        SceneType type;
        const char* button;
        Message expected;
    };
    const Form forms[] = {
        {SceneType::LoginEmailScene, "login", {"Ошибка авторизации", ""}},
        {SceneType::LoginRegistrationScene, "register", {"Ошибка авторизации", ""}},
        {SceneType::LoginRememberPasswordScene, "remember", {"Не удалось загрузить данные", ""}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.button);
        open(form.type);
        messages.clear();
        engine::Node* scene = SceneManager::getCurrScene();
        std::vector<engine::Node*> boxes;
        // The search serves as a walk over the tree: returning false for each node keeps it going,
        // so `boxes` receives every edit box in the order visited. The predicate sees const nodes
        // while `typeInto` needs a mutable one, hence the cast.
        scene->findDescendant([&](const engine::Node& n) {
            if (dynamic_cast<const engine::EditBox*>(&n) != nullptr) {
                boxes.push_back(const_cast<engine::Node*>(&n));
            }
            return false;
        });
        ASSERT_FALSE(boxes.empty());
        typeInto(boxes[0], "fault@example.com");
        // A second box is the password of the sign-in form; a form that asks only for the address
        // skips this.
        if (boxes.size() > 1) {
            typeInto(boxes[1], "secret");
        }
        tapNamed(form.button);
        ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
        EXPECT_EQ(messages, std::vector<Message>{form.expected});
        EXPECT_TRUE(unlocked());
        EXPECT_EQ(SceneManager::getCurrSceneType(), form.type);
    }
}

// `faultName` cuts "error=1" to "error" because GoogleTest accepts only letters, digits and
// underscores in the names of parameterised tests.
INSTANTIATE_TEST_SUITE_P(Faults, LoginScreensFaultTest, signInFaults(), faultName);

// A server that says what a test tells it (destroyed after the HTTP client, so that no idle
// connection holds it up).
class LoginScreensScriptedTest : public LoginScreensTest {
protected:
    // As a member it lives until the fixture is destroyed, which is after TearDown has run.
    ScriptedServer scriptedServer;
};

// A registration refusal the protocol does not know.
TEST_F(LoginScreensScriptedTest, UnknownRegistrationRefusalSaysSignInFailed) {
    // The reply is well-formed but its code is unknown to the form, which must then fall back to
    // the general message it also shows when no answer comes.
    scriptedServer.setReply("/api/auth.php", R"({"error_code":"banned"})");
    useServer(scriptedServer.baseUrl());
    open(SceneType::LoginRegistrationScene);
    auto* registration = dynamic_cast<LoginRegistrationScene*>(SceneManager::getCurrScene());
    typeInto(registration->getEmailBox(), "new@example.com");
    tapNamed("register");
    ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, (std::vector<Message>{{"Ошибка авторизации", ""}}));
    EXPECT_TRUE(unlocked());
}

// Three quick presses of a button whose request is under way send one request and show one
// message (the taps come before any reply can be handled).
TEST_F(LoginScreensScriptedTest, EveryRequestButtonIgnoresPressesWhileItsRequestRuns) {
    scriptedServer.setReply("/api/auth.php", R"({"error_code":"banned"})");
    scriptedServer.setReply("/api/apps/pass_recovery.php", R"({"error_code":"no_user"})");
    scriptedServer.setReply("/api/send_email_user.php", R"({"result":true})");
    useServer(scriptedServer.baseUrl());
    struct Case {
        const char* name;
        SceneType screen;
        std::vector<std::string> input;  // typed into the form's boxes in order
        bool popup;                      // the activation mail's popup over the screen
        std::string button;              // the button's name, else the text on it
        std::string path;                // the request it sends; "" for the host's sign-in
    };
    const Case cases[] = {
        {"sign-in",
         SceneType::LoginEmailScene,
         {"demo@example.com", "demo"},
         false,
         "login",
         "/api/auth.php"},
        {"registration",
         SceneType::LoginRegistrationScene,
         {"new@example.com"},
         false,
         "register",
         "/api/auth.php"},
        {"recovery",
         SceneType::LoginRememberPasswordScene,
         {"demo@example.com"},
         false,
         "remember",
         "/api/apps/pass_recovery.php"},
        {"social", SceneType::MainLoginScene, {}, false, "Войти через Facebook", ""},
        {"activation mail",
         SceneType::MainLoginScene,
         {},
         true,
         "send",
         "/api/send_email_user.php"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.screen);
        std::vector<engine::Node*> boxes;
        SceneManager::getCurrScene()->findDescendant([&](const engine::Node& n) {
            if (dynamic_cast<const engine::EditBox*>(&n) != nullptr) {
                boxes.push_back(const_cast<engine::Node*>(&n));
            }
            return false;
        });
        // Guards the indexing below. A screen may have more boxes than the case fills, so this is
        // no test for equality.
        ASSERT_GE(boxes.size(), c.input.size());
        for (size_t i = 0; i < c.input.size(); ++i) {
            typeInto(boxes[i], c.input[i]);
        }
        // The popup goes up after the boxes were collected, so `input` applies only to the screen
        // beneath it. The second that follows gives it time to appear before the taps.
        if (c.popup) {
            SceneManager::showPopup(EmailBlockView::create());
            engine().advanceSeconds(1);
        }
        // Cleared after opening and typing, so the counts below cover the presses alone.
        messages.clear();
        scriptedServer.clearRequests();
        scripted.clearCalls();
        // The search starts at the root of the whole scene because a popup's button need not lie
        // under the current screen. A button without a matching name, such as the social one, is
        // then found by its text.
        engine::Node* button = engine().scene().findDescendant(
            [&](const engine::Node& n) { return n.getName() == c.button; });
        if (button == nullptr) {
            button = findText(engine().scene(), c.button);
        }
        ASSERT_NE(button, nullptr);
        for (int press = 0; press < 3; ++press) {
            engine().tap(centreOf(*button));
        }
        // A request queued after the presses is answered after every request they sent.
        bool drained = false;
        auto sentinel = std::make_shared<engine::HttpRequest>();
        sentinel->url = scriptedServer.baseUrl() + "/sentinel";
        // Any response sets the flag, whatever its status, because only the end of the request
        // matters.
        sentinel->callback = [&](const engine::HttpResponse&) { drained = true; };
        engine::HttpClient::getInstance().send(sentinel);
        // Neither condition is enough alone: the social case sends the server nothing, so the
        // sentinel says nothing about its message, while a first message does not show that
        // duplicate requests have ended.
        ASSERT_TRUE(waitUntil([&] { return drained && !messages.empty(); }));
        // Gives a late second message time to show up before they are counted.
        engine().advanceSeconds(1);
        EXPECT_EQ(messages.size(), 1u);
        if (c.path.empty()) {
            EXPECT_EQ(scripted.callsNamed("startLogin").size(), 1u);
        } else {
            const auto requests = scriptedServer.requests();
            // `rfind` from position 0 is a test for a prefix, so a query after the path still
            // matches while the sentinel request is left out.
            EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                    [&](const std::string& r) { return r.rfind(c.path, 0) == 0; }),
                      1);
        }
        EXPECT_TRUE(unlocked());
    }
    // Once answered, the recovery button sends again.
    open(SceneType::LoginRememberPasswordScene);
    auto* recovery = dynamic_cast<LoginRememberPasswordScene*>(SceneManager::getCurrScene());
    typeInto(recovery->getEmailBox(), "demo@example.com");
    scriptedServer.clearRequests();
    // The address stays in the box, so the second round only presses again. Waiting for the
    // message in each round matters: a press during the first request would be ignored and the
    // count would stay at 1.
    for (int round = 0; round < 2; ++round) {
        messages.clear();
        tapNamed("remember");
        ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
    }
    // No sentinel is sent in this part, so the total can be compared directly.
    EXPECT_EQ(scriptedServer.requestCount(), 2u);
}

}  // namespace
