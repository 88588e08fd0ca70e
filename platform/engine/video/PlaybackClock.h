#pragma once

namespace engine {

// The clock every player (engine video, host audio) follows.
//
// By default playback keeps real time through the system's audio and video devices. A
// headless run (and every test) switches to the engine clock before creating players: sinks
// are then silent, and a player's timeline moves only when the engine clock is advanced, so
// that positions and end events follow the engine's (possibly manual) clock exactly.
// Main thread.
class PlaybackClock {
public:
    // Takes effect for players created afterwards.
    static void useEngineClock(bool enabled);
    static bool usesEngineClock();

    // The engine clock's time in seconds, once a frame (the frame loop calls it). Time never
    // runs backwards: an earlier value is ignored.
    static void setEngineTime(double seconds);
    // Convenience for tests: setEngineTime(current + seconds).
    static void advance(double seconds);
    static double engineTime();
};

}  // namespace engine
