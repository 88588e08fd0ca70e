#pragma once

#include <string>
#include <vector>

// One picture of the screen atlas: every screen, popup, training card and lesson-card state
// as thumbnails side by side, one column per device, each cell named under its thumbnails
// with the engine's own text rendering, cells grouped under a heading per kind. Main thread
// (the engine's fonts).
//
// Example:
//   AtlasContactSheet sheet({"phone", "tablet"});
//   sheet.add({"screens", "15-LessonVideoScene", {phoneShot, tabletShot}});
//   sheet.save(sheetPath);
class AtlasContactSheet {
public:
    struct Cell {
        std::string group;  // the heading it stands under ("screens", "popups", ...)
        std::string name;   // written under the thumbnails
        // One per device column; an empty path or a picture that does not decode is drawn as
        // an empty grey frame marked "not reached".
        std::vector<std::string> pictures;
    };

    explicit AtlasContactSheet(std::vector<std::string> devices);
    void add(Cell cell);
    // Writes the sheet as PNG (atomically); false with a log line when it cannot.
    bool save(const std::string& path) const;

private:
    std::vector<std::string> devices_;
    std::vector<Cell> cells_;
};
