#pragma once

#include <chrono>
#include <functional>

// Runs the engine's main-thread tasks (HTTP replies, playback reports) until `done` holds or
// `limit` of real time has passed; returns whether `done` held. Main thread.
bool runMainThreadUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
