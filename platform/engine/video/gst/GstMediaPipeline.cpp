#include "engine/video/gst/GstPlaybackModule.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/video/EngineClockTime.h"
#include "engine/video/MediaPipeline.h"
#include "engine/video/gst/EngineGstClock.h"

namespace engine::internal {

namespace {

// The latest frame, written by the video sink's streaming thread, read on the main thread.
// Serials are unique across sources, so that a widget never mistakes a new source's first
// frame for one it already shows.
std::atomic<uint64_t> lastSerial{0};

// Told whenever a video sink moves on (a picture arrives, is shown, or the end comes), so that
// a headless frame loop waiting for decoding wakes at once instead of polling.
struct SinkProgress {
    std::mutex mutex;
    std::condition_variable moved;
    uint64_t count = 0;

    void signal() {
        {
            std::lock_guard lock(mutex);
            ++count;
        }
        moved.notify_all();
    }
};

SinkProgress& sinkProgress() {
    static auto* progress = new SinkProgress();  // outlives every streaming thread
    return *progress;
}

struct FrameStore {
    mutable std::mutex mutex;
    VideoFrame frame;
    // Running times on the video sink (0 until known since the last open or seek): the end of
    // the latest picture shown while playing, and the start of the latest picture that
    // reached the sink (it waits there for its time); and whether the sink saw the end. A
    // headless frame loop waits on them for decoding to catch up with its clock.
    std::atomic<GstClockTime> shownEnd{0};
    std::atomic<GstClockTime> arrivedStart{0};
    std::atomic<bool> endSeen{false};
    GstElement* sink = nullptr;  // owned by the pipeline
    std::mutex segmentMutex;
    GstSegment segment{};  // the sink pad's current segment

    void resetProgress() {
        shownEnd = 0;
        arrivedStart = 0;
        endSeen = false;
    }

    GstClockTime runningTime(const GstSegment& in, GstClockTime position) const {
        const GstClockTime running = gst_segment_to_running_time(&in, GST_FORMAT_TIME, position);
        return running == GST_CLOCK_TIME_NONE ? 0 : running;
    }

    void noteShown(GstSample* sample) {
        const GstSegment* sampleSegment = gst_sample_get_segment(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (sampleSegment != nullptr && buffer != nullptr && GST_BUFFER_PTS_IS_VALID(buffer)) {
            shownEnd = runningTime(*sampleSegment, GST_BUFFER_PTS(buffer) + durationOf(buffer));
        }
    }

    void noteArrived(GstBuffer* buffer) {
        if (!GST_BUFFER_PTS_IS_VALID(buffer)) {
            return;
        }
        std::lock_guard lock(segmentMutex);
        arrivedStart = runningTime(segment, GST_BUFFER_PTS(buffer));
    }

    static GstClockTime durationOf(GstBuffer* buffer) {
        return GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer)
                                                    : 40 * GST_MSECOND;
    }

    // Whether the picture for the clock's `now` is shown, or the sink holds a later one and
    // waits for its time (either on the sink's current base time).
    bool showsTime(GstClockTime now) const {
        if (endSeen) {
            return true;
        }
        if (sink == nullptr) {
            return false;
        }
        const GstClockTime base = gst_element_get_base_time(sink);
        return base + std::max(shownEnd.load(), arrivedStart.load()) > now;
    }

    void store(GstSample* sample) {
        GstVideoInfo info;
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) {
            return;
        }
        GstVideoFrame mapped;
        if (!gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) {
            return;
        }
        const int width = GST_VIDEO_FRAME_WIDTH(&mapped);
        const int height = GST_VIDEO_FRAME_HEIGHT(&mapped);
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
        const auto* pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        {
            std::lock_guard lock(mutex);
            frame.width = width;
            frame.height = height;
            frame.rgba.resize(rowBytes * static_cast<size_t>(height));
            for (int row = 0; row < height; ++row) {
                std::memcpy(frame.rgba.data() + rowBytes * static_cast<size_t>(row),
                            pixels + static_cast<ptrdiff_t>(stride) * row, rowBytes);
            }
            frame.serial = ++lastSerial;
        }
        gst_video_frame_unmap(&mapped);
    }
};

GstFlowReturn onNewSample(GstAppSink* sink, gpointer data) {
    if (GstSample* sample = gst_app_sink_pull_sample(sink)) {
        auto* frames = static_cast<FrameStore*>(data);
        frames->store(sample);
        frames->noteShown(sample);
        gst_sample_unref(sample);
        sinkProgress().signal();
    }
    return GST_FLOW_OK;
}

void onSinkEnd(GstAppSink*, gpointer data) {
    static_cast<FrameStore*>(data)->endSeen = true;
    sinkProgress().signal();
}

// What reaches the video sink: its segment and the pictures that will wait there.
GstPadProbeReturn onSinkInput(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* frames = static_cast<FrameStore*>(data);
    if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
        frames->noteArrived(GST_PAD_PROBE_INFO_BUFFER(info));
        sinkProgress().signal();
    } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
               event != nullptr && GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        std::lock_guard lock(frames->segmentMutex);
        gst_segment_copy_into(segment, &frames->segment);
    }
    return GST_PAD_PROBE_OK;
}

