/*
 * Turns repeated probes into reports of reachability changes. A timer and start itself both lead
 * to probeNow, whose result comes back asynchronously and is compared with the last known state.
 * Each start creates a new generation token, and a result is used only while the token of its
 * probe still exists.
 */
#include "host/desktop/ConnectionMonitor.h"

#include <algorithm>

#include "engine/base/MainThread.h"
#include "engine/scene/Director.h"

namespace host {

namespace {
const char* const kTimerKey = "connection_probe";
}  // namespace

ConnectionMonitor::ConnectionMonitor(ConnectionProbe& probe, Report report)
    : probe_(probe), report_(std::move(report)) {}

ConnectionMonitor::~ConnectionMonitor() {
    stop();
}

void ConnectionMonitor::start(const std::string& url, int periodSeconds) {
    ENGINE_ASSERT_MAIN_THREAD();
    stop();
    url_ = url;
    running_ = true;
    generation_ = std::make_shared<int>(0);
    // The target and key given here must match those in stop, which removes the timer by the same
    // pair.
    engine::Director::getInstance().getScheduler().schedule(
        [this](float) { probeNow(); }, this, static_cast<float>(std::max(periodSeconds, 1)),
        engine::Scheduler::kRepeatForever, 0, false, kTimerKey);
    probeNow();
}

void ConnectionMonitor::stop() {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!running_) {
        return;
    }
    engine::Director::getInstance().getScheduler().unschedule(kTimerKey, this);
    running_ = false;
    probing_ = false;
    reachable_.reset();
    generation_.reset();
}

void ConnectionMonitor::probeNow() {
    // One probe at a time: a slow server must not pile probes up.
    if (probing_) {
        return;
    }
    probing_ = true;
    std::weak_ptr<int> generation = generation_;
    probe_.probe(url_, [this, generation](bool reachable, const std::string&) {
        if (generation.expired()) {
            return;
        }
        probing_ = false;
        // An empty optional differs from both true and false, so even a first result of false is
        // reported; after that, true, true, false reports only the first and the last.
        if (reachable_ != reachable) {
            reachable_ = reachable;
            report_(reachable);
        }
    });
}

}  // namespace host
