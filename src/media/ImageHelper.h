#pragma once

#include <string>

// Lesson pictures fetched on the calling thread and kept in the lesson cache. Blocks while it
// fetches; pictures are small and fetched at most once per lesson. Main thread.
class ImageHelper {
public:
    // The stored picture's path, fetching and storing it first when needed; "" when the URL is
    // empty or the picture cannot be fetched.
    static std::string downloadImageSync(int lessonId, const std::string& url);
};
