#pragma once

#include <cstddef>
#include <string>

// Synthetic course documents for the API benchmarks: themes of lessons with every member the
// server sends, then "config" and "user". Lesson ids run 1, 2, ... through the themes; the
// last lesson of a theme is its exam.
std::string makeCourseDocument(int themes, int lessonsPerTheme);
// As many themes of 40 lessons as make the document at least `bytes` long.
std::string makeCourseDocumentOfSize(size_t bytes);