GstFlowReturn onNewPreroll(GstAppSink* sink, gpointer data) {
    if (GstSample* sample = gst_app_sink_pull_preroll(sink)) {
        static_cast<FrameStore*>(data)->store(sample);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

struct Core;

// Pipelines made by `open` and not yet finalized (the last reference may go on any thread).
std::atomic<size_t> livePipelineCount{0};

void onPipelineFinalized(gpointer, GObject*) {
    --livePipelineCount;
}

// Every opened video source, for the headless frame loop's wait (main thread only).
std::vector<std::weak_ptr<Core>>& liveVideos() {
    static auto* videos = new std::vector<std::weak_ptr<Core>>();
    return *videos;
}

// One opened source.
struct Core : std::enable_shared_from_this<Core> {
    MediaPipeline* owner = nullptr;
    std::string kindName;
    std::string shownSource;  // for the log: a URL without credentials
    GstElement* pipeline = nullptr;
    FrameStore frames;

    // Main-thread state of the source.
    bool prepared = false;  // prerolled at least once
    bool seeking = false;   // a flushing seek waits for its ASYNC_DONE
    bool wantPlaying = false;
    bool reportedPlaying = false;
    bool ended = false;
    bool failed = false;
    bool rateDirty = false;
    std::optional<int64_t> pendingSeekMs;
    int64_t lastSeekMs = 0;
    GstState requestedState = GST_STATE_NULL;
    // Set when a headless frame loop stopped waiting for this video: the serial of the
    // picture it showed then; it is waited for again once a newer picture comes.
    std::optional<uint64_t> excusedAtSerial;

    ~Core() {
        if (pipeline == nullptr) {
            return;
        }
        // Stops the streaming threads first, so nothing reaches the frame store or the bus
        // handler's token afterwards.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline);
    }

    void fail(const std::string& reason) {
        if (failed) {
            return;
        }
        failed = true;
        engine::logf("%s: cannot play %s: %s", kindName.c_str(), shownSource.c_str(),
                     reason.c_str());
        if (auto handler = owner->handlers().failed) {
            handler();
        }
    }

    void requestState(GstState state) {
        if (requestedState != state) {
            requestedState = state;
            if (gst_element_set_state(pipeline, state) == GST_STATE_CHANGE_FAILURE) {
                fail("the pipeline refused to start");
                return;
            }
        }
        if (state == GST_STATE_PLAYING && !reportedPlaying) {
            reportIfAlreadyPlaying();
        }
    }

    // A pipeline asked to play that never left PLAYING (a pause undone before it took
    // effect, a restart after the end) posts no state change: report it from here, in a
    // later task.
    void reportIfAlreadyPlaying() {
        GstState current = GST_STATE_NULL;
        if (gst_element_get_state(pipeline, &current, nullptr, 0) != GST_STATE_CHANGE_SUCCESS ||
            current != GST_STATE_PLAYING) {
            return;
        }
        std::weak_ptr<Core> self = weak_from_this();
        engine::runOnMainThread([self] {
            if (auto alive = self.lock()) {
                alive->onPlaying();
            }
        });
    }

    // Applies what was asked for, once the source is prepared and no seek is on its way.
    void apply() {
        if (failed || !prepared || seeking) {
            return;
        }
        if (pendingSeekMs || rateDirty) {
            const int64_t target = pendingSeekMs.value_or(currentPositionMs());
            pendingSeekMs.reset();
            rateDirty = false;
            lastSeekMs = target;
            frames.resetProgress();
            const auto flags =
                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
            if (gst_element_seek(pipeline, owner->rate(), GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                                 target * GST_MSECOND, GST_SEEK_TYPE_NONE,
                                 static_cast<gint64>(GST_CLOCK_TIME_NONE))) {
                seeking = true;
                return;
            }
            engine::logf("%s: seek to %lld ms refused by %s", kindName.c_str(),
                         static_cast<long long>(target), shownSource.c_str());
        }
        requestState(wantPlaying && !ended ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    }

    int64_t currentPositionMs() const {
        gint64 position = 0;
        if (pipeline != nullptr &&
            gst_element_query_position(pipeline, GST_FORMAT_TIME, &position) && position >= 0) {
            return position / GST_MSECOND;
        }
        return lastSeekMs;
    }

    // A video that is asked to play and has not been excused.
    bool awaited() const {
        if (pipeline == nullptr || failed || !wantPlaying || ended) {
            return false;
        }
        return !excusedAtSerial || *excusedAtSerial != serial();
    }

    // Whether the picture shown is the one for the clock's current time (or the end came).
    bool caughtUp() const {
        if (frames.endSeen) {
            return true;
        }
        if (!prepared || seeking || pendingSeekMs || !reportedPlaying) {
            return false;
        }
        return frames.showsTime(internal::engineClockNanoseconds());
    }

    uint64_t serial() const {
        std::lock_guard lock(frames.mutex);
        return frames.frame.serial;
    }

    void onAsyncDone() {
        prepared = true;
        seeking = false;
        apply();
    }

    // Every state the pipeline reaches: PLAYING is reported when wanted; any other state
    // re-checks, since a play asked for during a pending change may not post PLAYING again.
    void onStateChanged(GstState state) {
        if (state == GST_STATE_PLAYING) {
            onPlaying();
        } else if (wantPlaying && !reportedPlaying && !seeking && !failed) {
            reportIfAlreadyPlaying();
        }
    }

    void onPlaying() {
        if (!wantPlaying || reportedPlaying || seeking) {
            return;
        }
        reportedPlaying = true;
        // A copy: the handler may destroy the pipeline that holds it.
        if (auto handler = owner->handlers().playing) {
            handler();
        }
    }

    void onEndOfStream() {
        if (failed) {
            return;
        }
        if (owner->loops() && wantPlaying) {
            pendingSeekMs = 0;
            apply();
            return;
        }
        ended = true;
        reportedPlaying = false;
        if (auto handler = owner->handlers().endOfStream) {
            handler();
        }
    }
};

// The bus handler's view of its source: the core by weak reference (only ever locked on the
// main thread) and the pipeline, to tell its own state changes from its children's.
struct BusToken {
    std::weak_ptr<Core> core;
    GstElement* pipeline;
};

template <typename Handle>
void postToCore(const BusToken& token, Handle handle) {
    engine::runOnMainThread([core = token.core, handle = std::move(handle)] {
        if (auto alive = core.lock()) {
            handle(*alive);
        }
    });
}

// Runs on whichever thread posts the message; forwards what matters to the main thread.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    const auto& token = *static_cast<BusToken*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            std::string reason = error != nullptr ? error->message : "unknown error";
            g_clear_error(&error);
            postToCore(token, [reason](Core& core) { core.fail(reason); });
            break;
        }
        case GST_MESSAGE_EOS:
            postToCore(token, [](Core& core) { core.onEndOfStream(); });
            break;
        case GST_MESSAGE_ASYNC_DONE:
            postToCore(token, [](Core& core) { core.onAsyncDone(); });
            break;
        case GST_MESSAGE_STATE_CHANGED:
            if (GST_MESSAGE_SRC(message) == GST_OBJECT_CAST(token.pipeline)) {
                GstState newState = GST_STATE_NULL;
                gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
                postToCore(token, [newState](Core& core) { core.onStateChanged(newState); });
            }
            break;
        default:
            break;
    }
    // A sync handler that drops a message owns it; a message kept alive would hold its source
    // element, and through it the whole pipeline with its decoders and buffers.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void deleteBusToken(gpointer data) {
    delete static_cast<BusToken*>(data);
}

