// Helper of SettingsCrashTest: sets and flushes settings in a loop until it is killed, and
// after every flush that returned reports on standard output exactly what it flushed (the
// format of SettingsCrashReport.h).
// Usage: settings_crash_child <writable folder> <run number> <seed>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "SettingsCrashReport.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsStore.h"

namespace {

// write() may take part of the data, so the loop goes on from where it stopped. Going straight to
// the descriptor leaves nothing in a stdio buffer for the kill to lose.
void writeOut(const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written <= 0) {
            std::_Exit(3);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return 1;
    }
    engine::FileSystem::getInstance().setWritablePath(argv[1]);
    const long run = std::atol(argv[2]);
    // The same seed gives the same sequence of values.
    std::mt19937 random(static_cast<unsigned>(std::atol(argv[3])));
    auto& store = engine::SettingsStore::getInstance();
    // Run 3, cycle 17 writes keys such as r3_17_i, so apart from the counter no key is written
    // twice.
    std::string prefix = "r";
    prefix += std::to_string(run);
    prefix += '_';
    for (long cycle = 0;; ++cycle) {
        const std::string base = prefix + std::to_string(cycle);
        const bool flag = (random() & 1) != 0;
        const int number = static_cast<int>(random());
        const float real = std::uniform_real_distribution<float>(-1e6f, 1e6f)(random);
        // 0 to 299 bytes of any value, zero and newline included; the report carries them as hex
        // so that they cannot break its lines.
        std::string text(random() % 300, '\0');
        for (auto& c : text) {
            c = static_cast<char>(random());
        }
        // Run 3, cycle 17 gives 3000017, which tells the test which flush the stored counter came
        // from.
        const int counter = static_cast<int>(run * 1000000 + cycle);

        store.setBool(base + "_b", flag);
        store.setInt(base + "_i", number);
        store.setFloat(base + "_f", real);
        store.setString(base + "_s", text);
        store.setInt("counter", counter);
        // The report follows a successful flush. Reported earlier, a value could be lost to the
        // kill and still count as flushed.
        if (!store.flush()) {
            return 2;
        }
        // The bits compare exactly, where std::to_string of the float would round.
        uint32_t bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        std::string report;
        const auto line = [&report](const char* type, const std::string& key,
                                    const std::string& value) {
            report.append(type).append(" ").append(key).append(" ").append(value).append("\n");
        };
        line("b", base + "_b", flag ? "1" : "0");
        line("i", base + "_i", std::to_string(number));
        line("f", base + "_f", std::to_string(bits));
        line("s", base + "_s", settings_crash::hex(text));
        line("i", "counter", std::to_string(counter));
        report.append("F\n");
        writeOut(report);
    }
}
