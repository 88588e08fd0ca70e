#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/Label.h"
#include "engine/widgets/EditBox.h"
#include "support/EngineHarness.h"

namespace {

using engine::EditBox;

class Recorder : public engine::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("began"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override {
        calls.push_back("changed:" + text);
    }
    void editBoxEditingDidEnd(EditBox*) override { calls.push_back("ended"); }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
    std::vector<std::string> calls;
};

class EditBoxTest : public ::testing::Test {
protected:
    EditBoxTest() {
        box_ = EditBox::create({600, 100});
        box_->setPosition(400, 400);
        box_->setDelegate(&recorder_);
        engine_.scene().addChild(box_);
    }
    ~EditBoxTest() override { box_->setDelegate(nullptr); }

    testing_support::EngineHarness engine_;
    Recorder recorder_;
    engine::RefPtr<EditBox> box_;
};

TEST_F(EditBoxTest, DelegateHearsBeganChangedEndedThenReturn) {
    engine_.tap({400, 400});
    EXPECT_TRUE(box_->isEditing());
    engine_.type("Да");
    engine_.director().getTextInput().deleteBackward();
    engine_.director().getTextInput().insertReturn();
    EXPECT_EQ(recorder_.calls,
              (std::vector<std::string>{"began", "changed:Да", "changed:Д", "ended", "return"}));
    EXPECT_FALSE(box_->isEditing());
    engine_.type("x");  // keyboard closed: nothing arrives
    EXPECT_EQ(box_->getText(), "Д");
}

TEST_F(EditBoxTest, MaximumLengthCountsCyrillicLetters) {
    box_->setMaxLength(50);
    box_->openKeyboard();
    std::string fortyNine;
    for (int i = 0; i < 49; ++i) {
        fortyNine += "ж";
    }
    engine_.type(fortyNine);
    engine_.type("ёщё");  // only one letter fits
    EXPECT_EQ(box_->getText(), fortyNine + "ё");
    engine_.type("я");
    EXPECT_EQ(box_->getText().size(), 100u);  // 50 two-byte letters, none cut in half
    box_->setText(fortyNine + "абв");
    EXPECT_EQ(box_->getText(), fortyNine + "а");
}

TEST_F(EditBoxTest, PasswordShowsDotsAndPlaceholderShowsWhenEmpty) {
    box_->setPlaceHolder("Пароль");
    EXPECT_EQ(box_->getDisplayLabel()->getString(), "Пароль");
    box_->setInputFlag(EditBox::InputFlag::PASSWORD);
    box_->setText("секрет");
    EXPECT_EQ(box_->getDisplayLabel()->getString(), "••••••");
    EXPECT_EQ(box_->getText(), "секрет");
}

TEST_F(EditBoxTest, TypedTextStartsWhereThePlaceholdersFirstLetterStarts) {
    for (const std::string placeholder : {" E-mail", "E-mail", "   Пароль"}) {
        SCOPED_TRACE(placeholder);
        box_->setText("");
        box_->setPlaceholderFont("SegoeUI", 42);
        box_->setFont("SegoeUI", 42);
        box_->setPlaceHolder(placeholder);
        const engine::Label* label = box_->getDisplayLabel();
        const size_t first = placeholder.find_first_not_of(' ');
        auto letters =
            engine::Label::createWithSystemFont(placeholder.substr(first), "SegoeUI", 42);
        const float letterX = label->getBoundingBox().getMinX() + label->getContentSize().width -
                              letters->getContentSize().width;
        box_->setText("demo@example.com");
        EXPECT_NEAR(label->getBoundingBox().getMinX(), letterX, 0.5f);
        EXPECT_GE(label->getBoundingBox().getMinX(), 12);  // off the box's border
    }
}

TEST_F(EditBoxTest, AnotherBoxTakingFocusEndsEditing) {
    auto other = EditBox::create({600, 100});
    other->setPosition(400, 100);
    engine_.scene().addChild(other);
    box_->openKeyboard();
    engine_.tap({400, 100});
    EXPECT_TRUE(other->isEditing());
    EXPECT_FALSE(box_->isEditing());
    EXPECT_EQ(recorder_.calls, (std::vector<std::string>{"began", "ended"}));
    engine_.type("1");
    EXPECT_EQ(other->getText(), "1");
    EXPECT_EQ(box_->getText(), "");
}

TEST_F(EditBoxTest, RemovedBoxReleasesTheKeyboard) {
    box_->openKeyboard();
    box_->removeFromParent();
    EXPECT_EQ(engine_.director().getTextInput().getFocused(), nullptr);
    engine_.type("x");
}

TEST_F(EditBoxTest, InputModeFiltersWhatIsTyped) {
    struct Case {
        EditBox::InputMode mode;
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {EditBox::InputMode::NUMERIC, "1a2б3", "123"},
        {EditBox::InputMode::PHONE_NUMBER, "+7 (900) ж", "+7 (900) "},
        {EditBox::InputMode::SINGLE_LINE, "две\nстроки", "двестроки"},
        {EditBox::InputMode::ANY, "две\nстроки", "две\nстроки"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box_->setText("");
        box_->setInputMode(c.mode);
        box_->openKeyboard();
        engine_.type(c.typed);
        EXPECT_EQ(box_->getText(), c.kept);
        box_->closeKeyboard();
    }
}

}  // namespace
