/*
 * Keeps a player's registered actors in step with its game mode, game screen and active flag, and
 * walks the game manager's players through a filter. Spawning makes an actor in the world manager
 * and registers it under each of its modes; resetCurrentRegisteredActors then enables or disables
 * a screen's actors and picks the current one. The current actor is an index into the list, so
 * removing entries drops the index before a new pick. PlayerIterator takes its range from the game
 * manager in start, which has to run before the walk.
 */
#include "gameplay/Player.h"

#include "engine/actors/Actor.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "gameplay/Events/PlayerEvents.h"
#include "gameplay/Managers/GameManager.h"

namespace QAN
{

namespace PlayerImpl
{
// The camera controllers the generic game layer drives.
constexpr u32 CameraMask = 3;

bool containsMode(const vector<u32>& modes, u32 mode)
{
    for (u32 m : modes)
        if (m == mode)
            return true;
    return false;
}
} // namespace PlayerImpl

bool Player::RegisteredActor::servesMode(u32 mode) const
{
    return PlayerImpl::containsMode(m_gameModes, mode);
}

// An actor with modes {1, 2} and main mode 2 serves mode 1 but does not match it; with main mode
// NoMode it matches both.
bool Player::RegisteredActor::matchesMode(u32 mode) const
{
    return servesMode(mode) && (m_mainGameMode == NoMode || m_mainGameMode == mode);
}

Player::Player()
{
    // Inside a constructor the call binds to Player's own empty reset, not to an override in a
    // derived class.
    reset();
}

Player::~Player()
{
    for (RegisteredActor& entry : m_registeredActors)
        if (Actor* actor = entry.m_actor.getActor())
            actor->requestDestruction();
}

void Player::setActive(int active, const StringID& gameScreen)
{
    m_active = active ? 1 : 0;
    for (RegisteredActor& entry : m_registeredActors)
    {
        if (gameScreen.isValid() && entry.m_gameScreen != gameScreen)
            continue;
        Actor* actor = entry.m_actor.getActor();
        if (!actor)
            continue;
        if (m_active)
        {
            // Only servesMode is asked here, so the main mode plays no part. Actors that do not
            // serve the mode are left as they are, not disabled.
            if (entry.servesMode(m_currentMode))
                actor->enable();
        }
        else if (!entry.m_alwaysActive)
        {
            actor->disable();
        }
    }
}

// Keeps one entry per actor. A repeated call for a known actor only adds the mode; screen, flags
// and main mode stay as the first call set them.
void Player::registerActor(ObjectRef actor, u32 mode, const StringID& gameScreen, int alwaysActive, int isPlayable,
                           int dynamicallyLoaded, u32 mainGameMode)
{
    for (RegisteredActor& entry : m_registeredActors)
    {
        if (entry.m_actor == actor)
        {
            entry.m_gameModes.push_back(mode);
            return;
        }
    }
    RegisteredActor entry;
    entry.m_gameModes.push_back(mode);
    entry.m_actor = ActorRef(actor);
    entry.m_alwaysActive = alwaysActive ? 1 : 0;
    entry.m_isPlayable = isPlayable ? 1 : 0;
    entry.m_isDynamicallyLoaded = dynamicallyLoaded ? 1 : 0;
    entry.m_gameScreen = gameScreen;
    entry.m_mainGameMode = mainGameMode;
    m_registeredActors.push_back(entry);
}

int Player::isRegisteredActor(ObjectRef actor) const
{
    for (const RegisteredActor& entry : m_registeredActors)
        if (entry.m_actor == actor)
            return 1;
    // A substitute is not in the list but counts as registered. The validity test keeps an unset
    // substitute out of the comparison.
    return m_currentActorSubstitute.isValid() && m_currentActorSubstitute == actor ? 1 : 0;
}

// The first fitting entry in list order wins. Zero for getPlayableActor asks for a non-playable
// actor, not for either kind; no fit gives an empty reference.
ObjectRef Player::getActorForMode(u32 mode, const StringID& gameScreen, int getPlayableActor) const
{
    for (const RegisteredActor& entry : m_registeredActors)
    {
        if (entry.m_gameScreen == gameScreen && (entry.m_isPlayable != 0) == (getPlayableActor != 0) &&
            entry.matchesMode(mode))
            return entry.m_actor;
    }
    return ObjectRef();
}

void Player::changeGameMode(u32 mode, const StringID& gameScreen)
{
    if (mode == m_currentMode)
        return;
    // The mode is stored first because the reset reads m_currentMode, and the game manager is told
    // last so that it finds the new current actor in place.
    m_currentMode = mode;
    resetCurrentRegisteredActors(gameScreen, 0);
    if (GameManager::s_instance)
        GameManager::s_instance->playerGameModeHasChanged(this);
}

ActorRef Player::getCurrentActor() const
{
    // NoIndex is the largest u32, so this one comparison covers both "none chosen" and an index
    // past the end. It also means a substitute counts only while a registered actor is chosen.
    if (m_currentActorIndex >= m_registeredActors.size())
        return ActorRef();
    if (m_currentActorSubstitute.isValid())
        return m_currentActorSubstitute;
    return m_registeredActors[m_currentActorIndex].m_actor;
}

Actor* Player::getActor() const
{
    Actor* actor = getCurrentActor().getActor();
    if (!actor || actor->isAsyncLoading())
        return nullptr;
    return actor;
}

// The in-game info came from the actor that was current, so it goes too and stays null until
// processActorInGameInfo runs again.
void Player::removeCurrentActorSubstitute()
{
    m_currentActorSubstitute.invalidate();
    m_actorIngameInfo = nullptr;
}

// Only the id is kept, not the pointer, so the player does not depend on how long the info lives.
void Player::setCurrentPlayerIDInfo(const PlayerIDInfo* info)
{
    if (!info)
    {
        m_currentPlayerIDInfo = StringID();
        return;
    }
    m_currentPlayerIDInfo = StringID(info->m_id);
}

// Chooses the current actor for the screen and current mode, and enables or disables that screen's
// actors on the way. With no entries, no mode or an invalid screen there is no current actor.
// Actors of other screens are not touched.
void Player::resetCurrentRegisteredActors(const StringID& gameScreen, int forceReset)
{
    // Read before the index and the substitute change, since getCurrentActor depends on both; the
    // end of the method compares it with the new choice.
    Actor* previous = getCurrentActor().getActor();
    if (forceReset)
        m_currentActorIndex = NoIndex;
    removeCurrentActorSubstitute();
    if (m_registeredActors.size() != 0 && m_currentMode != NoMode && gameScreen.isValid())
    {
        // Only a current actor of this same screen is given up. With entry 0 on screen A current,
        // a reset for B keeps 0, while a reset for A clears it and lets the loop choose again.
        if (m_currentActorIndex < m_registeredActors.size() &&
            m_registeredActors[m_currentActorIndex].m_gameScreen == gameScreen)
            m_currentActorIndex = NoIndex;
        for (u32 i = 0; i < m_registeredActors.size(); ++i)
        {
            const RegisteredActor& entry = m_registeredActors[i];
            if (entry.m_gameScreen != gameScreen)
                continue;
            Actor* actor = entry.m_actor.getActor();
            if (entry.matchesMode(m_currentMode))
            {
                // The first playable match becomes current, even when the player is inactive;
                // enabling applies to every match but waits for m_active.
                if (entry.m_isPlayable && m_currentActorIndex == NoIndex)
                    m_currentActorIndex = i;
                if (actor && m_active)
                    actor->enable();
            }
            else if (actor && !entry.m_alwaysActive)
            {
                actor->disable();
            }
        }
    }
    else
    {
        m_currentActorIndex = NoIndex;
    }
    processActorInGameInfo();
    Actor* current = getCurrentActor().getActor();
    // The old actor leaves the cameras only if the choice changed. It may have been the substitute
    // removed above.
    if (previous && previous != current)
        CameraControllerManager::unregisterSubject(PlayerImpl::CameraMask, previous->getRef());
}

void Player::processActorInGameInfo()
{
    m_actorIngameInfo = nullptr;
    Actor* actor = getCurrentActor().getActor();
    if (!actor)
        return;
    // No controller component carries the info in this engine yet: ask the
    // actor, whose components answer the query.
    EventQueryPlayerInGameInfo query;
    actor->onEvent(&query);
    m_actorIngameInfo = query.m_inGameInfo;
}

void Player::broadcastEventToModeActors(Event* event, u32 exceptMode)
{
    for (const RegisteredActor& entry : m_registeredActors)
    {
        // With exceptMode 2, an actor with modes {2} is skipped, but one with {1, 2} still gets
        // the event.
        if (entry.m_gameModes.size() == 1 && entry.m_gameModes[0] == exceptMode)
            continue;
        if (Actor* actor = entry.m_actor.getActor())
            actor->onEvent(event);
    }
}

void Player::spawnActor(ObjectRef scene, const StringID& gameScreen, const PlayerIDInfo::ActorInfo& info,
                        int activate)
{
    WorldManager* worlds = WorldManager::getptr();
    if (!worlds)
        return;
    SpawnActorInfo spawn;
    spawn.m_pos = m_startPos;
    spawn.m_sceneRef = scene;
    spawn.m_luaPath = info.m_file;
    spawn.m_init = true;
    Actor* actor = worlds->spawnActor(spawn);
    if (!actor)
        return;
    // An always-active actor counts as matching whatever its modes, but it still starts disabled
    // when activate is 0.
    bool matches = info.m_isAlwaysActive != 0;
    for (u32 mode : info.m_gameModes)
    {
        registerActor(actor->getRef(), mode, gameScreen, info.m_isAlwaysActive, info.m_isPlayable,
                      info.m_isDynamicallyLoaded, info.m_mainGameMode);
        matches = matches || mode == m_currentMode;
    }
    if (activate && matches)
        actor->enable();
    else
        actor->disable();
}

void Player::spawnPlayerActors(ObjectRef scene, const StringID& gameScreen, const PlayerIDInfo::GameScreenInfo* info,
                               int activate)
{
    // Clears the screen's earlier actors so that spawning again does not double them; dynamically
    // loaded ones stay. With a null info this removal is all that is spawned over.
    removePlayerActors(gameScreen, 1);
    if (info)
        for (const PlayerIDInfo::ActorInfo& actorInfo : info->m_actors)
            if (!actorInfo.m_isDynamicallyLoaded)
                spawnActor(scene, gameScreen, actorInfo, activate);
    // The reset inside removePlayerActors ran before the new actors existed, so a second one is
    // needed to choose among them.
    if (activate)
        resetCurrentRegisteredActors(gameScreen, 0);
}

// Spawns just the dynamically loaded actors whose main mode is gameMode, which spawnPlayerActors
// leaves out. No current actor is chosen here; that waits for the next reset, for instance through
// changeGameMode.
void Player::spawnGameModePlayerActors(u32 gameMode, ObjectRef scene, const StringID& gameScreen,
                                       const PlayerIDInfo::GameScreenInfo* info, int activate)
{
    if (!info)
        return;
    for (const PlayerIDInfo::ActorInfo& actorInfo : info->m_actors)
        if (actorInfo.m_isDynamicallyLoaded && actorInfo.m_mainGameMode == gameMode)
            spawnActor(scene, gameScreen, actorInfo, activate);
}

void Player::removePlayerActors(const StringID& gameScreen, int keepDynamicallyLoaded)
{
    bool removedAny = false;
    u32 i = 0;
    while (i < m_registeredActors.size())
    {
        const RegisteredActor& entry = m_registeredActors[i];
        // Screens are compared only when both are valid: an invalid gameScreen removes from all
        // screens, and an entry without a screen goes with any.
        if ((keepDynamicallyLoaded && entry.m_isDynamicallyLoaded) ||
            (entry.m_gameScreen.isValid() && gameScreen.isValid() && entry.m_gameScreen != gameScreen))
        {
            ++i;
            continue;
        }
        if (Actor* actor = entry.m_actor.getActor())
        {
            // The cameras are released here because the index is cleared below, so the reset at
            // the end no longer finds this actor as the previous one.
            CameraControllerManager::unregisterSubject(PlayerImpl::CameraMask, actor->getRef());
            actor->requestDestruction();
        }
        // Unordered removal: the last entry moves into the gap and is looked
        // at next.
        m_registeredActors.removeAtUnordered(i);
        // Removal moves entries, so an old index could name the wrong actor: with three entries,
        // removing 0 puts entry 2 at 0 and leaves index 2 out of range.
        m_currentActorIndex = NoIndex;
        removedAny = true;
    }
    resetCurrentRegisteredActors(gameScreen, removedAny ? 1 : 0);
}

// ---------------------------------------------------------------- iterator

void PlayerIterator::start(u32 startIdx)
{
    const GameManager* game = GameManager::s_instance;
    const u32 local = game ? game->getMaxLocalPlayers() : 0;
    const u32 all = game ? game->getMaxPlayers() : 0;
    // With 4 local slots of 12, Local gives [0, 4), Online [4, 12) and neither bit [0, 12). Both
    // bits together give an empty range.
    m_begin = (m_type & PlayerIterator_Online) ? local : 0;
    m_end = (m_type & PlayerIterator_Local) ? local : all;
    if (m_begin > m_end)
        m_begin = m_end;
    m_idx = m_begin;
    m_idxOffset = startIdx > m_begin ? startIdx - m_begin : 0;
    browse();
}

// m_idx counts steps from m_begin to m_end, and the offset only shifts which slot a step names, so
// end() needs no wrap logic. For range [4, 12) and start 10 the offset is 6: m_idx 4 gives slot
// 10, 5 gives 11, and 6 gives 4 + (2 + 6) % 8 = 4.
u32 PlayerIterator::getIdx() const
{
    const u32 span = m_end - m_begin;
    if (span == 0)
        return m_idx;
    // Wraps inside the range: an online walk never visits local slots.
    return m_begin + (m_idx - m_begin + m_idxOffset) % span;
}

Player* PlayerIterator::operator*() const
{
    const GameManager* game = GameManager::s_instance;
    return game && m_idx < m_end ? game->getPlayer(getIdx()) : nullptr;
}

PlayerIterator& PlayerIterator::operator++()
{
    if (m_idx < m_end)
        ++m_idx;
    browse();
    return *this;
}

// Every group of filter bits must agree. Within an opposing pair the first one tested wins, so
// Alive together with Dead means Alive.
bool PlayerIterator::passes(const Player* player) const
{
    if (!player)
        return false;
    // No type bit set accepts all types. The mask 0xB000 takes 0x1000, 0x2000 and 0x8000 but turns
    // down 0x4000.
    if ((m_type & PlayerIterator_PlayerType_All) && !(m_type & player->m_playerIteratorType))
        return false;
    if (m_type & PlayerIterator_Alive)
    {
        if (player->isDead())
            return false;
    }
    else if ((m_type & PlayerIterator_Dead) && !player->isDead())
    {
        return false;
    }
    if ((m_type & PlayerIterator_Available) && !player->m_isAvailable)
        return false;
    if (m_type & PlayerIterator_Persistent)
    {
        if (!player->getIsPersistent())
            return false;
    }
    else if ((m_type & PlayerIterator_NotPersistent) && player->getIsPersistent())
    {
        return false;
    }
    if (m_type & PlayerIterator_Activated)
    {
        if (!player->m_active)
            return false;
    }
    else if ((m_type & PlayerIterator_Disabled) && player->m_active)
    {
        return false;
    }
    return true;
}

void PlayerIterator::browse()
{
    if (m_idx > m_end)
        m_idx = m_end;
    // Goes through operator* so that the test sees the wrapped slot; empty slots give null, which
    // passes refuses.
    while (m_idx < m_end && !passes(**this))
        ++m_idx;
}

} // namespace QAN
