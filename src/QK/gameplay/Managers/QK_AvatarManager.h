#pragma once

#include "QK/gameplay/Events/QK_AvatarPlayAnimationEvent.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntryList.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/list.h"
#include "core/container/map.h"
#include "core/container/set.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "engine/events/EventBroadcaster.h"

#include <map>

namespace QAN
{

class Actor;
class QK_AvatarAnchor;
class QK_AvatarContainer;
class World;

// Where the avatars are being shown, which decides which players' buttons
// play emotes.
enum EAvatar_GameMode : u32
{
    Avatar_GameMode_None = 0,
    Avatar_GameMode_Menu = 1,
    Avatar_GameMode_Lobby = 2,
    Avatar_GameMode_GVX = 3,
    Avatar_GameMode_Game = 4,
    Avatar_GameMode_Recap = 5,
    Avatar_GameMode_Max = 6,
};

// Shows each player's avatar wherever the screen wants it. Screens mark the
// places with anchors registered for a player; the manager keeps one
// container per player on his first anchor and a temporary container for
// each further one, in a small empty world of its own. The avatar shown is
// the one on the player's dancer card. While a mode is set, the cross pad
// and A of a remote held sideways play emotes.
class QK_AvatarManager : public EventBroadcaster
{
public:
    static constexpr u32 SLOT_COUNT = 4;
    // Where a container parks an avatar that stands on no anchor.
    static const Vec3d s_avatarHidePos;
    static const String8 s_strAvatarFlag;
    static constexpr f32 s_avatarRelativeZ = 20.5f;

    static void create();
    // Deletes every container, forgets the anchors and deletes the world,
    // then the manager.
    static void destroy();
    static QK_AvatarManager* getptr() { return s_instance; }

    QK_AvatarManager();
    ~QK_AvatarManager() override;

    void onEvent(Event*) override {}
    String8 getBroadcasterName() const { return String8("QK_AvatarManager"); }

    // Forgets every slot and anchor and makes the manager's empty world.
    virtual void init();
    virtual void update(f32 dt);
    void updateAvatars(f32 dt);
    // None stops every avatar's emote.
    void setMode(EAvatar_GameMode mode);
    EAvatar_GameMode getMode() const { return m_avatarMode; }

    void registerAnchor(QK_PlayerId player, const QK_AvatarAnchor* anchor);
    void unregisterAnchor(const QK_AvatarAnchor* anchor);
    // Shows the player's current avatar again (his card's avatar changed).
    void changeAvatar(QK_PlayerId player, int showOnSpawn);
    // Queues the player for an avatar, once.
    void addAvatar(QK_PlayerId player);
    void launchAvatar(QK_PlayerId player, EAvatarAnimation animation);
    void spawnAvatarForNewPlayer(QK_PlayerId player);
    // The card's avatar number in the current edition; avatar 0 without card.
    u64 getAvatarUniqueId(QK_PlayerId player) const;
    // The unlocked avatar `step` places from the player's, wrapping around.
    u64 getAvailableAvatarForPlayer(QK_PlayerId player, int step);
    void buildAvailableAvatarList();

    // ---- state, for the screens and the checks
    QK_AvatarContainer* getMainContainer(QK_PlayerId player) const;
    u32 getTemporaryContainerCount(QK_PlayerId player) const;
    u32 getTemporaryContainerCount() const { return u32(m_temporaryAvatars.size()); }
    u32 getPendingDeleteCount() const { return m_avatarsToDelete.size(); }
    u32 getAnchorCount(QK_PlayerId player) const;
    const set<QK_PlayerId>& getAvatarsToAdd() const { return m_avatarToAdd; }
    World* getWorld() const { return m_world; }
    const QK_AvatarDatabaseEntryList& getAvailableAvatarList() const { return m_availableAvatarList; }

    EAvatar_GameMode m_avatarMode = Avatar_GameMode_None;

private:
    bool isSlot(QK_PlayerId player) const { return player != PLAYER_NONE && u32(player) < m_avatars.size(); }
    QK_AvatarContainer* newTemporaryContainer(QK_PlayerId player, const QK_AvatarAnchor* anchor);
    void deleteContainers();

    static QK_AvatarManager* s_instance;

    ObjectRef m_SceneRef;
    vector<QK_AvatarContainer*> m_avatars;
    // Insertion order within a player matters: std::multimap keeps it.
    std::multimap<QK_PlayerId, QK_AvatarContainer*> m_temporaryAvatars;
    Actor* m_racelineAvatar = nullptr;
    World* m_world = nullptr;
    set<QK_PlayerId> m_avatarToAdd;
    list<QK_AvatarContainer*> m_avatarsToDelete;
    std::multimap<QK_PlayerId, const QK_AvatarAnchor*> m_anchorsList;
    QK_AvatarDatabaseEntryList m_availableAvatarList;
};

} // namespace QAN
