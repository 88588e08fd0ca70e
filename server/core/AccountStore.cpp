/*
 * Keeps users, social links, sessions and one-time password tokens in the database. Session and
 * password tokens are returned in plain form once and stored as SHA-256 hashes, so each lookup
 * hashes the given token first. Signed-in requests are answered through the sessions_ cache, which
 * is why setPasswordWithToken and deleteSession must also update it. Failures come back as
 * nullopt, false or an empty string, often the same value as for "not found".
 */
#include "server/core/AccountStore.h"

#include <utility>

#include "server/core/Crypto.h"

namespace server {

namespace {

// The column order must match the indexes in userFromRow, and the join in sessionUser repeats it.
// The trailing space lets findOne append its WHERE clause.
constexpr const char* kUserColumns =
    "SELECT id, email, name, is_admin, not_confirm, autologintoken FROM users ";
// 365 * 24 * 3600 is 31,536,000, which still fits the int in which it is computed.
constexpr int64_t kSessionSeconds = 365 * 24 * 3600;
constexpr int64_t kPasswordTokenSeconds = 24 * 3600;

// Flags are stored as 0 or 1, and a non-zero value reads as true.
UserRecord userFromRow(const Database::Row& row) {
    UserRecord user;
    user.id = Database::asInt(row[0], -1);
    user.email = Database::asText(row[1]);
    user.name = Database::asText(row[2]);
    user.isAdmin = Database::asInt(row[3]) != 0;
    user.notConfirm = Database::asInt(row[4]) != 0;
    user.autologintoken = Database::asText(row[5]);
    return user;
}

}  // namespace

// unknownSalt_ is made once and in the same way as a real salt, so hashing against it in
// checkPassword costs what a real check does.
AccountStore::AccountStore(Database& db, int passwordIterations)
    : db_(db), passwordIterations_(passwordIterations), unknownSalt_(randomHex(16)) {}

// Can run at every start: an address that exists is left as it is, including a changed password.
// The first account that cannot be created ends the run with false.
bool AccountStore::seedAccounts() {
    struct Seed {
        const char* email;
        const char* password;
        const char* name;
        bool isAdmin;
    };
    static constexpr Seed kSeeds[] = {{"demo@example.com", "demo", "Демо", false},
                                      {"staff@example.com", "staff", "Сотрудник", true}};
    for (const auto& seed : kSeeds) {
        if (!findByEmail(seed.email) &&
            !createUser(seed.email, seed.password, seed.name, seed.isAdmin, false)) {
            return false;
        }
    }
    return true;
}

std::optional<UserRecord> AccountStore::createUser(const std::string& email,
                                                   const std::string& password,
                                                   const std::string& name, bool isAdmin,
                                                   bool notConfirm) {
    const auto [salt, hash] = hashPassword(password);
    const std::string token = randomHex(16);
    if (hash.empty() || token.empty()) {
        return std::nullopt;
    }
    // OR IGNORE makes a taken address a silent success, so this result only reports database
    // errors. The iteration count is stored with the hash, because checkPassword needs the same
    // count later.
    if (!db_.execute(
            "INSERT OR IGNORE INTO users (email, name, password_hash, password_salt, "
            "password_iterations, is_admin, not_confirm, autologintoken, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {email, name, hash, salt, int64_t{passwordIterations_}, int64_t{isAdmin ? 1 : 0},
             int64_t{notConfirm ? 1 : 0}, token, Database::unixNow()})) {
        return std::nullopt;
    }
    const auto user = findByEmail(email);
    // The random token shows whose row was read back. If A and B register one address together and
    // B's insert is ignored, B finds A's row with A's token and gets nullopt.
    if (!user || user->autologintoken != token) {
        return std::nullopt;  // the address was taken
    }
    return user;
}

// If PBKDF2 fails, the pair can hold a salt with an empty hash, so callers test the hash and not
// the salt.
std::pair<std::string, std::string> AccountStore::hashPassword(const std::string& password) const {
    const std::string salt = randomHex(16);
    if (salt.empty()) {
        return {};
    }
    return {salt, pbkdf2Hex(password, salt, passwordIterations_)};
}

// Takes the path of a real password, with a fresh salt and the full iteration count, and drops the
// result.
void AccountStore::spendPasswordWork() const {
    hashPassword(randomHex(16));
}

// `where` is joined into the SQL as it stands, so it must be fixed text with one "?"; values from
// requests belong in `key`, which is bound.
std::optional<UserRecord> AccountStore::findOne(const std::string& where,
                                                const Database::Value& key) {
    const auto rows = db_.read(kUserColumns + where, {key});
    if (!rows || rows->empty()) {
        return std::nullopt;
    }
    return userFromRow(rows->front());
}

std::optional<UserRecord> AccountStore::findByEmail(const std::string& email) {
    return findOne("WHERE email = ?", email);
}

