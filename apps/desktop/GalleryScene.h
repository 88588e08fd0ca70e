#pragma once

#include "engine/scene/Scene.h"
#include "engine/widgets/EditBox.h"

// The desktop app's first screen until the application shell arrives: one of each widget and
// drawable, laid out over the design screen (1536 units wide, height by aspect), with
// Russian texts. Tapping "Нажми меня" sets the status line to "Кнопка нажата"; the edit box
// takes up to 50 letters. Main thread.
class GalleryScene : public engine::Scene, public engine::EditBoxDelegate {
public:
    static engine::RefPtr<GalleryScene> create();
    bool init() override;

    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::EditBox* box) override;

private:
    GalleryScene() = default;
    ~GalleryScene() override;

    void addTitleBar(float height);
    void addButtonRow(float y);
    void addChoiceRow(float y);
    void addEditRow(float y);
    void addList(float top, float height);
    void addShapes(float y);
    void addPictures(float y);
    void addFooter(float height);
    engine::Label* addText(const std::string& text, float size, const engine::Vec2& position,
                           const engine::Color4B& color, bool bold = false);

    engine::RefPtr<engine::Label> status_;
    engine::RefPtr<engine::Label> typed_;
    engine::RefPtr<engine::EditBox> edit_;
    int presses_ = 0;
};
