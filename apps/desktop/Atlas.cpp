/*
 * Pictures the app by running this program again as one child process per device, then joins what
 * the children leave behind into one contact sheet. run() hands the children their options on the
 * command line and hears back by two routes: the exit code, and a tab-separated list in the
 * device's folder, which AtlasRunner writes and readList reads. Exit codes are folded by taking
 * the highest, so the worst result wins, and a child that ends badly does not stop the sheet from
 * being drawn from the lists that exist. prepareCourse is not called by run(); it builds the
 * changed course copy on disk.
 */
#include "Atlas.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "AtlasContactSheet.h"
#include "AtlasRunner.h"
#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"

extern char** environ;

namespace {

// Starts `args` as a child process sharing this one's output; -1 when it cannot.
pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        // The pointers reach into args, so args must stay alive and unchanged until posix_spawn
        // returns. argv[0] is taken as a path as it stands, because posix_spawn does not search
        // PATH.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// Waits for pid to end and returns its exit code. A wait interrupted by a signal is tried again; a
// failed wait, or a child killed by a signal and so without an exit code, counts as 2.
int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return 2;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

struct ListedEntry {
    std::string group;
    std::string name;
    bool ok = false;
};

// The entries of a device folder's list, in order; empty when there is none.
std::vector<ListedEntry> readList(const std::string& folder) {
    std::vector<ListedEntry> entries;
    std::ifstream in(folder + "/" + AtlasRunner::kListFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ListedEntry entry;
        std::string status;
        // Takes the first three fields and leaves the note after them unread: popups,
        // popup-InfoView, ok gives an entry with ok true. A line with fewer than three fields is
        // skipped.
        if (std::getline(fields, entry.group, '\t') && std::getline(fields, entry.name, '\t') &&
            std::getline(fields, status, '\t')) {
            entry.ok = status == "ok";
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

}  // namespace

std::string Atlas::prepareCourse(const std::string& sampleContent, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path course(folder);
    // The old copy goes first, since without an overwrite option fs::copy fails on files that
    // already exist, and so does creating the link. Each call resets ec, so the test after the
    // parse sees the outcome of the copy or, after a good copy, of the link.
    fs::remove_all(course, ec);
    fs::create_directories(course, ec);
    fs::copy(fs::path(sampleContent) / "catalog", course / "catalog", fs::copy_options::recursive,
             ec);
    if (!ec) {
        // The link's target is made absolute because a relative one would be resolved from the
        // folder the link lies in, not from the working directory.
        fs::create_directory_symlink(fs::absolute(fs::path(sampleContent) / "media"),
                                     course / "media", ec);
    }
    const std::string level = (course / "catalog" / "levels" / "class1.json").string();
    engine::FileSystem& files = engine::FileSystem::getInstance();
    rapidjson::Document document;
    document.Parse(files.getStringFromFile(level).c_str());
    // The order of these tests matters: RapidJSON asserts when HasMember is asked of a non-object
    // or an empty array is indexed, so the shape is settled before blocks[0] is touched.
    if (ec || document.HasParseError() || !document.IsObject() || !document.HasMember("blocks") ||
        !document["blocks"].IsArray() || document["blocks"].Empty()) {
        engine::log("Atlas: cannot prepare the atlas's course; the sample course is served");
        return sampleContent;
    }
    rapidjson::Value& theme = document["blocks"][0];
    if (theme.IsObject() && theme.HasMember("lessons") && theme["lessons"].IsArray() &&
        !theme["lessons"].Empty() && theme["lessons"][0].IsObject()) {
        rapidjson::Value& lesson = theme["lessons"][0];
        // AddMember appends without looking for the same name, so an is_blocked already there
        // would otherwise end up twice in the object.
        lesson.RemoveMember("is_blocked");
        lesson.AddMember("is_blocked", true, document.GetAllocator());
    }
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    document.Accept(writer);
    if (!files.writeStringToFile(text.GetString(), level)) {
        return sampleContent;
    }
    return folder;
}

int Atlas::run(const DesktopOptions& options, const std::string& executable) {
    std::vector<std::string> devices = {"phone", "tablet"};
    if (!options.deviceName.empty()) {
        devices = {options.deviceName};
    }
    std::error_code ec;
    std::filesystem::create_directories(options.atlas, ec);
    if (ec) {
        engine::logf("Atlas: cannot create %s", options.atlas.c_str());
        return 2;
    }
    // Against a server of one's own, the devices walk one after the other: both use the same
    // staff account there, and each walk expects the progress it made itself.
    const bool sideBySide = options.server.empty();
    // Filled only when the devices run side by side; otherwise a child is waited for before the
    // next one starts.
    std::vector<pid_t> children;
    int code = 0;
    for (const std::string& device : devices) {
        std::vector<std::string> args = {executable, "--atlas", options.atlas,
                                         "--device", device,    "--atlas-child"};
        if (options.frameCosts) {
            args.emplace_back("--frame-costs");
        }
        if (!options.server.empty()) {
            args.insert(args.end(), {"--server", options.server});
        }
        if (!options.resources.empty()) {
            args.insert(args.end(), {"--resources", options.resources});
        }
        for (const auto& [key, value] : options.settings) {
            args.insert(args.end(), {"--set", key + "=" + value});
        }
        const pid_t child = spawn(args);
        if (child < 0) {
            engine::logf("Atlas: cannot start %s", executable.c_str());
            return 2;
        }
        if (sideBySide) {
            children.push_back(child);
        } else {
            code = std::max(code, waitFor(child));
        }
    }
    for (pid_t child : children) {
        // The highest code is kept: phone 0 and tablet 1 give 1.
        code = std::max(code, waitFor(child));
    }

    // One cell per entry, in the order of the first device that lists it.
    AtlasContactSheet sheet(devices);
    std::vector<std::pair<std::string, std::string>> order;  // group, name
    std::vector<std::map<std::string, bool>> pictured(devices.size());
    for (size_t d = 0; d < devices.size(); ++d) {
        for (const ListedEntry& entry : readList(options.atlas + "/" + devices[d])) {
            // Entries are matched by name alone, and a name keeps the group it was first listed
            // under. If the phone lists A, C and the tablet A, B, the order becomes A, C, B.
            const bool known = std::any_of(order.begin(), order.end(), [&](const auto& listed) {
                return listed.second == entry.name;
            });
            if (!known) {
                order.emplace_back(entry.group, entry.name);
            }
            pictured[d][entry.name] = entry.ok;
        }
    }
    if (order.empty()) {
        engine::log("Atlas: no device listed any entry");
        return 2;
    }
    // Kept together by group, in the order the groups first came.
    std::vector<std::string> groups;
    // Contact sheet cells must arrive with their group unbroken, as the sheet starts a new heading
    // at each change. Entries listed as screens, popups, screens are therefore added as screens,
    // screens, popups.
    for (const auto& [group, name] : order) {
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
            groups.push_back(group);
        }
    }
    for (const std::string& group : groups) {
        for (const auto& [g, name] : order) {
            if (g != group) {
                continue;
            }
            AtlasContactSheet::Cell cell{group, name, {}};
            for (size_t d = 0; d < devices.size(); ++d) {
                // A device that never listed the name and one that listed it as missing are
                // treated alike: an empty path, and an exit code of at least 1.
                const auto found = pictured[d].find(name);
                const bool ok = found != pictured[d].end() && found->second;
                cell.pictures.push_back(ok ? options.atlas + "/" + devices[d] + "/" + name + ".png"
                                           : "");
                if (!ok) {
                    code = std::max(code, 1);
                }
            }
            sheet.add(std::move(cell));
        }
    }
    const std::string sheetPath = options.atlas + "/atlas.png";
    if (!sheet.save(sheetPath)) {
        return 2;
    }
    std::printf("zintra: the screen atlas is in %s (contact sheet %s)\n", options.atlas.c_str(),
                sheetPath.c_str());
    return code;
}
