#pragma once

#include <cstdint>
#include <vector>

#include "engine/image/Image.h"
#include "engine/scene/Geometry.h"
#include "engine/scene/Ref.h"

struct SDL_Texture;

namespace engine {

class Renderer;

// A picture ready to draw: the decoded pixels, uploaded lazily to each renderer that draws
// it (and again after `update`). Main thread; reference counted (the texture cache, sprites
// and frames hold it).
class Texture : public Ref {
public:
    // Null for an empty image.
    static RefPtr<Texture> create(Image image);

    int getPixelsWide() const { return image_.width; }
    int getPixelsHigh() const { return image_.height; }
    // Pixels; a sprite of this texture is as many design units big.
    Size getContentSize() const {
        return {static_cast<float>(image_.width), static_cast<float>(image_.height)};
    }
    const Image& getImage() const { return image_; }
    // Replaces the pixels (a video frame, a redrawn render texture); any size.
    void update(Image image);
    // Linear filtering when scaled (default); off = nearest pixel.
    void setAntiAliasEnabled(bool enabled);
    bool isAntiAliasEnabled() const { return antiAlias_; }

private:
    friend class Renderer;
    struct Upload {
        Renderer* renderer;
        SDL_Texture* texture;
        uint64_t version;
    };

    explicit Texture(Image image);
    ~Texture() override;

    Image image_;
    uint64_t serial_;  // unique for the process: a new texture never looks like a freed one
    uint64_t version_ = 1;
    bool antiAlias_ = true;
    std::vector<Upload> uploads_;
};

}  // namespace engine
