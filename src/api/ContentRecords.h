#pragma once

#include <string>
#include <vector>

// The content records every screen reads: plain value types with ordinary copy semantics.
// Members keep the server's JSON keys; defaults are what a record holds when the key is absent
// or of another kind (the acceptance rules live in ApiManager's parsers). `ApiManager` owns the
// live records and hands out copies; it also names them as nested types
// (`ApiManager::CourseInfo`).

// One course in the course list.
struct CoursePreviewInfo {
    std::string key;  // course key; an entry whose key stays "" is dropped from the list
    std::string name_ru;
    std::string lang;
    std::string level_text;
    std::string level_letter;
    std::string short_desc;
    std::string full_desc;
    int last_lesson_id = -1;
    int num_blocks = -1;
    int lessons = -1;
    int exams = -1;
    int atoms = -1;
    int tests = -1;
    int new_words = -1;
    int hours = -1;
    int progress = 0;  // percent; values above 100 are stored as 100, no lower bound
    std::string short_preview_title;
    std::string short_preview_subtitle;
    std::string link;
    bool not_show_on_start = false;
};

// One entry of a theme's lesson list.
struct CourseBlockLesson {
    int published = 0;
    int lesson_id = -1;
    std::string lesson_name;
    int is_test = 0;  // 0 lesson, 1 test, 2 exam
    // Derived from `is_test`, set only when the document carried it as an integer.
    bool isLesson = false;
    bool isTest = false;
    bool isExam = false;
    std::string grammar;
    int group_id = -1;
    std::string group_name;
    int section_id = -1;
    std::string section_name;
    std::string section;
    std::string num;       // the lesson's number as text
    bool is_talk = false;  // true exactly when the document's value is the string "1"
    int duration = 0;
    std::string hidden;
    float completed_rank = -1.0f;  // -1 means no result yet
    std::string mark_repeat;
    std::string completed_time;
    int knowledge_count = 0;
    std::string unpublished_atoms;
    bool is_blocked = true;  // stays true when absent
};

// One theme of a course.
struct CourseBlock {
    int n = 0;
    int duration = 0;
    int lessons_count = 0;
    int first_lesson = 0;
    std::string title;
    int hours = 0;
    int minutes = 0;
    int bg_ver = 0;
    int middle_exams = 0;
    int total_lessons_count = 0;
    std::string grammar;
    std::vector<CourseBlockLesson> lessons;
};

// One course's structure; `key` is the key the document was requested with.
struct CourseInfo {
    std::string key;
    std::vector<CourseBlock> blocks;
};

// One exercise item of a knowledge; `data` is one item as compact JSON text.
struct LessonKnowledgeTest {
    int id = -1;
    int knowledge_id = -1;
    std::string group_id;
    std::string type;  // names the member of "data" that holds the items
    std::string order_index;
    std::string testing_lesson;
    std::string fails;
    int is_published = 0;
    std::string use_translates;
    std::string question;
    std::string question_voice_url;
    std::string data;
    std::string text;       // the shared long text of a big-text test
    std::string voice_url;  // sound of the big text
    bool text_voice = false;
};

// One knowledge ("atom") of a lesson: a teacher video with up to three timed board texts,
// then its exercise items. Appearance times are seconds.
struct LessonKnowledge {
    int id = -1;
    int lesson_id = -1;
    std::string video_filename;
    std::string video_text;
    std::string board_img_filename;
    float board_img_appear_sec = 0;
    std::string board_text1;
    float board_text1_appear_sec = 0;
    std::string board_text2;
    float board_text2_appear_sec = 0;
    std::string board_text3;
    float board_text3_appear_sec = 0;
    std::string board_video_filename;
    std::string video_url;
    std::string video_url_low;
    std::vector<LessonKnowledgeTest> tests;
};

// A word of a lesson.
struct LessonWord {
    std::string word_en;
    std::string word_ru;
    std::string sound_url;
    std::string slow_sound_url;
};

// One lesson document.
struct Lesson {
    int id = -1;  // a lesson whose id stays -1 is not kept
    int group_id = -1;
    std::string name_ru;
    std::string name_en;
    int published = 0;
    int is_test = 0;
    bool isLesson = false;
    bool isTest = false;
    bool isExam = false;
    int num = 0;
    int teacher_id = 0;
    std::string description;
    int duration = 0;
    std::string grammar;
    std::string lesson_name;
    std::string group_name;
    std::string teacher;
    std::string teacher_img;
    int hidden = 0;
    float completed_rank = -1.0f;
    std::vector<LessonKnowledge> knowledges;
    std::vector<LessonWord> words;
};

// A dictionary entry fetched on demand; `fast` and `slow` are sound URLs.
struct KnowledgeWord {
    std::string word_en;
    std::string word_ru;
    std::string fast;
    std::string slow;
};

// Settings the server sends inside each course document ("config").
struct TeacherConfig {
    std::string MinVersion;
    int RTA_Cooldown = 43200;  // seconds between rate-the-app offers
    bool RTA_Show = true;
};

// Attributes of the user for analytics.
struct UserStatsInfo {
    std::string current_language;
    std::string client_ip;
    std::string source_name_ua;
    std::string source_name_crm;
    std::string country;
    std::string city;
    std::string device;
};

// The signed-in user; ID -1 means nobody is signed in.
struct TeacherUserInfo {
    int ID = -1;
    std::string user_login;
    std::string user_email;
    std::string zintras;
    std::string name;
    bool is_admin = false;
    bool not_confirm = false;
    std::string autologintoken;  // appended as "&autologin_key=" to timetable links
    UserStatsInfo stats;
};
