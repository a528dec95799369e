/*
 * Shows the video interface's picture in an SDL window. openWindow takes the SDL video part, then
 * makes the window and renderer; presentWindow handles events, decodes with shownRgba, uploads to
 * a texture and draws it; closeWindow undoes it all. They share g_window, where a null window
 * means closed and makes presentWindow do nothing.
 */
#include "platform/vi/window.h"

#include "platform/os/power.h"
#include "platform/sdl/SdlHost.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <SDL.h>

#include <vector>

namespace vi
{

namespace
{
struct HostWindow
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    u32 width = 0, lines = 0;
    // Kept apart from the window pointer: the video part must be released even when creating the
    // window failed.
    bool acquired = false;
    std::vector<u8> rgba;
};
HostWindow g_window;
} // namespace

bool openWindow(const char* title, std::string& error)
{
    if (g_window.window != nullptr)
        return true;
    if (!sdlhost::acquire(sdlhost::Part_Video, &error))
        return false;
    g_window.acquired = true;
    // Square pixels at the console's aspect: 640 x 480 or 854 x 480.
    const int width = sysconfig::aspectRatio() == sysconfig::AspectRatio_16x9 ? 854 : 640;
    g_window.window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, 480, SDL_WINDOW_RESIZABLE);
    if (g_window.window != nullptr)
        g_window.renderer = SDL_CreateRenderer(g_window.window, -1, 0);
    // Covers both failures, since the renderer stays null when there is no window.
    if (g_window.renderer == nullptr)
    {
        // Copied before closeWindow, whose SDL calls could replace the message.
        error = SDL_GetError();
        closeWindow();
        return false;
    }
    SDL_RenderSetLogicalSize(g_window.renderer, width, 480);
    g_window.rgba.assign(1024 * 1024 * 4, 0);
    return true;
}

void presentWindow()
{
    if (g_window.window == nullptr)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT)
            os::requestPowerPressFromSignal();
    u32 width = 0, lines = 0;
    // When no picture can be decoded, the previous texture is drawn again.
    if (shownRgba(g_window.rgba.data(), u32(g_window.rgba.size()), width, lines))
    {
        if (g_window.texture == nullptr || width != g_window.width || lines != g_window.lines)
        {
            if (g_window.texture != nullptr)
                SDL_DestroyTexture(g_window.texture);
            // ABGR8888 names a packed 32-bit value, so on a little-endian host its bytes lie in
            // memory as R, G, B, A, the order shownRgba writes. If creation fails, the null
            // texture makes the next present try again.
            g_window.texture = SDL_CreateTexture(g_window.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                                 int(width), int(lines));
            g_window.width = width;
            g_window.lines = lines;
        }
        if (g_window.texture != nullptr)
            SDL_UpdateTexture(g_window.texture, nullptr, g_window.rgba.data(), int(width * 4));
    }
    SDL_SetRenderDrawColor(g_window.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_window.renderer);
    if (g_window.texture != nullptr)
        SDL_RenderCopy(g_window.renderer, g_window.texture, nullptr, nullptr);
    SDL_RenderPresent(g_window.renderer);
}

void closeWindow()
{
    // Goes first, because destroying the renderer would free its textures and leave this pointer
    // dangling. Null checks let a half-opened window pass through here.
    if (g_window.texture != nullptr)
        SDL_DestroyTexture(g_window.texture);
    if (g_window.renderer != nullptr)
        SDL_DestroyRenderer(g_window.renderer);
    if (g_window.window != nullptr)
        SDL_DestroyWindow(g_window.window);
    if (g_window.acquired)
        sdlhost::release(sdlhost::Part_Video);
    g_window = HostWindow{};
}

} // namespace vi
