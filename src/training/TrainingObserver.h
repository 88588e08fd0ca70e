#pragma once

// What an exercise card tells the screen that shows it. The card holds its observer without
// owning it; the screen clears it (setObserver(nullptr)) before it lets the card go. Main
// thread.
class TrainingObserver {
public:
    // The exercise is answered (`noError`: without a wrong answer); told at once.
    virtual void trainingDone(bool noError) = 0;
    // The answer's sound has played to its end: the screen may move on.
    virtual void trainingDoneAfterAutoreplay(bool noError) = 0;
    // The card was laid out anew (its height may have changed).
    virtual void notifyChangeScrollSize() = 0;

protected:
    ~TrainingObserver() = default;
};
