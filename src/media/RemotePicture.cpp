/*
 * Returns a placeholder sprite at once and fills it from the first source that has the picture:
 * texture cache, disk file, network. The first two fill it before getSpriteFromURL returns; a
 * network reply reaches onReply later, which decodes the bytes, stores a disk copy, hands the raw
 * bytes to onData and registers the texture under the URL for later calls. All three paths end in
 * place, which attaches the picture and calls onLoaded. When no picture can be made, the
 * placeholder stays empty and onLoaded is not called.
 */
#include "media/RemotePicture.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/network/HttpClient.h"
#include "engine/render/TextureCache.h"
#include "engine/storage/FileSystem.h"
#include "media/MurmurHash2.h"

using engine::RefPtr;
using engine::Sprite;

namespace {

void place(Sprite& placeholder, const RefPtr<engine::Texture>& texture, const engine::Vec2& anchor,
           const RemotePicture::Loaded& onLoaded) {
    auto picture = Sprite::createWithTexture(texture);
    if (!picture) {
        return;
    }
    const engine::Size box = placeholder.getContentSize();
    const engine::Size pictureSize = picture->getContentSize();
    picture->setAnchorPoint(anchor);
    picture->setName("downloaded_sprite");
    // The same anchor is used in the picture and in the box, so the two points coincide: (0.5,
    // 0.5) in a 200 x 100 box puts the picture's centre at (100, 50).
    picture->setPosition(anchor.x * box.width, anchor.y * box.height);
    // The smaller ratio fits both sides and keeps the proportions: a 400 x 400 picture in a 200 x
    // 100 box gets about 0.25. The added 0.01 avoids a division by zero for a picture of size 0.
    const double scale = std::min(static_cast<double>(box.width) / (pictureSize.width + 0.01),
                                  static_cast<double>(box.height) / (pictureSize.height + 0.01));
    picture->setScale(static_cast<float>(scale));
    placeholder.addChild(picture);
    if (onLoaded) {
        onLoaded(picture.get());
    }
}

// "png", "jpg" or "tmpfrmt" (a name no picture writer knows) by what the URL contains.
std::string extensionFor(const std::string& url) {
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Matched anywhere in the URL, so "a.PNG?w=5" gives "png". ".png" wins when both occur, and
    // ".jpeg" does not contain ".jpg", so it gives "tmpfrmt".
    if (lower.find(".png") != std::string::npos) {
        return "png";
    }
    return lower.find(".jpg") != std::string::npos ? "jpg" : "tmpfrmt";
}

// Keeps an opaque copy on disk (alpha dropped), written beside the cache file and renamed
// over it. A URL of no known picture kind is not stored.
void storeOnDisk(const std::string& url, const engine::Image& image) {
    auto& files = engine::FileSystem::getInstance();
    const std::string folder = files.getWritablePath() + "pics_cache";
    if (!files.isDirectoryExist(folder) && !files.createDirectory(folder)) {
        engine::log("cannot create dir");
        return;
    }
    const std::string extension = extensionFor(url);
    if (extension == "tmpfrmt") {
        return;
    }
    const std::string target = RemotePicture::cacheFilePath(url);
    // The codec writes to a name with the extension and the rename then drops it, so cacheFilePath
    // finds the file without knowing its format. When the save fails, there is no rename and an
    // existing cache file stays in place.
    const std::string withExtension = target + "." + extension;
    const auto format = extension == "png" ? engine::ImageFormat::Png : engine::ImageFormat::Jpeg;
    if (engine::ImageCodec::save(image, withExtension, format, false)) {
        files.renameFile(withExtension, target);
    }
}

void onReply(const RefPtr<Sprite>& placeholder, const std::string& url, const engine::Vec2& anchor,
             const RemotePicture::Loaded& onLoaded, const RemotePicture::Data& onData,
             const engine::HttpResponse& response) {
    if (!response.succeed) {
        engine::logf("texture %s not downloaded!", engine::redactUrl(url).c_str());
        return;
    }
    const std::string_view body(response.data.data(), response.data.size());
    if (body.find("<html>") != std::string_view::npos) {
        return;
    }
    engine::Image image;
    if (!engine::ImageCodec::decodeBytes(reinterpret_cast<const uint8_t*>(response.data.data()),
                                         response.data.size(), image)) {
        engine::logf("texture %s is corrupted", engine::redactUrl(url).c_str());
        return;
    }
    // Has to come before addImage, which is given the image by std::move.
    storeOnDisk(url, image);
    if (onData) {
        onData(response.data.data(), response.data.size());
    }
    auto texture = engine::TextureCache::getInstance().addImage(std::move(image), url);
    place(*placeholder, texture, anchor, onLoaded);
}

}  // namespace

std::string RemotePicture::cacheFilePath(const std::string& url) {
    return engine::FileSystem::getInstance().getWritablePath() + "pics_cache/" +
           std::to_string(murmurHash2(url));
}

RefPtr<Sprite> RemotePicture::getSpriteFromURL(const std::string& url, const engine::Size& size,
                                               Loaded onLoaded, const engine::Vec2& anchor,
                                               Data onData) {
    auto placeholder = Sprite::create();
    placeholder->setContentSize(size);
    placeholder->setAnchorPoint(engine::Vec2(0, 1));

    auto& textures = engine::TextureCache::getInstance();
    if (auto texture = textures.getTextureForKey(url)) {
        // onLoaded runs here before the caller has received the placeholder.
        place(*placeholder, texture, anchor, onLoaded);
        return placeholder;
    }
    auto& files = engine::FileSystem::getInstance();
    const std::string cached = cacheFilePath(url);
    if (files.isFileExist(cached)) {
        engine::Image image;
        if (engine::ImageCodec::decodeFile(cached, image)) {
            place(*placeholder, engine::Texture::create(std::move(image)), anchor, onLoaded);
        } else {
            engine::log("Texture is corrupted");
            // This call leaves the placeholder empty; with the file gone, a later call can go on
            // to the network.
            files.removeFile(cached);
        }
        return placeholder;
    }
    auto request = std::make_shared<engine::HttpRequest>();
    request->url = url;
    // The callback holds the placeholder until the reply has been handled.
    request->callback = [placeholder, url, anchor, onLoaded,
                         onData](const engine::HttpResponse& r) {
        onReply(placeholder, url, anchor, onLoaded, onData, r);
    };
    engine::HttpClient::getInstance().send(request);
    return placeholder;
}
