#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "review/CardReplay.h"
#include "review/ReviewEvent.h"

// The learner's spaced-review log on this device: every review of a training item made here or
// fetched from the account, and which of them the server has not acknowledged yet. Each account
// has its own log under the writable path, "review_log/user<id>.jsonl" ("guest.jsonl" signed
// out), in the JSON lines `zintra-review` reads, and beside it "<name>.pending", the ids still
// to send, one a line. Both are rewritten whole and atomically, the pending ids first, so that a
// crash between the two never leaves an event unsent (an id without its event is forgotten at
// the next load). A log with lines that do not read is set aside and its good lines kept. The
// log is append-only: an event, once known, is never changed; a card's state is always the
// replay of the whole log. Main thread only.
class ReviewLog {
public:
    using ReviewEvent = zintra::review::ReviewEvent;
    using ItemState = zintra::review::ItemState;

    static constexpr int kSignedOut = -1;

    static ReviewLog* getInstance();
    // Tests: forgets the instance; the next getInstance() reads the files again.
    static void destroyInstance();

    // The log in use: the account `userId`, or the signed-out learner's (kSignedOut). At the
    // first switch from signed out to an account, the reviews made signed out move into that
    // account's log, to be sent with its own.
    void useAccount(int userId);
    int account() const { return account_; }

    // A review of `item` made now (the device's wall clock), with a new id.
    void record(const std::string& item, zintra::review::Rating rating);
    // Reviews fetched from the account; ids the log has are skipped. True when any was new.
    bool addFetched(const std::vector<ReviewEvent>& events);
    // The server has these: they are sent no more.
    void markSent(const std::vector<std::string>& ids);

    // Up to `limit` reviews to send, oldest first.
    std::vector<ReviewEvent> pending(size_t limit) const;
    size_t pendingCount() const { return pending_.size(); }
    const std::vector<ReviewEvent>& events() const { return events_; }
    // Every card's state, replayed from the log (kept until the log changes).
    const std::vector<ItemState>& cards();

    // The item of a training exercise: lesson, knowledge and exercise ids.
    static std::string itemKey(int lessonId, int knowledgeId, int exerciseId);

private:
    ReviewLog();
    static std::string folder();
    static std::string logPath(int account);
    void load();
    void save();
    void savePending();

    int account_ = kSignedOut;
    std::vector<ReviewEvent> events_;
    std::set<std::string> ids_;
    std::set<std::string> pending_;
    std::vector<ItemState> cards_;
    bool cardsStale_ = true;
};
