#pragma once

#include <deque>
#include <string>

#include "engine/network/HttpRequest.h"
#include "progress/SynchQueueFile.h"

// Sends the result of every finished knowledge to the server, one at a time and strictly in
// the order the results arose, and keeps every result not yet accepted in the file
// "synch_queue" under the writable path, so that results reached offline or before a crash
// go out later. The file is rewritten whole and atomically after every change of the queue.
//
// A request is accepted when the reply is a JSON object with a member "result" (whatever its
// value); on any other outcome the same element is sent again after 30 s of engine time (a
// one-shot timer of the director's scheduler). Only two kinds of element are ever dropped: an
// accepted one, and one the server refused as invalid (an HTTP 4xx) kMaxRefusals times in a
// row, which would otherwise block every result behind it forever (logged). Results that are
// no results (see synch_queue_file::makeValid) are never queued. The same knowledge may be
// queued and sent several times.
//
// Created on first use and never destroyed (tests may reset it). Creating it makes the API
// client prompt the queue after every course document it receives, so the shell creates it
// at start-up. Main thread only.
class SynchProgressManager {
public:
    using SynchElement = ::SynchElement;

    static constexpr float kRetrySeconds = 30;
    static constexpr int kMaxRefusals = 3;

    static SynchProgressManager* getInstance();
    // Tests: forgets the instance (its timer is cancelled); the next getInstance() starts
    // afresh, reading the file again.
    static void destroyInstance();

    // Appends the element (loading the file first if needed), rewrites the file, then
    // processSynchQueue(). An invalid element is dropped with a log line; its rank is clamped
    // to 0..1.
    void addSynchRequest(const SynchElement& element);
    // Sends the oldest element unless one is in flight; with an empty queue, goes idle.
    void processSynchQueue();

    // Whether a reply body accepts the element: a JSON object with a member "result".
    static bool isAcceptance(const std::string& body);

    // For tests and diagnostics.
    const std::deque<SynchElement>& queue() const { return queue_; }
    bool isInFlight() const { return inFlight_; }

private:
    SynchProgressManager();
    ~SynchProgressManager();
    SynchProgressManager(const SynchProgressManager&) = delete;
    SynchProgressManager& operator=(const SynchProgressManager&) = delete;

    static std::string queueFilePath();
    void loadQueue();
    void updateQueue();
    void sendSynchRequest(const SynchElement& element);
    void handleReply(const engine::HttpResponse& response);
    // Removes the oldest element, rewrites the file and sends the next.
    void dropOldestAndGoOn();
    void scheduleRetry();

    std::deque<SynchElement> queue_;
    bool inFlight_ = false;
    bool loaded_ = false;
    int refusals_ = 0;  // 4xx replies in a row to the oldest element
};
