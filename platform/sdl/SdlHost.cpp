#include "platform/sdl/SdlHost.h"

#include <SDL.h>

#include <mutex>

namespace sdlhost
{

namespace
{
std::mutex s_lock;
u32 s_users = 0;

Uint32 sdlFlags(u32 parts)
{
    Uint32 flags = 0;
    if (parts & Part_Audio)
        flags |= SDL_INIT_AUDIO;
    if (parts & Part_Video)
        flags |= SDL_INIT_VIDEO;
    if (parts & Part_Events)
        flags |= SDL_INIT_EVENTS;
    return flags;
}
} // namespace

bool acquire(u32 parts, std::string* error)
{
    std::lock_guard<std::mutex> guard(s_lock);
    // The host program owns main(); SDL must not expect its own.
    SDL_SetMainReady();
    // SDL counts each part's starts itself.
    if (SDL_InitSubSystem(sdlFlags(parts)) != 0)
    {
        if (error)
            *error = SDL_GetError();
        if (s_users == 0)
            SDL_Quit();
        return false;
    }
    ++s_users;
    return true;
}

void release(u32 parts)
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_users == 0)
        return;
    SDL_QuitSubSystem(sdlFlags(parts));
    if (--s_users == 0)
        SDL_Quit();
}

} // namespace sdlhost