std::optional<UserRecord> AccountStore::checkPassword(const std::string& email,
                                                      const std::string& password) {
    const auto rows = db_.read(
        "SELECT password_hash, password_salt, password_iterations FROM users WHERE email = ?",
        {email});
    if (!rows || rows->empty()) {
        // The same work as for a known address, so that the reply's time tells nobody which
        // addresses have an account.
        pbkdf2Hex(password, unknownSalt_, passwordIterations_);
        return std::nullopt;
    }
    const auto& row = rows->front();
    const int64_t iterations = Database::asInt(row[2]);
    // The row's own count is used, so old hashes still match after the setting changes. Zero or
    // less is no valid count, and anything above INT32_MAX would not survive the cast to int.
    if (iterations < 1 || iterations > INT32_MAX) {
        return std::nullopt;
    }
    const std::string hash =
        pbkdf2Hex(password, Database::asText(row[1]), static_cast<int>(iterations));
    // The empty check comes first, so that a failed computation cannot match an empty stored hash.
    if (hash.empty() || !constantTimeEquals(hash, Database::asText(row[0]))) {
        return std::nullopt;
    }
    return findByEmail(email);
}

std::optional<UserRecord> AccountStore::findSocial(const std::string& network,
                                                   const std::string& identity) {
    const auto rows =
        db_.read("SELECT user_id FROM social_accounts WHERE network = ? AND identity = ?",
                 {network, identity});
    if (!rows || rows->empty()) {
        return std::nullopt;
    }
    // A link whose user no longer exists gives nullopt here, just like an unknown identity.
    return findOne("WHERE id = ?", rows->front()[0]);
}

// OR REPLACE means that linking an identity again points it at the new user instead of failing.
bool AccountStore::linkSocial(const std::string& network, const std::string& identity,
                              int64_t userId) {
    return db_.execute(
        "INSERT OR REPLACE INTO social_accounts (network, identity, user_id) VALUES (?, ?, ?)",
        {network, identity, userId});
}

// The caller receives the only plain copy of the token; it cannot be recovered from the stored
// hash.
std::string AccountStore::createSession(int64_t userId) {
    const std::string token = randomHex(32);
    if (token.empty() ||
        !db_.execute("INSERT INTO sessions (token_hash, user_id, created_at) VALUES (?, ?, ?)",
                     {sha256Hex(token), userId, Database::unixNow()})) {
        return "";
    }
    return token;
}

std::optional<UserRecord> AccountStore::sessionUser(const std::string& token) {
    if (token.empty()) {
        return std::nullopt;
    }
    const std::string tokenHash = sha256Hex(token);
    const auto session = sessions_.get(tokenHash, [&]() -> std::optional<CachedSession> {
        const auto rows = db_.read(
            "SELECT u.id, u.email, u.name, u.is_admin, u.not_confirm, u.autologintoken, "
            "s.created_at FROM sessions s JOIN users u ON u.id = s.user_id "
            "WHERE s.token_hash = ?",
            {tokenHash});
        if (!rows || rows->empty()) {
            return std::nullopt;
        }
        // The creation time is cached with the user, so the age check below also applies to a
        // session served from memory.
        return CachedSession{userFromRow(rows->front()), Database::asInt(rows->front()[6])};
    });
    // A session exactly 31,536,000 seconds old is already refused, because the comparison includes
    // equality.
    if (!session || session->createdAt <= Database::unixNow() - kSessionSeconds) {
        return std::nullopt;
    }
    return session->user;
}

// Stores the moment of expiry, now + 86,400 seconds, so a later change of the constant affects new
// tokens only.
std::string AccountStore::createPasswordToken(int64_t userId) {
    const std::string token = randomHex(32);
    if (token.empty() ||
        !db_.execute(
            "INSERT INTO password_tokens (token_hash, user_id, expires_at) VALUES (?, ?, ?)",
            {sha256Hex(token), userId, Database::unixNow() + kPasswordTokenSeconds})) {
        return "";
    }
    return token;
}

bool AccountStore::setPasswordWithToken(const std::string& token, const std::string& password) {
    // The slow hash is computed before the transaction starts, so the database is not held up
    // while it runs.
    const auto [salt, hash] = hashPassword(password);
    if (hash.empty()) {
        return false;
    }
    const std::string tokenHash = sha256Hex(token);
    // Check, update and delete share one transaction, so the token is spent together with the
    // password change. A second request with the same token then finds no row and gets false.
    const bool set = db_.transaction([&] {
        const auto rows =
            db_.query("SELECT user_id FROM password_tokens WHERE token_hash = ? AND expires_at > ?",
                      {tokenHash, Database::unixNow()});
        if (!rows || rows->empty()) {
            return false;
        }
        // Choosing a password through the mailed link also confirms the address.
        return db_.execute(
                   "UPDATE users SET password_hash = ?, password_salt = ?, "
                   "password_iterations = ?, not_confirm = 0 WHERE id = ?",
                   {hash, salt, int64_t{passwordIterations_}, rows->front()[0]}) &&
               db_.execute("DELETE FROM password_tokens WHERE token_hash = ?", {tokenHash});
    });
    if (set) {
        // Entries are keyed by token hash and cannot be found by user, so the whole cache goes.
        // Clearing after the commit makes the next reads load the new record.
        sessions_.clear();  // the user's record changed
    }
    return set;
}

void AccountStore::deleteSession(const std::string& token) {
    const std::string tokenHash = sha256Hex(token);
    // The row goes before the cache entry. In the other order, a request in between could load the
    // session back into memory and keep it signed in for a while.
    db_.execute("DELETE FROM sessions WHERE token_hash = ?", {tokenHash});
    sessions_.erase(tokenHash);
}

}  // namespace server
