/*
 * Holds the reviews in memory as a list in log order plus two sets of ids, those known and those
 * still to send, and rewrites the files from them on a change. Loading, fetching and the move of
 * signed-out reviews consult the known ids, so a review that arrives twice is kept once. Card
 * states are cached and replayed on demand after the list has changed; acknowledging reviews
 * touches neither the list nor the cards.
 */
#include "progress/ReviewLog.h"

#include <algorithm>
#include <random>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/WallClock.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/ReadBack.h"
#include "review/ReviewLines.h"

namespace {

ReviewLog* instance = nullptr;
// A log far larger than this is not one the app wrote (a review is about 90 bytes).
constexpr size_t kMaxLogBytes = 64u << 20;

// 128 random bits as hex: unique across devices without asking anyone.
std::string newEventId() {
    std::random_device random;
    static const char* const kHex = "0123456789abcdef";
    std::string id;
    // Four 32-bit draws give eight digits each, lowest four bits first, so an id is 32 characters
    // long.
    for (int word = 0; word < 4; ++word) {
        uint32_t bits = random();
        for (int i = 0; i < 8; ++i, bits >>= 4)
            id += kHex[bits & 15];
    }
    return id;
}

}  // namespace

ReviewLog* ReviewLog::getInstance() {
    if (instance == nullptr) {
        instance = new ReviewLog();
    }
    return instance;
}

void ReviewLog::destroyInstance() {
    delete instance;
    instance = nullptr;
}

ReviewLog::ReviewLog() {
    load();
}

std::string ReviewLog::folder() {
    return engine::FileSystem::getInstance().getWritablePath() + "review_log/";
}

std::string ReviewLog::logPath(int account) {
    return folder() +
           (account == kSignedOut ? std::string("guest") : "user" + std::to_string(account)) +
           ".jsonl";
}

std::string ReviewLog::itemKey(int lessonId, int knowledgeId, int exerciseId) {
    return std::to_string(lessonId) + "/" + std::to_string(knowledgeId) + "/" +
           std::to_string(exerciseId);
}

void ReviewLog::useAccount(int userId) {
    ENGINE_ASSERT_MAIN_THREAD();
    // Folding negative ids into one value lets the comparison below and logPath() treat them as
    // the same signed-out learner.
    if (userId < 0)
        userId = kSignedOut;
    if (userId == account_) {
        return;
    }
    std::vector<ReviewEvent> guestEvents;
    // The copy must be taken before load() clears events_. A switch from one account to another
    // carries nothing over.
    if (account_ == kSignedOut) {
        guestEvents = events_;
    }
    account_ = userId;
    load();
    if (!guestEvents.empty()) {
        for (auto& event : guestEvents) {
            // A process killed after save() but before the guest files are removed meets the same
            // reviews at the next move; their ids are then in the account's log and they are
            // skipped.
            if (ids_.insert(event.id).second) {
                pending_.insert(event.id);
                events_.push_back(std::move(event));
            }
        }
        save();
        auto& files = engine::FileSystem::getInstance();
        files.removeFile(logPath(kSignedOut) + ".pending");
        files.removeFile(logPath(kSignedOut));
        engine::logf("review log: %zu reviews made signed out go to the account",
                     guestEvents.size());
    }
}

void ReviewLog::record(const std::string& item, zintra::review::Rating rating) {
    ENGINE_ASSERT_MAIN_THREAD();
    ReviewEvent event{newEventId(), item, engine::wallClockSeconds(), rating};
    ids_.insert(event.id);
    pending_.insert(event.id);
    events_.push_back(std::move(event));
    save();
}

bool ReviewLog::addFetched(const std::vector<ReviewEvent>& events) {
    ENGINE_ASSERT_MAIN_THREAD();
    bool added = false;
    for (const auto& event : events) {
        // insert() reports false for a known id, a repeat within `events` included. Fetched
        // reviews are not added to pending_, as the account already has them.
        if (ids_.insert(event.id).second) {
            events_.push_back(event);
            added = true;
        }
    }
    if (added) {
        save();
    }
    return added;
}

void ReviewLog::markSent(const std::vector<std::string>& ids) {
    ENGINE_ASSERT_MAIN_THREAD();
    size_t before = pending_.size();
    for (const auto& id : ids) {
        pending_.erase(id);
    }
    // erase() ignores ids that are not pending, so the size shows whether the file needs writing.
    if (pending_.size() != before) {
        savePending();
    }
}

// Walks the log from its start, so new reviews, which go to the end, do not shift those already in
// a batch. ReviewSyncManager::handleSent() needs this to match the server's indexes.
std::vector<ReviewLog::ReviewEvent> ReviewLog::pending(size_t limit) const {
    std::vector<ReviewEvent> out;
    for (const auto& event : events_) {
        if (out.size() == limit)
            break;
        if (pending_.count(event.id))
            out.push_back(event);
    }
    return out;
}

const std::vector<ReviewLog::ItemState>& ReviewLog::cards() {
    if (cardsStale_) {
        cards_ = zintra::review::replayCards(events_);
        cardsStale_ = false;
    }
    return cards_;
}

void ReviewLog::load() {
    events_.clear();
    ids_.clear();
    pending_.clear();
    cardsStale_ = true;
    const std::string path = logPath(account_);
    std::string text;
    std::vector<zintra::review::BadLine> bad;
    if (engine::readBackFile(path, kMaxLogBytes, text) == engine::ReadBack::Read) {
        for (auto& event : zintra::review::readReviewLines(text, &bad)) {
            if (ids_.insert(event.id).second) events_.push_back(std::move(event));
        }
    }
    // Read after the events, because an id counts only if its event was loaded, and before the
    // repair below, because save() rewrites the pending file as well.
    std::string ids;
    if (engine::readBackFile(path + ".pending", kMaxLogBytes, ids) == engine::ReadBack::Read) {
        size_t at = 0;
        while (at < ids.size()) {
            // Without a final newline find() returns npos, which min() turns into the size. For
            // "ab\ncd" the ends are 2 and 5, and `at` goes 0, 3, 6.
            const size_t end = std::min(ids.find('\n', at), ids.size());
            std::string id = ids.substr(at, end - at);
            if (ids_.count(id)) pending_.insert(std::move(id));
            at = end + 1;
        }
    }
    if (!bad.empty()) {
        // The file stays beside the log to be looked at; the reviews that read are kept.
        engine::setAsideFile(path, "line " + std::to_string(bad.front().number) + ": " +
                                       bad.front().why);
        save();
    }
}

void ReviewLog::savePending() {
    std::string ids;
    for (const auto& id : pending_) {
        ids += id;
        ids += '\n';
    }
    auto& files = engine::FileSystem::getInstance();
    files.createDirectory(folder());
    if (!files.writeStringToFile(ids, logPath(account_) + ".pending")) {
        engine::log("review log: cannot write the pending reviews");
    }
}

void ReviewLog::save() {
    // Changes to events_ outside load() end in save(), so marking the cards stale here covers
    // them.
    cardsStale_ = true;
    savePending();
    std::string text;
    text.reserve(events_.size() * 96);
    for (const auto& event : events_) {
        text += zintra::review::formatReviewEvent(event);
        text += '\n';
    }
    if (!engine::FileSystem::getInstance().writeStringToFile(text, logPath(account_))) {
        engine::log("review log: cannot write the log");
    }
}