// Decoding threads of each software decoder: the lesson videos are small, and a decoder left to
// choose starts one per core, each with its own copies of the pictures it works on.
constexpr int kDecoderThreads = 2;

// Called for every element the playbin adds, at any depth, on the thread that adds it.
void onElementSetup(GstElement*, GstElement* element, gpointer) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads") != nullptr) {
        g_object_set(element, "max-threads", kDecoderThreads, nullptr);
    }
}

GstElement* makeElement(const char* factory) {
    return gst_element_factory_make(factory, nullptr);
}

GstElement* makeSilentSink() {
    GstElement* sink = makeElement("fakesink");
    if (sink != nullptr) {
        g_object_set(sink, "sync", TRUE, nullptr);
    }
    return sink;
}

// One MediaPipeline's GStreamer side: its current source, replaced by each open.
class PlaybinPipeline : public PipelineImpl {
public:
    explicit PlaybinPipeline(MediaPipeline& owner) : owner_(owner) {}

    void open(const PlaybackSource& opened) override;

    void close() override { core_.reset(); }

    void play() override {
        if (!core_) {
            return;
        }
        if (core_->ended) {
            core_->ended = false;
            if (!core_->pendingSeekMs) {
                core_->pendingSeekMs = 0;
            }
        }
        core_->wantPlaying = true;
        core_->apply();
    }

