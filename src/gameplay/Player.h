#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorRef.h"
#include "gameplay/PlayerIDInfo.h"

namespace QAN
{

class Actor;
class Event;

enum PlayerType : u32
{
    PlayerType_Playable = 0,
    PlayerType_Ghost = 1,
    PlayerType_GhostWithoutInteraction = 2,
    PlayerType_Replica = 3,
    PlayerType_TouchScreen = 4,
};

// What an actor's components know of the player driving it; the game's
// actors derive their own. The game layer only passes the pointer along.
class PlayerInGameInfo
{
public:
    virtual ~PlayerInGameInfo() = default;
};

// One player slot of the game manager: the controller it plays with, whether
// it is active, and the actors that stand for it in each game screen and game
// mode (at most one of them, or a substitute, is its current actor).
class Player
{
public:
    static constexpr u32 NoController = 0xFFFFFFFFu;
    static constexpr u32 NoMode = 0xFFFFFFFFu;
    static constexpr u32 NoIndex = 0xFFFFFFFFu;

    struct RegisteredActor
    {
        vector<u32> m_gameModes;
        ActorRef m_actor;
        bbool m_alwaysActive = 0;
        bbool m_isPlayable = 0;
        bbool m_isDynamicallyLoaded = 0;
        StringID m_gameScreen;
        u32 m_mainGameMode = NoMode;

        bool servesMode(u32 mode) const;
        // Serves the mode and has no other main mode.
        bool matchesMode(u32 mode) const;
    };

    Player();
    // Asks every registered actor that still exists to be destroyed.
    virtual ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Read as the start-dead flag of a player who connects again.
    virtual int getHasJoinedBefore() const { return m_hasJoinedBefore; }
    virtual void reset() {}
    virtual void onHook() {}
    virtual int isDead() const { return 0; }

    void setID(const char* id) { m_id = StringID(id); }
    // Enables (active) the actors of the screen (any screen when invalid)
    // that serve the current mode, or disables those not always active.
    void setActive(int active, const StringID& gameScreen);
    void registerActor(ObjectRef actor, u32 mode, const StringID& gameScreen, int alwaysActive, int isPlayable,
                       int dynamicallyLoaded, u32 mainGameMode);
    int isRegisteredActor(ObjectRef actor) const;
    ObjectRef getActorForMode(u32 mode, const StringID& gameScreen, int getPlayableActor) const;
    void changeGameMode(u32 mode, const StringID& gameScreen);
    ActorRef getCurrentActor() const;
    // Null when the current actor does not resolve or is still loading.
    Actor* getActor() const;
    void removeCurrentActorSubstitute();
    void setCurrentPlayerIDInfo(const PlayerIDInfo* info);
    void resetCurrentRegisteredActors(const StringID& gameScreen, int forceReset);
    void processActorInGameInfo();
    // Straight to every registered actor but those serving exactly [exceptMode].
    void broadcastEventToModeActors(Event* event, u32 exceptMode);
    void spawnPlayerActors(ObjectRef scene, const StringID& gameScreen, const PlayerIDInfo::GameScreenInfo* info,
                           int activate);
    void spawnGameModePlayerActors(u32 gameMode, ObjectRef scene, const StringID& gameScreen,
                                   const PlayerIDInfo::GameScreenInfo* info, int activate);
    void spawnActor(ObjectRef scene, const StringID& gameScreen, const PlayerIDInfo::ActorInfo& info, int activate);
    void removePlayerActors(const StringID& gameScreen, int keepDynamicallyLoaded);

    bool getIsPersistent() const { return m_controllerId != NoController; }
    bool getIsPlayablePlayer() const { return m_playerType == PlayerType_Playable; }

    u32 m_index = NoIndex;
    u32 m_originalPlayerIDInfoIndex = NoIndex;
    StringID m_id;
    StringID m_currentPlayerIDInfo;
    bbool m_active = 0;
    bbool m_hasJoinedBefore = 0;
    bbool m_isDisconnected = 0;
    bbool m_isReviving = 0;
    bbool m_DRCPlayer = 0;
    u32 m_controllerId = NoController;
    bbool m_isAvailable = 0;
    bbool m_canPause = 1;
    vector<RegisteredActor> m_registeredActors;
    u32 m_currentMode = NoMode;
    u32 m_currentActorIndex = NoIndex;
    ActorRef m_currentActorSubstitute;
    PlayerInGameInfo* m_actorIngameInfo = nullptr;
    PlayerType m_playerType = PlayerType_Playable;
    u32 m_playerIteratorType = 0x1000;
    Vec3d m_startPos = Vec3d(0.f, 0.f, 0.f);
};

enum PlayerIteratorType : u32
{
    PlayerIterator_NoFilter = 0,
    PlayerIterator_Local = 0x1,
    PlayerIterator_Online = 0x2,
    PlayerIterator_Activated = 0x4,
    PlayerIterator_Disabled = 0x8,
    PlayerIterator_Available = 0x10,
    PlayerIterator_Persistent = 0x20,
    PlayerIterator_NotPersistent = 0x40,
    PlayerIterator_Alive = 0x80,
    PlayerIterator_Dead = 0x100,
    PlayerIterator_PlayerType_Playable = 0x1000,
    PlayerIterator_PlayerType_Ghost = 0x2000,
    PlayerIterator_PlayerType_GhostWithoutInteraction = 0x4000,
    PlayerIterator_PlayerType_Replica = 0x8000,
    PlayerIterator_PlayerType_TouchScreen = 0x10000,
    PlayerIterator_PlayerType_All = 0x1F000,
    PlayerIterator_PlayerType_AllDetectable = 0x1B000,
    PlayerIterator_PlayerType_AllDetectableNoTouchScreen = 0xB000,
};

// Walks the game manager's players that pass the filter bits of its type:
// local slots [0, local count), online slots [local count, all), or all. A
// start index inside the range walks from there to the end and wraps round
// to the range's beginning, never leaving the range.
class PlayerIterator
{
public:
    explicit PlayerIterator(u32 type) : m_type(type) {}

    void start(u32 startIdx);
    int end() const { return m_idx == m_end; }
    PlayerIterator& operator++();
    Player* operator*() const;
    u32 getIdx() const;

    u32 m_type = 0;
    u32 m_idx = 0;
    u32 m_end = 0;
    u32 m_idxOffset = 0;

private:
    void browse();
    bool passes(const Player* player) const;
    u32 m_begin = 0;
};

} // namespace QAN
