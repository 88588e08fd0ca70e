// A process that downloads files through the download queue until all are in place, for the
// kill test: it resumes what an earlier (killed) run saved, requests every file that is not in
// place yet, and exits 0 once the queue is empty.
//
// Usage: media_download_child [--exit-as-app|--exit-while-running] WRITABLE_DIR BASE_URL NAME...
// --exit-as-app returns from main once the queue is empty without tearing the queue down, as a
// program that simply ends does; --exit-while-running returns as soon as the requests are made.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/base/MainThread.h"
#include "engine/storage/FileSystem.h"
#include "media/HttpRequestProgress.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 && argv[1][0] == '-' ? argv[1] : "";
    if (!mode.empty()) {
        --argc;
        argv[1] = argv[0];
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [MODE] WRITABLE_DIR BASE_URL NAME...\n", argv[0]);
        return 2;
    }
    engine::setMainThread();
    auto& files = engine::FileSystem::getInstance();
    files.setWritablePath(argv[1]);
    files.createDirectory(files.getWritablePath() + "files");
    HttpRequestProgress::setRetryDelays(std::chrono::milliseconds(20),
                                        std::chrono::milliseconds(200));
    auto* queue = HttpRequestProgress::getInstance();
    queue->resumeDownload();
    for (int i = 3; i < argc; ++i) {
        const std::string file = std::string("files/") + argv[i];
        if (!files.isFileExist(files.getWritablePath() + file)) {
            HttpRequestProgress::RequestParams params;
            params.url = std::string(argv[2]) + "/media/" + argv[i];
            params.file = file;
            queue->sendRequest(params);
        }
    }
    if (mode == "--exit-while-running") {
        std::puts("leaving");
        return 0;
    }
    while (HttpRequestProgress::activeCount() > 0 || HttpRequestProgress::isRunning()) {
        engine::runPendingMainThreadTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (mode != "--exit-as-app") {
        HttpRequestProgress::destroyInstance();
    }
    std::puts("done");
    return 0;
}