    void pause() override {
        if (!core_) {
            return;
        }
        core_->wantPlaying = false;
        core_->reportedPlaying = false;
        core_->apply();
    }

    void seek(int64_t milliseconds) override {
        if (!core_) {
            return;
        }
        core_->pendingSeekMs = milliseconds < 0 ? 0 : milliseconds;
        core_->lastSeekMs = *core_->pendingSeekMs;
        core_->ended = false;
        core_->apply();
    }

    void applyRate() override {
        if (core_) {
            core_->rateDirty = true;
            core_->apply();
        }
    }

    bool isOpen() const override { return core_ != nullptr; }

    bool hasFailed() const override { return core_ && core_->failed; }

    bool isPlaying() const override {
        return core_ && !core_->failed && core_->wantPlaying && !core_->ended;
    }

    bool isPrepared() const override {
        return core_ && core_->prepared && !core_->seeking && !core_->pendingSeekMs;
    }

    int64_t positionMs() const override {
        if (!core_ || core_->failed) {
            return 0;
        }
        if (core_->pendingSeekMs || core_->seeking || !core_->prepared) {
            return core_->lastSeekMs;
        }
        return core_->currentPositionMs();
    }

    int64_t durationMs() const override {
        gint64 duration = 0;
        if (core_ && core_->pipeline != nullptr && !core_->failed &&
            gst_element_query_duration(core_->pipeline, GST_FORMAT_TIME, &duration) &&
            duration > 0) {
            return duration / GST_MSECOND;
        }
        return 0;
    }

    double appliedRate() const override {
        double rate = 1.0;
        if (!core_ || core_->pipeline == nullptr || core_->failed) {
            return rate;
        }
        GstQuery* query = gst_query_new_segment(GST_FORMAT_TIME);
        if (gst_element_query(core_->pipeline, query)) {
            gst_query_parse_segment(query, &rate, nullptr, nullptr, nullptr);
        }
        gst_query_unref(query);
        return rate;
    }

    uint64_t frameSerial() const override {
        if (!core_) {
            return 0;
        }
        std::lock_guard lock(core_->frames.mutex);
        return core_->frames.frame.serial;
    }

    std::pair<int, int> frameSize() const override {
        if (!core_) {
            return {0, 0};
        }
        std::lock_guard lock(core_->frames.mutex);
        return {core_->frames.frame.width, core_->frames.frame.height};
    }

    bool copyFrame(VideoFrame& frame) const override {
        if (!core_) {
            return false;
        }
        std::lock_guard lock(core_->frames.mutex);
        if (core_->frames.frame.serial == 0) {
            return false;
        }
        frame = core_->frames.frame;
        return true;
    }

private:
    MediaPipeline& owner_;
    std::shared_ptr<Core> core_;
};

