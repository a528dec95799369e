#pragma once

#include "core/Types.h"

namespace QAN
{

// The generic game manager: players, pause levels and the game's menus. The
// game's own manager derives from it; s_instance is null until it exists.
class GameManager
{
public:
    GameManager();
    virtual ~GameManager();

    virtual void update(f32 dt);
    virtual void render() {}
    virtual void onSaveGameInit() {}
    // Creates and loads one world per menu of the game configuration; the
    // menus come with the game's configuration, so there are none yet.
    virtual void loadMenus() { ++m_menuLoads; }
    virtual void unloadGameResources() {}

    u32 getMenuLoadCount() const { return m_menuLoads; }
    u32 getUpdateCount() const { return m_updates; }

    s32 m_isInPause = 0;

    static GameManager* s_instance;

private:
    u32 m_menuLoads = 0;
    u32 m_updates = 0;
};

} // namespace QAN
