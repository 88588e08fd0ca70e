#pragma once

#include <httplib.h>

#include "server/core/ServerContext.h"

// Each group registers its endpoints on the server; handlers run on the server's worker
// threads and reach shared state only through the context's thread-safe stores.
namespace server {

// get_level_list.php, get_level.php, get_lesson.php, get_word.php, server.php
void registerContentRoutes(httplib::Server& http, ServerContext& context);
// sync.php, talk_skip.php
void registerProgressRoutes(httplib::Server& http, ServerContext& context);
// review_log.php: an account's review log, sent in batches and fetched by cursor;
// study_days.php: the days it studied
void registerReviewRoutes(httplib::Server& http, ServerContext& context);
// auth.php (e-mail, registration, social), pass_recovery.php, send_email_user.php, /signin
void registerAccountRoutes(httplib::Server& http, ServerContext& context);
// set_password.php: the page of the mailed one-time link
void registerPasswordRoutes(httplib::Server& http, ServerContext& context);
// feedback.php
void registerFeedbackRoutes(httplib::Server& http, ServerContext& context);
// /media/... with byte ranges
void registerMediaRoutes(httplib::Server& http, ServerContext& context);

}  // namespace server
