#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The days the learner studied. A day counts when the learner finishes at least one knowledge
// or one review session, by the device's local calendar. Each account's days are kept in the
// settings store ("learner_days_user<id>": every day counted, "YYYY-MM-DD" comma-separated;
// "learner_days_pending_user<id>": those the server has not acknowledged; signed out "guest"),
// and merged with the days the account has on the server, so that every device shows the same
// streak. Days counted signed out join the first account signed in. Main thread.
class LearnerDays {
public:
    static constexpr int kSignedOut = -1;

    static LearnerDays* getInstance();
    // Tests: forgets the instance; the next getInstance() reads the store again.
    static void destroyInstance();

    void useAccount(int userId);
    int account() const { return account_; }

    // Counts today; true when today had not been counted yet (the day's first).
    bool countToday();
    bool isTodayCounted() const;
    // Days in a row up to today, or up to yesterday while today is not counted yet.
    int currentStreak() const;
    int bestStreak() const;
    // True once a day, at the first ask after today was counted: the streak is news to show.
    bool takeStreakNews();

    // Days the account has on the server; true when any was new here.
    bool addFetched(const std::vector<int64_t>& days);
    void markSent(const std::vector<int64_t>& days);
    std::vector<int64_t> pending() const { return {pending_.begin(), pending_.end()}; }

    // Video of the lessons watched, in seconds; kept with the next flush of the settings store.
    void addVideoSeconds(double seconds);
    int videoMinutes() const;

    // The device's local calendar day now (days since 1970-01-01).
    static int64_t today();
    // "7 дней", "1 день", "3 дня".
    static std::string daysText(int64_t days);
    // "7 дней подряд", "1 день подряд".
    static std::string streakText(int days);

private:
    LearnerDays();
    void load();
    void save();
    static std::string keyOf(const char* name, int account);

    int account_ = kSignedOut;
    std::set<int64_t> days_;
    std::set<int64_t> pending_;
};
