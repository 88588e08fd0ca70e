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
// one-shot timer of the director's scheduler). An element leaves the queue only when it was
// accepted, or when the server refused it (see isRefusal) kMaxRefusals times in a row: such an
// element would block every result behind it forever, so it is moved, logged, to the file
// "synch_queue.refused" beside the queue (same format, appended to, never emptied by the
// app). Slow or busy replies (408, 429), server errors and failed transfers never count, and
// any of them ends a run of refusals. Results that are no results (see
// synch_queue_file::makeValid) are never queued. The same knowledge may be queued and sent
// several times.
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
    // Whether an HTTP status refuses the element itself: a 4xx other than 408 (timeout) and
    // 429 (too many requests), which say nothing about the element.
    static bool isRefusal(long httpStatus);

    // For tests and diagnostics.
    const std::deque<SynchElement>& queue() const { return queue_; }
    bool isInFlight() const { return inFlight_; }

private:
    SynchProgressManager();
    ~SynchProgressManager();
    SynchProgressManager(const SynchProgressManager&) = delete;
    SynchProgressManager& operator=(const SynchProgressManager&) = delete;

    static std::string queueFilePath();
    static std::string refusedFilePath();
    void loadQueue();
    void updateQueue();
    void sendSynchRequest(const SynchElement& element);
    void handleReply(const engine::HttpResponse& response);
    // Removes the oldest element, rewrites the file and sends the next.
    void dropOldestAndGoOn();
    // Appends the oldest element to the refused file; false (logged) when it cannot be
    // written, and the element then stays in the queue.
    bool keepRefused(long httpStatus);
    void scheduleRetry();

    std::deque<SynchElement> queue_;
    bool inFlight_ = false;
    bool loaded_ = false;
    int refusals_ = 0;  // refusals in a row of the oldest element
};
