#pragma once

#include <string>

#include "api/ContentRecords.h"

// The learner's local record of progress and the judge of which lesson may be opened.
//
// No state of its own: every value lives in the engine's settings store (each setter flushes
// at once), and every question about the course structure is answered from the course the
// API client holds (a course it does not hold behaves as a course without themes). Keys:
// "currentcourse_key"; per course `<course>` + "_currentcategory_n", "_currentlesson_id",
// "_currentknowledge_index_for_lesson_id_" + id, "_knowledge_index_for_lesson_id_" + id,
// "_started_lesson_id_" + id, "_finished_lesson_id_" + id; and id + "completed_rank" (not per
// course). `theme` is a 0-based index into the course's themes. Main thread only.
class LessonHelper {
public:
    static void setCurrentCourseKEY(const std::string& course);
    // "zero" until set.
    static std::string getCurrentCourseKEY();
    static void setCurrentCategoryN(const std::string& course, int n);
    static int getCurrentCategoryN(const std::string& course);
    static void setCurrentLessonID(const std::string& course, int lessonId);
    static int getCurrentLessonID(const std::string& course);
    // The knowledge at which the learner resumes the lesson.
    static void setCurrentKnowledgeIndex(const std::string& course, int lessonId, int index);
    static int getCurrentKnowledgeIndex(const std::string& course, int lessonId);
    // Knowledges passed; drives the lesson's progress percent.
    static void setKnowledgeIndex(const std::string& course, int lessonId, int index);
    static int getKnowledgeIndex(const std::string& course, int lessonId);
    static void setStartedLessonID(const std::string& course, int lessonId);
    static bool isStartedLessonID(const std::string& course, int lessonId);
    static void setFinishedLessonID(const std::string& course, int lessonId);
    // Finished on this device, or completed according to the server (`completed_rank` not
    // -1), in which case the local flag is set now, so that it outlives later data.
    static bool isFinishedLessonID(const std::string& course, int lessonId);
    static bool isFinishedLessonID(const std::string& course, const CourseBlockLesson& lesson);
    static bool isNewLessonID(const std::string& course, int lessonId);

    // The lesson entry with this id (the last one when it occurs in several themes); a default
    // record (id -1) when none.
    static CourseBlockLesson getLesson(const std::string& course, int lessonId);
    // Finished lessons are available; otherwise every earlier theme with lessons must have its
    // last lesson finished, then tests and exams are available, and an ordinary lesson when it
    // is first in its theme or follows a finished one. A theme out of range: not available.
    static bool isAvailableLessonID(const std::string& course, int theme, int lessonId);
    // The lesson after this one in the same theme; -1 at the theme's end or when not there.
    static int getNextLessonID(const std::string& course, int theme, int lessonId);
    // Whether an exam of the theme before `theme` is completed; true for theme 0.
    static bool isPrevExamCompleted(const std::string& course, int theme);
    // Knowledges passed ÷ knowledge count × 100 in single precision, truncated; 0..100.
    static int getProgressLessonID(const std::string& course, int lessonId);

    // Stores the rank only when it beats the stored one (default 0); flushes in any case.
    static void setCompleteRank(int lessonId, float rank);
    static float getCompleteRank(int lessonId);
    // 3 stars from 0.9, 2 from 0.6, 1 from 0.3 (the rank widened to double and compared with
    // the double constants, so 9/10 in single precision gives 2).
    static int getStarsForRank(float rank);

    // Hands the result of one knowledge to the sync queue, and keeps the knowledge's best rank
    // ("<knowledge id>_knowledge_rank", not per course) for the lesson's rank below.
    static void synchLessonProgress(int knowledgeId, float rank);
    // The best rank stored for a knowledge; -1 when it has no result on this device.
    static float getKnowledgeRank(int knowledgeId);

    // --- the rule the server reports progress by (server/README.md, "Progress rule") ---
    // The rank shown for a lesson entry: the stored one, or the server's when none is stored.
    static float getShownRank(const CourseBlockLesson& lesson);
    // Stores an ordinary lesson's rank as the server will report it from this device's results
    // (in place of the stored one, which the rule may lower): the mean of the best ranks of the
    // lesson's knowledges that have a result, raised to the rank of every finished test or exam
    // after it in `theme`; `runRank` stands for the mean when the lesson's document is not held.
    // Returns the rank stored.
    static float storeLessonResultRank(const std::string& course, int theme, int lessonId,
                                       float runRank);
    // The course's progress in whole percent as the server counts it (finished lessons among
    // the published ones with knowledges, rounded down); -1 when the course is not held.
    static int getCourseProgress(const std::string& course);

    // One-shot: the lesson details popup asks the video screen to open the lesson at its
    // test; the video screen reads and clears it. In memory only.
    static bool _test_flag;
};
