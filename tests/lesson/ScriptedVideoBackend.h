#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/video/VideoBackend.h"

// A video backend whose playback the test drives: its position moves only when the test sets
// it, and the end comes when the test says so. Installed for every player made while a
// `ScriptedVideoBackend::Installer` lives; `latest()` is the newest one still alive.
class ScriptedVideoBackend final : public engine::VideoBackend {
public:
    class Installer {
    public:
        Installer();
        ~Installer();
    };

    static ScriptedVideoBackend* latest();

    ScriptedVideoBackend();
    ~ScriptedVideoBackend() override;

    void setFileName(const std::string& path) override;
    void setURL(const std::string& url) override;
    // Playing follows in a later main-thread task, as a real backend reports it.
    void play() override;
    void pause() override;
    void resume() override { play(); }
    void stop() override;
    void seekTo(int64_t milliseconds) override { position_ = milliseconds; }
    bool isPlaying() const override { return playing_; }
    int64_t getCurrentTimeMs() const override { return position_; }
    int64_t getDurationMs() const override { return 10000; }
    int getVideoWidth() const override { return 0; }
    int getVideoHeight() const override { return 0; }
    uint64_t getFrameSerial() const override { return 0; }
    bool copyFrame(engine::VideoFrame&) const override { return false; }

    // --- the test's side ---
    void setPosition(int64_t milliseconds) { position_ = milliseconds; }
    // The end was reached: Completed.
    void finish();
    // The source cannot be played: Failed.
    void fail();
    const std::string& source() const { return source_; }
    int sourcesSet() const { return sourcesSet_; }

private:
    std::string source_;
    int sourcesSet_ = 0;
    bool playing_ = false;
    int64_t position_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
