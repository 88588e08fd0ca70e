// The child of the sync queue's crash test: sends what an earlier run left in the queue, says
// "drained" once the queue is empty, then adds results one by one, saying "added <id>" after
// each addition has returned (its queue file is then written), until it is killed.
//
// Usage: synch_crash_child <writable dir> <server base URL> <first id> <count>
// With count 0 it says "drained" and exits. Time runs on a manual clock that moves 1 s per
// step, so a retry (30 s) comes after 30 steps.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/base/BuildSettings.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileSystem.h"
#include "progress/LessonHelper.h"
#include "progress/SynchProgressManager.h"

namespace {

void step(engine::ManualClock& clock) {
    clock.advance(1);
    engine::Director::getInstance().mainLoop();
    usleep(500);
}

bool idle() {
    const auto* sync = SynchProgressManager::getInstance();
    return sync->queue().empty() && !sync->isInFlight();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: synch_crash_child DIR URL FIRST COUNT\n");
        return 2;
    }
    engine::FileSystem::getInstance().setWritablePath(argv[1]);
    engine::BuildSettings::getInstance().set("production_base_url", argv[2]);
    const int first = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    auto clock = std::make_shared<engine::ManualClock>();
    engine::Director::getInstance().setClock(clock);

    SynchProgressManager::getInstance()->processSynchQueue();
    while (!idle()) {
        step(*clock);
    }
    std::printf("drained\n");
    std::fflush(stdout);

    for (int id = first; id < first + count; ++id) {
        LessonHelper::synchLessonProgress(id, static_cast<float>(id % 7) / 7.0f);
        std::printf("added %d\n", id);
        std::fflush(stdout);
        for (int i = 0; i < id % 3; ++i) {
            step(*clock);
        }
    }
    while (!idle()) {
        step(*clock);
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
