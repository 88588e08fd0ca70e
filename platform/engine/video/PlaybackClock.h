#pragma once

namespace engine {

// The clock every player (engine video, host audio) follows.
//
// By default playback keeps real time through the system's audio and video devices. A
// headless run (and every test) switches to the engine clock before creating players: sinks
// are then silent, and a player's timeline moves only with the engine clock, so that positions
// and end events follow the engine's (possibly manual) clock exactly. While it is on, the
// director's frame loop advances it by each frame's delta (a per-frame update; frames of a
// paused director do not move it). `Director::reset()` drops that update: switch it on again
// afterwards. Main thread.
class PlaybackClock {
public:
    // Takes effect for players created afterwards.
    static void useEngineClock(bool enabled);
    static bool usesEngineClock();

    // Moves playback time on by `seconds` (the frame loop does it once a frame; a test without
    // a running director may call it itself). Negative amounts are ignored.
    static void advance(double seconds);
    // Playback time in seconds since the process started using the engine clock.
    static double engineTime();

    // Lets decoding catch up with an engine clock that runs faster than real time (headless
    // runs play frames as fast as they can): returns once every video that is asked to play
    // shows its picture for the current playback time or reached its end, running main-thread
    // tasks meanwhile (state changes of starting videos come that way). Waits at most
    // `maxSeconds` of real time; a video that did not keep up is not waited for again until it
    // shows a newer picture, so a stalled stream slows a run down only once. Returns whether
    // all caught up. Main thread, between frames.
    static bool waitForVideos(double maxSeconds);
};

}  // namespace engine
