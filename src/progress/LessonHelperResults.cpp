// LessonHelper's results: the knowledges' best ranks kept on the device, and the lesson ranks
// and course progress made of them by the rule the server reports progress by, so that a
// screen shows what a sign-in or a second device will show for the same results.
#include <algorithm>

#include "api/ApiManager.h"
#include "engine/storage/SettingsStore.h"
#include "progress/LessonHelper.h"
#include "progress/SynchProgressManager.h"

namespace {

engine::SettingsStore& store() {
    return engine::SettingsStore::getInstance();
}

std::string knowledgeRankKey(int knowledgeId) {
    return std::to_string(knowledgeId) + "_knowledge_rank";
}

// The mean of the stored best ranks of the lesson's knowledges that have one; -1 when its last
// knowledge has none or the lesson is not held.
float meanOfKnowledgeRanks(int lessonId) {
    const Lesson lesson = ApiManager::getInstance()->getLessonInfo(lessonId);
    if (lesson.id == -1 || lesson.knowledges.empty() ||
        LessonHelper::getKnowledgeRank(lesson.knowledges.back().id) < 0) {
        return -1.0f;
    }
    double sum = 0;
    int counted = 0;
    for (const LessonKnowledge& knowledge : lesson.knowledges) {
        const float rank = LessonHelper::getKnowledgeRank(knowledge.id);
        if (rank >= 0) {
            sum += rank;
            ++counted;
        }
    }
    return static_cast<float>(sum / counted);
}

}  // namespace

void LessonHelper::synchLessonProgress(int knowledgeId, float rank) {
    if (rank > getKnowledgeRank(knowledgeId)) {
        store().setFloat(knowledgeRankKey(knowledgeId), rank);
        store().flush();
    }
    SynchElement element;
    element.atom_id = knowledgeId;
    element.completed_rank = rank;
    SynchProgressManager::getInstance()->addSynchRequest(element);
}

float LessonHelper::getKnowledgeRank(int knowledgeId) {
    return store().getFloat(knowledgeRankKey(knowledgeId), -1.0f);
}

float LessonHelper::getShownRank(const CourseBlockLesson& lesson) {
    const float stored = getCompleteRank(lesson.lesson_id);
    return stored != 0 ? stored : lesson.completed_rank;
}

float LessonHelper::storeLessonResultRank(const std::string& course, int theme, int lessonId,
                                          float runRank) {
    const float mean = meanOfKnowledgeRanks(lessonId);
    float rank = mean >= 0 ? mean : runRank;
    const CourseInfo* info = ApiManager::getInstance()->findCourseInfo(course);
    if (info != nullptr && theme >= 0 && static_cast<size_t>(theme) < info->blocks.size()) {
        const auto& entries = info->blocks[static_cast<size_t>(theme)].lessons;
        const auto self = std::find_if(
            entries.begin(), entries.end(),
            [&](const CourseBlockLesson& entry) { return entry.lesson_id == lessonId; });
        for (auto later = self; later != entries.end(); ++later) {
            if (later != self && (later->isTest || later->isExam) &&
                isFinishedLessonID(course, *later)) {
                rank = std::max(rank, getShownRank(*later));
            }
        }
    }
    store().setFloat(std::to_string(lessonId) + "completed_rank", rank);
    store().flush();
    return rank;
}

int LessonHelper::getCourseProgress(const std::string& course) {
    const CourseInfo* info = ApiManager::getInstance()->findCourseInfo(course);
    if (info == nullptr) {
        return -1;
    }
    int counted = 0;
    int finished = 0;
    for (const CourseBlock& theme : info->blocks) {
        for (const CourseBlockLesson& entry : theme.lessons) {
            if (entry.published != 0 && entry.knowledge_count > 0) {
                ++counted;
                finished += isFinishedLessonID(course, entry) ? 1 : 0;
            }
        }
    }
    return counted == 0 ? 0 : finished * 100 / counted;
}