void PlaybinPipeline::open(const PlaybackSource& opened) {
    close();
    const bool video = owner_.kind() == MediaPipeline::Kind::Video;
    auto core = std::make_shared<Core>();
    core->owner = &owner_;
    core->kindName = video ? "video" : "audio";
    core->shownSource = opened.shownSource;
    core->rateDirty = owner_.rate() != 1.0;  // the rate outlives a change of source
    core_ = core;
    if (!opened.problem.empty()) {
        core->fail(opened.problem);
        return;
    }
    if (!internal::ensureGstreamer()) {
        core->fail("GStreamer is not available");
        return;
    }
    GstElement* playbin = makeElement("playbin");
    if (playbin == nullptr) {
        core->fail("the playbin element is missing");
        return;
    }
    core->pipeline = GST_ELEMENT(gst_object_ref_sink(playbin));
    ++livePipelineCount;
    g_object_weak_ref(G_OBJECT(playbin), onPipelineFinalized, nullptr);

    std::string uri = opened.source;
    if (!opened.remote) {
        gchar* fileUri = gst_filename_to_uri(opened.source.c_str(), nullptr);
        uri = fileUri != nullptr ? fileUri : "";
        g_free(fileUri);
    }
    g_object_set(playbin, "uri", uri.c_str(), nullptr);
    g_signal_connect(playbin, "element-setup", G_CALLBACK(onElementSetup), nullptr);
    // Only what playback uses: no software volume (nothing sets one, and the volume element the
    // play sink adds for it outlives the pipeline), subtitles, deinterlacing or colour balance.
    gst_util_set_object_arg(G_OBJECT(playbin), "flags", video ? "video+audio" : "audio");

    if (opened.silent) {
        gst_pipeline_use_clock(GST_PIPELINE(playbin), internal::engineGstClock());
        g_object_set(playbin, "audio-sink", makeSilentSink(), nullptr);
    }
    if (GstElement* sink = video ? makeElement("appsink") : nullptr) {
        GstCaps* caps = gst_caps_from_string("video/x-raw,format=RGBA");
        g_object_set(sink, "caps", caps, "sync", TRUE, nullptr);
        gst_caps_unref(caps);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = onNewSample;
        callbacks.new_preroll = onNewPreroll;
        callbacks.eos = onSinkEnd;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &core->frames, nullptr);
        core->frames.sink = sink;
        gst_segment_init(&core->frames.segment, GST_FORMAT_TIME);
        GstPad* pad = gst_element_get_static_pad(sink, "sink");
        gst_pad_add_probe(pad,
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                       GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          onSinkInput, &core->frames, nullptr);
        gst_object_unref(pad);
        g_object_set(playbin, "video-sink", sink, nullptr);
    }

    GstBus* bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(bus, onBusMessage, new BusToken{core, playbin}, deleteBusToken);
    gst_object_unref(bus);

    core->requestState(GST_STATE_PAUSED);
    if (video) {
        liveVideos().push_back(core);
    }
}

template <typename Visit>
void forEachAwaitedVideo(Visit visit) {
    auto& videos = liveVideos();
    std::erase_if(videos, [](const std::weak_ptr<Core>& video) { return video.expired(); });
    for (const auto& video : videos) {
        if (auto core = video.lock(); core && core->awaited()) {
            visit(*core);
        }
    }
}

class GstPlaybackModule final : public PlaybackModule {
public:
    std::unique_ptr<PipelineImpl> createPipeline(MediaPipeline& owner) override {
        return std::make_unique<PlaybinPipeline>(owner);
    }

    bool videosCaughtUp() override {
        bool all = true;
        forEachAwaitedVideo([&all](Core& core) { all = all && core.caughtUp(); });
        return all;
    }

    void excuseLaggingVideos() override {
        forEachAwaitedVideo([](Core& core) {
            if (!core.caughtUp()) {
                core.excusedAtSerial = core.serial();
                engine::logf("%s: %s does not keep up with the engine clock", core.kindName.c_str(),
                             core.shownSource.c_str());
            }
        });
    }

    uint64_t videoProgress() override {
        SinkProgress& progress = sinkProgress();
        std::lock_guard lock(progress.mutex);
        return progress.count;
    }

    void waitForVideoProgress(uint64_t since, std::chrono::microseconds limit) override {
        SinkProgress& progress = sinkProgress();
        std::unique_lock lock(progress.mutex);
        progress.moved.wait_for(lock, limit, [&] { return progress.count != since; });
    }

    size_t livePipelines() override { return livePipelineCount; }
};

}  // namespace

PlaybackModule& gstPlaybackModule() {
    static GstPlaybackModule module;
    return module;
}

}  // namespace engine::internal
