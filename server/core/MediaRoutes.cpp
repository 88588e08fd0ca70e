/*
 * Serves regular files below the media root over GET, whole or as one byte range. The requested
 * path is checked and resolved first, then the file is opened and measured through its descriptor,
 * and the Range header is judged against that size. Status and range headers are set before the
 * body: normally it is fed from the open file, but when the fault decision is to truncate or drop,
 * the slice is read into memory instead. The code itself keeps nothing between requests.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "server/core/ByteRange.h"
#include "server/core/RouteSupport.h"
#include "server/core/Routes.h"
#include "server/http/RequestStream.h"

namespace server {

namespace {

namespace fs = std::filesystem;

constexpr const char* kMediaRoute = "/media";

std::string contentTypeOf(const fs::path& path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".mp4", "video/mp4"},
        {".m4a", "audio/mp4"},
        {".mp3", "audio/mpeg"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"}};
    // The comparison is case-sensitive and sees the last suffix alone: "clip.MP4" and "a.tar.gz"
    // both get application/octet-stream.
    const std::string extension = path.extension().string();
    for (const auto& [suffix, type] : kTypes) {
        if (extension == suffix) {
            return type;
        }
    }
    return "application/octet-stream";
}

// The file under the media root that `relative` (already percent-decoded) names, or nullopt
// when the path could lead elsewhere: "." or ".." segments, empty segments (so no absolute
// path), backslashes, NUL, or a symbolic link that resolves outside the root.
std::optional<fs::path> resolveMediaPath(const std::string& root, const std::string& relative) {
    // A NUL would end the C string given to the system early, so the file opened could differ from
    // the name checked here.
    if (relative.empty() || relative.find('\0') != std::string::npos ||
        relative.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    size_t start = 0;
    // `<=` gives a trailing slash its own empty segment: for "a/" `start` becomes 2, equal to the
    // size, and the path is refused. For "a/b" it goes 0, 2, 4 and the loop ends.
    while (start <= relative.size()) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const std::string segment = relative.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return std::nullopt;
        }
        start = end + 1;
    }
    std::error_code ec;
    // Follows symbolic links and fails for a missing file, so the prefix test below sees the real
    // location.
    const fs::path resolved = fs::canonical(fs::path(root) / relative, ec);
    if (ec) {
        return std::nullopt;
    }
    const std::string text = resolved.string();
    // The '/' after the prefix matters: with root "/srv/media", "/srv/media2/a" has the same start
    // but is refused. The root must itself be canonical and have no trailing slash, or no file
    // passes.
    if (text.size() <= root.size() || text.compare(0, root.size(), root) != 0 ||
        text[root.size()] != '/' || !fs::is_regular_file(resolved, ec)) {
        return std::nullopt;
    }
    return resolved;
}

bool readSlice(int fd, uint64_t offset, uint64_t length, std::string& out) {
    out.resize(length);
    size_t got = 0;
    while (got < length) {
        const ssize_t n =
            pread(fd, out.data() + got, length - got, static_cast<off_t>(offset + got));
        // pread may return fewer bytes than asked, hence the loop; 0 means the file ended early,
        // and going on would then never finish.
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

void media(ServerContext& context, const httplib::Request& req, httplib::Response& res,
           const FaultInjector::Decision& decision) {
    // The range is answered here; httplib must not cut the reply a second time. The request
    // object is not const where httplib owns it, so clearing its parsed ranges is sound.
    const_cast<httplib::Request&>(req).ranges.clear();
    const auto path = resolveMediaPath(context.mediaRoot, req.matches[1].str());
    if (!path) {
        replyError(res, 404, "not_found", "Файл не найден");
        return;
    }
    // Shared, because the reply may still need the descriptor after this function has returned.
    const auto file = std::make_shared<OpenFile>(open(path->c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    // Checked again on the descriptor, as the path may have come to name something else since it
    // was resolved; the size is then that of the file actually read.
    if (file->fd() < 0 || fstat(file->fd(), &status) != 0 || !S_ISREG(status.st_mode)) {
        replyError(res, 404, "not_found", "Файл не найден");
        return;
    }
    const auto size = static_cast<uint64_t>(status.st_size);
    const std::string type = contentTypeOf(*path);
    const ByteRange range = decision.ignoreRange || !req.has_header("Range")
                                ? ByteRange()
                                : parseByteRange(req.get_header_value("Range"), size);
    res.set_header("Accept-Ranges", "bytes");
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.set_content("", "text/plain");
        return;
    }
    const bool partial = range.kind == ByteRange::Kind::Partial;
    const uint64_t first = partial ? range.first : 0;
    // Both ends are inclusive, hence the + 1: bytes 100-199 of a 1000-byte file give `first` 100
    // and `length` 100.
    const uint64_t length = partial ? range.last - range.first + 1 : size;
    if (partial) {
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                            std::to_string(range.last) + "/" +
                                            std::to_string(size));
    } else {
        res.status = 200;
    }
    const bool cutByFault = decision.outcome == FaultInjector::Outcome::Truncate ||
                            decision.outcome == FaultInjector::Outcome::Drop;
    if (!cutByFault) {
        // Sent from the file as the client reads it.
        setFileContent(res, file, first, length, type);
        return;
    }
    // The faults cut a body in memory.
    std::string body;
    if (!readSlice(file->fd(), first, length, body)) {
        replyError(res, 500, "read_failed", "Не удалось прочитать файл");
        return;
    }
    res.set_content(std::move(body), type);
}

}  // namespace

// The handler holds `context` by reference, so it must outlive the server's routes.
void registerMediaRoutes(httplib::Server& http, ServerContext& context) {
    addRoute(http, context, Method::Get, R"(/media/(.*))", kMediaRoute,
             [&context](const httplib::Request& req, httplib::Response& res,
                        const FaultInjector::Decision& decision) {
                 media(context, req, res, decision);
             });
}

}  // namespace server
