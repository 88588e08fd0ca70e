// zintra-course-check: proves a course before it is published. Walks every course, theme,
// lesson, knowledge and exercise item the server offers, checks documents, items, media,
// marked-up texts and the learning order with the app's own readers and rules, and prints a
// table of findings. Exit code: 0 with no findings, 1 with findings, 2 when it cannot run.
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "CourseWalk.h"
#include "Fetcher.h"
#include "FindingTable.h"
#include "LearningOrderCheck.h"
#include "MarkupCheck.h"
#include "MediaCheck.h"
#include "WalkProgress.h"
#include "api/ApiManager.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/MemoryPolicy.h"
#include "engine/network/HttpClient.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"
#include "engine/video/PlaybackClock.h"
#include "server/launcher/EmbeddedServer.h"

namespace {

// The largest medium fetched; far above any lesson video.
constexpr size_t kMediumMaxBytes = size_t{256} << 20;

constexpr const char* kUsage =
    "usage: zintra-course-check [--server URL]\n"
    "  Checks every course the server offers and prints a table of findings.\n"
    "  Without --server it starts the bundled zintra-server, as zintra does.\n"
    "  Exit code: 0 no findings, 1 findings, 2 it could not run.\n";

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A fresh folder of the checker's own under the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zintra-course-check-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern + "/";
        }
    }
    ~ScratchFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    // A subfolder, created; ends with "/".
    std::string folder(const std::string& name) const {
        std::error_code ignored;
        std::filesystem::create_directories(path_ + name, ignored);
        return path_ + name + "/";
    }

private:
    std::string path_;
};

// The settings file shipped beside the binary (the bundled server's port), then the
// environment, as zintra reads them.
void loadSettings(const std::string& executable) {
    auto& settings = engine::BuildSettings::getInstance();
    const std::string path = folderOf(executable) + "/zintra.conf";
    if (std::filesystem::is_regular_file(path)) {
        settings.loadFile(path);
    }
    settings.applyEnvironment();
}

// Drops the app's clients before the folder they keep their files in goes.
void releaseClients() {
    engine::HttpClient::destroyInstance();
    ApiManager::destroyInstance();
    engine::SettingsStore::destroyInstance();
    engine::runPendingMainThreadTasks();
}

int check(const std::string& baseUrl, const ScratchFolder& scratch) {
    const auto start = std::chrono::steady_clock::now();
    engine::BuildSettings::getInstance().set("production_base_url", baseUrl);
    const Fetcher documents(ApiManager::documentMaxBytes());
    const Fetcher media(kMediumMaxBytes);
    WalkProgress progress;

    CourseWalk walk(documents, baseUrl, progress);
    walk.run();
    std::vector<Finding> findings = walk.findings();
    MediaCheck(media, scratch.folder("media"), progress).run(walk.media(), findings);
    MarkupCheck::run(walk.texts(), findings);
    LearningOrderCheck::run(walk.courses(), findings);
    progress.finish();

    printFindingTable(findings, stdout);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t lessons = walk.lessonCount();
    std::printf(
        "zintra-course-check: %zu courses, %zu lessons, %zu media references, %zu findings in "
        "%.2f s (%.1f ms a lesson)\n",
        walk.courses().size(), lessons, walk.media().size(), findings.size(), seconds,
        lessons == 0 ? 0.0 : seconds * 1000 / static_cast<double>(lessons));
    return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    engine::applyMemoryPolicy();
    std::string server;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--server") == 0 && i + 1 < argc) {
            server = argv[++i];
        } else {
            std::fputs(kUsage, std::strcmp(argv[i], "--help") == 0 ? stdout : stderr);
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    engine::setMainThread();
    // Findings say what is wrong; the engine's own diagnostics would break the table apart.
    engine::setLogToStderr(false);
    loadSettings(argv[0]);
    ScratchFolder scratch;
    if (!scratch.ok()) {
        std::fputs("zintra-course-check: cannot create a temporary folder\n", stderr);
        return 2;
    }
    engine::FileSystem::getInstance().setWritablePath(scratch.folder("app"));
    curl_global_init(CURL_GLOBAL_DEFAULT);
    engine::PlaybackClock::useEngineClock(true);

    std::unique_ptr<server::EmbeddedServer> embedded;
    if (server.empty()) {
        server::EmbeddedServer::Config config;
        config.port =
            engine::BuildSettings::getInstance().getInt("embedded_server_port", config.port);
        config.dataDir = scratch.folder("server");
        embedded = std::make_unique<server::EmbeddedServer>(config);
        std::string error;
        if (!embedded->start(error)) {
            std::fprintf(stderr, "zintra-course-check: the bundled server did not start: %s\n",
                         error.c_str());
            return 2;
        }
        server = embedded->url();
    }
    const int code = check(server, scratch);
    releaseClients();
    embedded.reset();
    curl_global_cleanup();
    return code;
}
