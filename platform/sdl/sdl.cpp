/*
 * Keeps a count of successful acquires, so SDL is shut down when the last user releases; a failed
 * acquire adds nothing to the count, and a release at zero does nothing.
 */
#include "platform/sdl/sdl.h"

#include <SDL.h>

namespace sdlhost
{

namespace
{
u32 g_sdlUsers = 0;
} // namespace

bool acquire(u32 subsystems, std::string& error)
{
    if (g_sdlUsers == 0 && SDL_Init(0) != 0)
    {
        error = SDL_GetError();
        return false;
    }
    if (SDL_InitSubSystem(subsystems) != 0)
    {
        error = SDL_GetError();
        if (g_sdlUsers == 0)
            SDL_Quit();
        return false;
    }
    ++g_sdlUsers;
    return true;
}

void release(u32 subsystems)
{
    if (g_sdlUsers == 0)
        return;
    SDL_QuitSubSystem(subsystems);
    if (--g_sdlUsers == 0)
        SDL_Quit();
}

} // namespace sdlhost
