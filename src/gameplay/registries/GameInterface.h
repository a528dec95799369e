#pragma once

#include "core/Types.h"

namespace QAN
{

// The game's side of the engine: registers its factories, creates and ends
// its managers, and hooks into the frame around the world update.
class GameInterface
{
public:
    GameInterface() = default;
    virtual ~GameInterface() = default;

    virtual void initFactories() {}
    virtual void init() {}
    virtual void end() {}
    virtual void preWorldUpdate(f32) {}
    virtual void postWorldUpdate(f32) {}
    virtual void postUpdate(f32) {}
    // Each frame: the camera of every active view takes the frame's near, far
    // and aspect ratio.
    virtual void updateViewsBehavior(f32 dt);
    virtual void preDraw() {}
    // Asks the game manager, when there is one, to unload the game's resources.
    virtual void unloadGameResources();
};

} // namespace QAN
