// Runs a command and prints its peak resident memory on standard output, exiting with the
// command's status:
//   own_peak_rss_kb N    the command's own process
//   peak_rss_kb N        that plus the peak of every process it started (a bundled server)
// The peaks of the started processes are their high-water marks (VmHWM), read every
// millisecond while they live: a mark only rises, so a sample misses at most what a process
// gained in its last millisecond.
// A small process of its own, because a child forked from a large process (the benchmark)
// inherits that process's memory high-water mark.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The children of every thread of `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr) {
        return children;
    }
    while (const dirent* task = readdir(folder)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        std::ifstream list(tasks + "/" + task->d_name + "/children");
        pid_t child = 0;
        while (list >> child) {
            children.push_back(child);
        }
    }
    closedir(folder);
    return children;
}

// VmHWM in kB; 0 when the process is gone.
long highWaterMark(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            long kb = 0;
            fields >> kb;
            return kb;
        }
    }
    return 0;
}

// Every process below `root`, with the highest VmHWM seen for each so far.
void sampleDescendants(pid_t root, std::map<pid_t, long>& peaks) {
    std::vector<pid_t> pending = childrenOf(root);
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        long& peak = peaks[pid];
        const long now = highWaterMark(pid);
        peak = now > peak ? now : peak;
        for (pid_t child : childrenOf(pid)) {
            pending.push_back(child);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_memory_runner COMMAND [ARGS...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        return 2;
    }
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    std::map<pid_t, long> descendants;
    long ownSampled = 0;
    int status = 0;
    struct rusage usage {};
    while (true) {
        const long own = highWaterMark(child);
        ownSampled = own > ownSampled ? own : ownSampled;
        sampleDescendants(child, descendants);
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) {
            break;
        }
        if (done < 0) {
            return 2;
        }
        usleep(1000);
    }
    long started = 0;
    for (const auto& entry : descendants) {
        started += entry.second;
    }
    // wait4's figure is exact but is the highest of the command and the processes it waited
    // for, so it is the command's own only when it started none.
    const long own = descendants.empty() ? usage.ru_maxrss : ownSampled;
    std::printf("own_peak_rss_kb %ld\n", own);
    std::printf("peak_rss_kb %ld\n", own + started);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
