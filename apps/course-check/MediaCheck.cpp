/*
 * Checks that the media a course refers to arrive, are served as a fitting type and can be read by
 * the engine. A run goes through the references and checks each pair of URL and use once, keeping
 * the outcome for later references to the same pair. Pictures are fetched into memory and decoded,
 * while videos and sounds are downloaded to a scratch file and opened by the playback layer. Both
 * ways judge the reply first, so bytes of a failed or mistyped reply never reach a decoder.
 */
#include "MediaCheck.h"

#include <cstdio>
#include <map>
#include <optional>

#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/video/MediaPipeline.h"

namespace {

// How long the playback layer may take to open one medium.
constexpr std::chrono::seconds kOpenLimit(30);

const char* useName(MediumUse use) {
    switch (use) {
        case MediumUse::Picture:
            return "picture";
        case MediumUse::Video:
            return "video";
        case MediumUse::Sound:
            return "sound";
    }
    return "?";
}

// Gives the start that a served content type must have for this use; replyFault compares it with
// the reply.
const char* servedTypeFor(MediumUse use) {
    switch (use) {
        case MediumUse::Picture:
            return "image/";
        case MediumUse::Video:
            return "video/";
        case MediumUse::Sound:
            return "audio/";
    }
    return "";
}

}  // namespace

// File names are appended to `scratchDir` as it stands, so it has to end with a path separator for
// the files to land inside it.
MediaCheck::MediaCheck(const Fetcher& fetcher, std::string scratchDir, WalkProgress& progress)
    : fetcher_(fetcher), scratchDir_(std::move(scratchDir)), progress_(progress) {}

void MediaCheck::run(const std::vector<MediumReference>& media, std::vector<Finding>& findings) {
    // The use is part of the key because the same URL may pass as a video and fail as a sound.
    // Media without a fault are stored too, as an empty optional, so they are not fetched again.
    std::map<std::pair<std::string, MediumUse>, std::optional<Fault>> checked;
    for (const MediumReference& reference : media) {
        const auto key = std::make_pair(reference.url, reference.use);
        auto found = checked.find(key);
        if (found == checked.end()) {
            progress_.show(reference.url);
            found = checked.emplace(key, check(reference.url, reference.use)).first;
        }
        // One finding per reference, not per medium: a missing picture used in three places is
        // fetched once but reported three times, each with its own place.
        if (const auto& fault = found->second) {
            findings.push_back({fault->kind, reference.place, reference.url, fault->detail});
        }
    }
}

std::optional<MediaCheck::Fault> MediaCheck::check(const std::string& url, MediumUse use) {
    if (!Fetcher::isHttpUrl(url)) {
        return Fault{FindingKind::MediumMissing,
                     std::string("the ") + useName(use) + " is not an http(s) URL"};
    }
    return use == MediumUse::Picture ? checkPicture(url) : checkPlayable(url, use);
}

namespace {

// The finding of a reply that did not bring the medium, or of one served as another type.
std::optional<std::pair<FindingKind, std::string>> replyFault(const Fetcher::Reply& reply,
                                                              MediumUse use) {
    // The order decides the kind: an HTML error page answered with 404 counts as missing, not as a
    // wrong type, because the status is looked at before the content type.
    if (!reply.transferred) {
        return std::make_pair(FindingKind::MediumMissing, "did not arrive: " + reply.error);
    }
    if (reply.status != 200) {
        return std::make_pair(FindingKind::MediumMissing,
                              "answered HTTP " + std::to_string(reply.status));
    }
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: "image/png" fits a picture, "text/html" does not.
    if (reply.contentType.rfind(servedTypeFor(use), 0) != 0) {
        return std::make_pair(FindingKind::MediumWrongType, "served as \"" + reply.contentType +
                                                                "\" but used as a " + useName(use));
    }
    return std::nullopt;
}

}  // namespace

std::optional<MediaCheck::Fault> MediaCheck::checkPicture(const std::string& url) {
    const Fetcher::Reply reply = fetcher_.get(url);
    if (const auto fault = replyFault(reply, MediumUse::Picture)) {
        return Fault{fault->first, fault->second};
    }
    engine::Image image;
    const auto* bytes = reinterpret_cast<const uint8_t*>(reply.body.data());
    // A decode that succeeds but leaves an image without content counts as unreadable as well.
    if (!engine::ImageCodec::decodeBytes(bytes, reply.body.size(), image) || image.isEmpty()) {
        return Fault{FindingKind::MediumUndecodable, "the image decoder cannot read the picture"};
    }
    return std::nullopt;
}

std::optional<MediaCheck::Fault> MediaCheck::checkPlayable(const std::string& url, MediumUse use) {
    // The counter gives each download its own file name, so one medium is not written over
    // another.
    const std::string path = scratchDir_ + "medium-" + std::to_string(++fetched_);
    const Fetcher::Reply reply = fetcher_.download(url, path);
    if (const auto fault = replyFault(reply, use)) {
        return Fault{fault->first, fault->second};
    }
    std::optional<Fault> fault;
    {
        // The inner block ends the pipeline's life before the file it has open is removed below.
        const bool video = use == MediumUse::Video;
        engine::MediaPipeline pipeline(video ? engine::MediaPipeline::Kind::Video
                                             : engine::MediaPipeline::Kind::Audio);
        pipeline.open(path);
        // Waiting on failure as well as readiness lets a broken medium end the wait early; one
        // that reports neither within the limit is treated as one that cannot be opened.
        const bool settled = engine::runMainThreadUntil(
            [&] { return pipeline.hasFailed() || pipeline.isPrepared(); }, kOpenLimit);
        if (!settled || pipeline.hasFailed()) {
            fault = Fault{FindingKind::MediumUndecodable,
                          std::string("the playback layer cannot open the ") + useName(use)};
        } else if (pipeline.durationMs() <= 0) {
            fault = Fault{
                FindingKind::MediumUndecodable,
                std::string("the playback layer reports no duration for the ") + useName(use)};
        } else if (video && pipeline.frameSerial() == 0) {
            // Asked only of videos: one can be prepared and have a duration, yet have delivered no
            // frame.
            fault = Fault{FindingKind::MediumUndecodable,
                          "the playback layer decodes no picture of the video"};
        }
    }
    std::remove(path.c_str());
    return fault;
}
