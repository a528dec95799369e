#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"

namespace QAN
{

class SceneConfig;
class World;

// The polymorphic creation parameters of a game screen; the game's screens
// derive their own.
class InitializationParameters : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(InitializationParameters, IRTTIObject)

public:
    ~InitializationParameters() override = default;
};

// The root of every game screen: the game manager asks the current screen
// whether pausing and system messages are allowed and forwards the pause
// menu, checkpoint, map-reload and sign-in notices to it. The base answers
// no to everything and owns the scene config and parameters it was given.
class GameScreen : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GameScreen, IRTTIObject)

public:
    GameScreen() = default;
    ~GameScreen() override;
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    virtual void onHookA() {}
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void update(f32 /*dt*/) {}
    virtual int canDisplayTRCMessages() { return 0; }
    virtual int canPause() { return 0; }
    virtual void displayPauseMenu(int /*show*/) {}
    virtual int hookB() { return 0; }
    virtual void hookC() {}
    virtual void hookD() {}
    virtual void onCheckpointLoaded() {}
    virtual void onMapReloaded() {}
    virtual World* getWorld() { return nullptr; }
    virtual void hookE() {}
    virtual int userSignedInOut(u32 /*userIndex*/, int /*signedIn*/, int /*isOnlineChange*/) { return 0; }
    virtual int isActive() { return 0; }
    virtual int hookF() { return 1; }

    SceneConfig* m_sceneConfig = nullptr;
    InitializationParameters* m_initializationParams = nullptr;
};

} // namespace QAN
