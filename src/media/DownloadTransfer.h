#pragma once

#include <cstdint>
#include <functional>
#include <string>

// One libcurl fetch of a URL into a partial file, resuming at a byte offset. Runs on the
// download worker thread; touches nothing but its own handle and the partial file, and asks
// `shouldStop` (from libcurl's progress reports) whether to abort.
//
// Bytes are appended only to a partial file whose resume the server honoured: a 206 whose
// Content-Range starts exactly at the offset. A 200 (the server ignored the range) replaces
// the partial file with the whole body; a 206 that starts elsewhere, or a 416 that does not say
// the file is already whole, restarts from byte 0. Error pages are never written to the file:
// neither a 4xx or 5xx nor an HTML page served with a success (as proxies and portals do),
// which counts as network trouble.
class DownloadTransfer {
public:
    enum class Outcome {
        Completed,   // the partial file now holds the whole file
        Stopped,     // `shouldStop` aborted the transfer; the partial file is kept
        NotFound,    // the server answered 4xx: the file is not there
        Transient,   // network trouble or a 5xx: worth trying again later
        CannotStart  // no curl handle or the partial file cannot be opened
    };

    // `progress(done, total)` gets byte counts of the whole file, offset included, whenever
    // libcurl reports with a known total.
    using Progress = std::function<void(uint64_t done, uint64_t total)>;

    DownloadTransfer(std::string url, std::string tempPath, int64_t startOffset,
                     std::function<bool()> shouldStop, Progress progress);

    Outcome run();

private:
    struct Attempt;
    enum class AttemptResult { Done, RestartFromZero };

    AttemptResult attempt(Outcome& outcome);
    bool endsWhole(const Attempt& state, long code) const;
    AttemptResult rangeNotSatisfiable(const Attempt& state, Outcome& outcome) const;

    std::string url_;
    std::string tempPath_;
    int64_t startOffset_;
    std::function<bool()> shouldStop_;
    Progress progress_;
};
