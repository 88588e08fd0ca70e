#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/network/HttpRequest.h"

// Keeps the learner's own history on the device and on the account in step: sends the reviews
// the server has not acknowledged, a batch at a time, then fetches what other devices sent since
// the last cursor (kept in the settings store per account), a page at a time; then the same for
// the days the learner studied (`LearnerDays`), so that every device shows the same streak. A sync
// runs only signed in; one that fails waits 30 s of engine time and runs again. Two devices that
// reviewed offline end, once both synced, with the same log and so the same cards.
//
// Created by the shell at start-up; it then follows every course document the API client
// receives (the account it names, and a sync). Main thread only.
class ReviewSyncManager {
public:
    static constexpr float kRetrySeconds = 30;
    static constexpr size_t kBatchEvents = 100;

    static ReviewSyncManager* getInstance();
    static void destroyInstance();

    // Starts a sync unless one runs (it then runs once more when that one ends).
    void sync();
    bool isBusy() const { return busy_; }
    // Runs after a sync that brought reviews from the account (a screen showing cards redraws).
    void setFetchedHandler(std::function<void()> handler) { fetched_ = std::move(handler); }

private:
    ReviewSyncManager();
    ~ReviewSyncManager();
    ReviewSyncManager(const ReviewSyncManager&) = delete;
    ReviewSyncManager& operator=(const ReviewSyncManager&) = delete;

    void step();
    void send();
    void fetch();
    void handleSent(const engine::HttpResponse& response);
    void handleFetched(const engine::HttpResponse& response);
    void sendDays();
    void fetchDays();
    void handleDaysSent(const engine::HttpResponse& response);
    void handleDaysFetched(const engine::HttpResponse& response);
    static bool readDays(const engine::HttpResponse& response, const char* name,
                         std::vector<int64_t>& days);
    void finish(bool ok);
    static std::string cursorKey();

    bool busy_ = false;
    bool again_ = false;
    bool broughtNew_ = false;
    std::function<void()> fetched_;
};
