#pragma once

#include "catalogue/CourseList.h"

// The course list: one course card (`ZintraCourse`) per course of the cached course list, on
// the pager's pages, opened on the current course (the first when there is none). Without any
// course it shows the no-network block; its retry refreshes the course data and rebuilds.
// Main thread; owned by the node tree.
class CourseListScene : public CourseList {
public:
    static engine::RefPtr<CourseListScene> create(SceneType type);

    void initUI() override;

private:
    friend class TeacherBaseScene;
    CourseListScene() = default;
};
