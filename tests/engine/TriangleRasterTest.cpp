#include "engine/render/TriangleRaster.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/image/Image.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Renderer.h"
#include "support/EngineHarness.h"

namespace {

using engine::Color4B;
using engine::Vec2;

// An SDL software renderer on a surface of its own: the pixels the engine's raster must give.
class SdlSurface {
public:
    SdlSurface(int w, int h)
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer_(surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr) {}
    ~SdlSurface() {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    SdlSurface(const SdlSurface&) = delete;
    SdlSurface& operator=(const SdlSurface&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    uint32_t* pixels() const { return static_cast<uint32_t*>(surface_->pixels); }
    engine::raster::Surface raster() const {
        return {pixels(), surface_->pitch, surface_->w, surface_->h};
    }
    // One-colour triangles, three corners each, drawn as SDL draws untextured geometry.
    void draw(const std::vector<SDL_Vertex>& corners, const SDL_Rect& clip, SDL_BlendMode blend) {
        std::vector<int> indices(corners.size());
        for (size_t i = 0; i < indices.size(); ++i) {
            indices[i] = static_cast<int>(i);
        }
        SDL_RenderSetClipRect(renderer_, &clip);
        SDL_SetRenderDrawBlendMode(renderer_, blend);
        SDL_RenderGeometry(renderer_, nullptr, corners.data(), static_cast<int>(corners.size()),
                           indices.data(), static_cast<int>(indices.size()));
        SDL_RenderFlush(renderer_);
    }

private:
    SDL_Surface* surface_;
    SDL_Renderer* renderer_;
};

// SDL's surface and the engine's, the same random pixels in both before each scene, then
// compared.
class TwoSurfaces {
public:
    TwoSurfaces(int width, int height)
        : sdl(width, height),
          ours(static_cast<size_t>(width) * height),
          target{ours.data(), width * 4, width, height} {}
    void scatter(std::mt19937& random) {
        for (size_t i = 0; i < ours.size(); ++i) {
            ours[i] = sdl.pixels()[i] = static_cast<uint32_t>(random());
        }
    }
    size_t differing() const {
        size_t count = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            count += ours[i] != sdl.pixels()[i];
        }
        return count;
    }

    SdlSurface sdl;
    std::vector<uint32_t> ours;
    engine::raster::Surface target;
};

// Many random scenes of one to four triangles or rectangle halves, over random (translucent)
// pixels, inside a random clip: corners anywhere, on half pixels, on shared rows; every alpha.
TEST(TriangleRasterTest, TrianglesGiveTheSoftwareRenderersPixelsForEveryCornerClipAndAlpha) {
    TwoSurfaces surfaces(61, 53);
    SdlSurface& sdl = surfaces.sdl;
    ASSERT_TRUE(sdl.ok()) << SDL_GetError();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-15, 75);
    auto byte = [&random] { return static_cast<uint8_t>(random()); };
    for (int scene = 0; scene < 20000; ++scene) {
        SCOPED_TRACE(scene);
        surfaces.scatter(random);
        const int pick = static_cast<int>(random() % 4);
        const uint8_t alpha = pick == 0 ? 255 : pick == 1 ? 0 : byte();
        const bool halfPixels = random() % 2 == 0;
        std::vector<SDL_Vertex> corners;
        for (int shape = 1 + static_cast<int>(random() % 4); shape > 0; --shape) {
            const SDL_Color colour{byte(), byte(), byte(), scene % 2 ? alpha : byte()};
            auto point = [&] {
                const float x = coordinate(random);
                const float y = coordinate(random);
                return halfPixels ? SDL_FPoint{std::round(x * 2) / 2, std::round(y * 2) / 2}
                                  : SDL_FPoint{x, y};
            };
            if (random() % 3 == 0) {
                // A rectangle as two triangles, as a shape's solid rectangle is drawn.
                const SDL_FPoint a = point();
                const SDL_FPoint c = point();
                for (const SDL_FPoint& p :
                     {a, SDL_FPoint{c.x, a.y}, c, a, c, SDL_FPoint{a.x, c.y}}) {
                    corners.push_back({p, colour, {0, 0}});
                }
            } else {
                const SDL_FPoint first = point();
                corners.push_back({first, colour, {0, 0}});
                corners.push_back({point(), colour, {0, 0}});
                SDL_FPoint third = point();
                third.y = random() % 4 == 0 ? first.y : third.y;  // a flat edge
                corners.push_back({third, colour, {0, 0}});
            }
        }
        const SDL_Rect clip{static_cast<int>(random() % 20), static_cast<int>(random() % 20),
                            30 + static_cast<int>(random() % 50),
                            30 + static_cast<int>(random() % 50)};
        const bool blend = scene % 5 != 0;
        sdl.draw(corners, clip, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        for (size_t i = 0; i < corners.size(); i += 3) {
            const Vec2 points[3] = {{corners[i].position.x, corners[i].position.y},
                                    {corners[i + 1].position.x, corners[i + 1].position.y},
                                    {corners[i + 2].position.x, corners[i + 2].position.y}};
            const SDL_Color& c = corners[i].color;
            engine::raster::fillTriangle(surfaces.target, {clip.x, clip.y, clip.w, clip.h}, points,
                                         {c.r, c.g, c.b, c.a}, blend);
        }
        ASSERT_EQ(surfaces.differing(), 0u)
            << "first corner " << corners[0].position.x << "," << corners[0].position.y;
    }
}

// Fans of circles, arcs and corners from a point on their rim, as a shape fills them: drawn as
// one polygon they give the pixels of SDL's triangles one by one, or are refused.
TEST(TriangleRasterTest, FansGiveTheirTrianglesPixelsOrAreLeftToThem) {
    TwoSurfaces surfaces(90, 80);
    SdlSurface& sdl = surfaces.sdl;
    ASSERT_TRUE(sdl.ok()) << SDL_GetError();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    int drawnAsPolygons = 0;
    constexpr int kScenes = 4000;
    for (int scene = 0; scene < kScenes; ++scene) {
        SCOPED_TRACE(scene);
        surfaces.scatter(random);
        // A circle (or a part of one: a sector's arc, a corner) of random size and place.
        const Vec2 centre{-10 + 110 * unit(random), -10 + 100 * unit(random)};
        const float radius = 1 + 60 * unit(random);
        const int segments = 3 + static_cast<int>(random() % 100);
        const float start = 6.2831853f * unit(random);
        const float sweep = scene % 3 == 0 ? 6.2831853f * unit(random) : 6.2831853f;
        std::vector<Vec2> points;
        for (int k = 0; k < segments; ++k) {
            const float a = start + sweep * static_cast<float>(k) / static_cast<float>(segments);
            points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
        }
        if (scene % 2 == 0) {
            std::reverse(points.begin(), points.end());  // turning the other way
        }
        const uint8_t alpha = scene % 4 == 0 ? 255 : static_cast<uint8_t>(random());
        const SDL_Color colour{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                               static_cast<uint8_t>(random()), alpha};
        std::vector<SDL_Vertex> corners;
        for (size_t k = 1; k + 1 < points.size(); ++k) {
            for (const Vec2& p : {points[0], points[k], points[k + 1]}) {
                corners.push_back({{p.x, p.y}, colour, {0, 0}});
            }
        }
        const SDL_Rect clip{static_cast<int>(random() % 20), static_cast<int>(random() % 20),
                            40 + static_cast<int>(random() % 60),
                            40 + static_cast<int>(random() % 60)};
        const bool blend = scene % 7 != 0;
        sdl.draw(corners, clip, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        const engine::raster::PixelRect area{clip.x, clip.y, clip.w, clip.h};
        const Color4B c{colour.r, colour.g, colour.b, colour.a};
        if (engine::raster::fillFan(surfaces.target, area, points.data(), points.size(), c,
                                    blend)) {
            ++drawnAsPolygons;
        } else {
            for (size_t k = 1; k + 1 < points.size(); ++k) {
                const Vec2 triangle[3] = {points[0], points[k], points[k + 1]};
                engine::raster::fillTriangle(surfaces.target, area, triangle, c, blend);
            }
        }
        ASSERT_EQ(surfaces.differing(), 0u) << segments << " segments, radius " << radius;
    }
    // Many keep no flat triangle once cut to whole pixels (small circles of many segments do).
    EXPECT_GT(drawnAsPolygons, kScenes / 5);
}

// The renderer draws a shape's triangles by the engine's raster: the frame equals SDL's
// drawing of the same triangles, translucent parts blended once each.
TEST(TriangleRasterTest, ShapesDrawnByTheRendererEqualSdlsTriangles) {
    testing_support::EngineHarness engine(engine::DeviceProfile{200, 400, 160});
    engine.director().setDesignWidth(100);
    auto renderer = engine::Renderer::create(200, 400, 2);
    ASSERT_NE(renderer, nullptr);
    auto shapes = engine::DrawNode::create();
    shapes->drawSolidRect({3.3f, 5.1f}, {60.7f, 40.2f}, {0.2f, 0.6f, 0.9f, 1});
    shapes->drawDot({50, 120}, 31.5f, {1, 0.5f, 0, 0.6f});
    shapes->drawSegment({10, 150}, {90, 190}, 6, {0, 1, 0, 0.45f});
    shapes->setLineWidth(3);
    shapes->drawCircle({50, 80}, 20, 0.3f, 24, true, {1, 1, 1, 0.8f});
    shapes->drawPolygon({{5, 60}, {40, 65}, {30, 99}, {2, 90}}, {0.5f, 0, 0.5f, 0.7f}, 2,
                        {1, 1, 0, 1});
    shapes->setPosition(1.25f, 0.4f);
    engine.scene().addChild(shapes);
    renderer->renderScene(engine.scene(), {20, 30, 40, 255});
    const engine::Image frame = renderer->readPixels();

    SdlSurface sdl(200, 400);
    ASSERT_TRUE(sdl.ok());
    std::fill_n(sdl.pixels(), 200 * 400, 0xFF141E28u);
    const engine::Transform toWorld = shapes->getNodeToWorldTransform();
    std::vector<SDL_Vertex> corners;
    // The same triangles in the node's order: its recorded vertices, in pixels (y down).
    engine::Renderer& pixels = *renderer;
    for (const engine::Vertex& v : shapes->getVertices()) {
        const Vec2 world = toWorld.apply(v.position);
        corners.push_back(
            {{world.x * pixels.getDesignScale(), 400 - world.y * pixels.getDesignScale()},
             {v.color.r, v.color.g, v.color.b, v.color.a},
             {0, 0}});
    }
    sdl.draw(corners, {0, 0, 200, 400}, SDL_BLENDMODE_BLEND);
    engine::Image expected(200, 400);
    SDL_ConvertPixels(200, 400, SDL_PIXELFORMAT_ARGB8888, sdl.pixels(), 200 * 4,
                      SDL_PIXELFORMAT_RGBA32, expected.rgba.data(), 200 * 4);
    EXPECT_TRUE(frame.rgba == expected.rgba);
}

}  // namespace
