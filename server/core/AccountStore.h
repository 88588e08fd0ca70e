#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/core/Database.h"
#include "server/core/ReadCache.h"

namespace server {

struct UserRecord {
    int64_t id = -1;
    std::string email;
    std::string name;
    bool isAdmin = false;
    bool notConfirm = true;
    std::string autologintoken;
};

// Users, their social identities and their sessions. Passwords are kept as salted
// PBKDF2-HMAC-SHA256 hashes; session tokens only as SHA-256 hashes, so the database alone
// signs nobody in. Sessions read lately are kept in memory for a few seconds. Any thread.
class AccountStore {
public:
    AccountStore(Database& db, int passwordIterations);

    // Adds the learner demo@example.com / demo and the staff account staff@example.com / staff
    // when they are missing.
    bool seedAccounts();

    // nullopt when the address is taken or the database fails.
    std::optional<UserRecord> createUser(const std::string& email, const std::string& password,
                                         const std::string& name, bool isAdmin, bool notConfirm);
    std::optional<UserRecord> findByEmail(const std::string& email);
    // The user when the password is right. An unknown address costs as much as a known one.
    std::optional<UserRecord> checkPassword(const std::string& email, const std::string& password);

    // The work of hashing a new password, keeping nothing: a refusal costs what an account does.
    void spendPasswordWork() const;

    std::optional<UserRecord> findSocial(const std::string& network, const std::string& identity);
    bool linkSocial(const std::string& network, const std::string& identity, int64_t userId);

    // A one-time token that lets the user choose a password within a day ("" on failure).
    std::string createPasswordToken(int64_t userId);
    // Sets the password of the token's user and spends the token; false for an unknown,
    // spent or expired token.
    bool setPasswordWithToken(const std::string& token, const std::string& password);

    // A new session token for the user ("" when the database fails). Sessions last a year.
    std::string createSession(int64_t userId);
    std::optional<UserRecord> sessionUser(const std::string& token);
    void deleteSession(const std::string& token);

private:
    // Salt and PBKDF2 hash of a password; empty on failure.
    std::pair<std::string, std::string> hashPassword(const std::string& password) const;
    std::optional<UserRecord> findOne(const std::string& where, const Database::Value& key);

    struct CachedSession {
        UserRecord user;
        int64_t createdAt = 0;
    };

    Database& db_;
    int passwordIterations_;
    std::string unknownSalt_;  // hashed against for unknown addresses
    // Sessions read lately, by token hash: every signed-in request asks.
    ReadCache<std::string, CachedSession> sessions_{std::chrono::seconds(5)};
};

}  // namespace server
