// The baseline of the start_first_frame benchmark: the least a program must do to show and
// capture one frame with SDL (initialise, draw into a software surface, save it as PNG).
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: start_first_frame_baseline OUT.png\n");
        return 2;
    }
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 244, 246, 248, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, 5, 170, 239, 255);
    const SDL_Rect bar{0, 0, 1080, 140};
    SDL_RenderFillRect(renderer, &bar);
    SDL_RenderPresent(renderer);
    const int saved = IMG_SavePNG(surface, argv[1]);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    SDL_Quit();
    return saved == 0 ? 0 : 1;
}
