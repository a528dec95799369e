#include "QK/gameplay/Managers/QK_AvatarManager.h"

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

QK_AvatarManager* QK_AvatarManager::s_instance = nullptr;
const Vec3d QK_AvatarManager::s_avatarHidePos(-500.0f, 75.0f, 20.5f);
const String8 QK_AvatarManager::s_strAvatarFlag("Avatar");

namespace
{

constexpr u32 AVATAR_BUTTON_COUNT = 32;
constexpr u32 BUTTON_A = 0;

// The emote of a button of a remote held sideways, Idle for none.
EAvatarAnimation emoteOfButton(u32 button)
{
    switch (button)
    {
    case 8: return AvatarAnimation_Smile;   // cross pad left
    case 9: return AvatarAnimation_Sad;     // cross pad right
    case 10: return AvatarAnimation_Love;   // cross pad up
    case 11: return AvatarAnimation_Taunt;  // cross pad down
    case BUTTON_A: return AvatarAnimation_Standard;
    default: return AvatarAnimation_Idle;
    }
}

} // namespace

void QK_AvatarManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_AvatarManager();
}

void QK_AvatarManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

QK_AvatarManager::QK_AvatarManager() : EventBroadcaster(String8("QK_AvatarManager"))
{
    for (u32 i = 0; i < SLOT_COUNT; ++i)
        m_avatars.push_back(nullptr);
}

QK_AvatarManager::~QK_AvatarManager()
{
    deleteContainers();
    m_anchorsList.clear();
    m_avatarToAdd.clear();
    if (m_world)
        if (WorldManager* worlds = WorldManager::getptr())
            worlds->deleteWorld(m_world);
    m_world = nullptr;
}

void QK_AvatarManager::deleteContainers()
{
    for (QK_AvatarContainer*& container : m_avatars)
    {
        deleteCategory(container);
        container = nullptr;
    }
    for (auto& temporary : m_temporaryAvatars)
        deleteCategory(temporary.second);
    m_temporaryAvatars.clear();
    for (QK_AvatarContainer* pending : m_avatarsToDelete)
        deleteCategory(pending);
    m_avatarsToDelete.clear();
}

void QK_AvatarManager::init()
{
    // The slots are forgotten, not deleted: init runs on a fresh manager.
    for (QK_AvatarContainer*& container : m_avatars)
        container = nullptr;
    m_temporaryAvatars.clear();
    m_avatarToAdd.clear();
    m_avatarsToDelete.clear();
    m_anchorsList.clear();
    WorldManager* worlds = WorldManager::getptr();
    if (!worlds || m_world)
        return;
    LoadWorldInfo info;
    info.m_bNodata = true;
    m_world = worlds->createAndLoadWorld(info);
    if (!m_world)
        return;
    m_world->setActive(1);
    if (const Scene* root = m_world->getRootScene())
        m_SceneRef = root->getRef();
}

void QK_AvatarManager::update(f32 dt)
{
    updateAvatars(dt);
    if (m_avatarMode == Avatar_GameMode_None)
        return;
    QK_GameManager* game = QK_GameManager::get();
    InputAdapter* input = InputAdapter::getptr();
    if (!game || !input || game->getCurrentPauseLevel() != GamePauseLevel_NONE)
        return;
    for (u32 i = 0; i < game->getPlayerCount(); ++i)
    {
        const QK_Player& player = game->getPlayerByIndex(i);
        if (player.m_state == QK_Player::PLAYER_DISCONNECTED)
            continue;
        if (m_avatarMode == Avatar_GameMode_Game && player.m_state != QK_Player::PLAYER_INGAME)
            continue;
        if (m_avatarMode == Avatar_GameMode_Lobby)
            continue;
        const u32 pad = u32(player.getDeviceId(QK_Player::DEVICE_MAIN));
        PressStatus buttons[AVATAR_BUTTON_COUNT] = {};
        input->getGamePadButtons(0, pad, buttons, AVATAR_BUTTON_COUNT);
        if (input->getPadType(pad) != Pad_WiiSideWay)
            continue;
        for (u32 button = 0; button < AVATAR_BUTTON_COUNT; ++button)
        {
            if (buttons[button] != JustPressed)
                continue;
            const EAvatarAnimation emote = emoteOfButton(button);
            if (emote == AvatarAnimation_Idle)
                continue;
            // On the results screen the first player's A confirms the screen.
            if (button == BUTTON_A && m_avatarMode == Avatar_GameMode_Recap && player.m_playerId == PLAYER_0)
                continue;
            launchAvatar(player.m_playerId, emote);
        }
    }
}

void QK_AvatarManager::updateAvatars(f32 dt)
{
    for (auto& temporary : m_temporaryAvatars)
        if (temporary.second)
            temporary.second->Update(dt);
    for (QK_AvatarContainer* container : m_avatars)
        if (container)
            container->Update(dt);
    const QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance;
    if (database && database->isReady())
    {
        for (QK_PlayerId player : m_avatarToAdd)
            spawnAvatarForNewPlayer(player);
        m_avatarToAdd.clear();
    }
    for (auto it = m_avatarsToDelete.begin(); it != m_avatarsToDelete.end();)
    {
        if ((*it)->keepAlive())
        {
            ++it;
            continue;
        }
        deleteCategory(*it);
        it = m_avatarsToDelete.erase(it);
    }
}

void QK_AvatarManager::setMode(EAvatar_GameMode mode)
{
    m_avatarMode = mode;
    if (mode != Avatar_GameMode_None)
        return;
    for (QK_AvatarContainer* container : m_avatars)
        if (container)
            container->stopAnim();
    for (auto& temporary : m_temporaryAvatars)
        if (temporary.second)
            temporary.second->stopAnim();
}

void QK_AvatarManager::changeAvatar(QK_PlayerId player, int showOnSpawn)
{
    if (!isSlot(player))
        return;
    QK_AvatarContainer* main = m_avatars[player];
    if (!main)
    {
        addAvatar(player);
        return;
    }
    const u64 avatar = getAvatarUniqueId(player);
    main->spawnAvatar(avatar, m_SceneRef, showOnSpawn);
    auto range = m_temporaryAvatars.equal_range(player);
    for (auto it = range.first; it != range.second; ++it)
        it->second->spawnAvatar(avatar, m_SceneRef, showOnSpawn);
}

void QK_AvatarManager::addAvatar(QK_PlayerId player)
{
    m_avatarToAdd.insert(player);
}

QK_AvatarContainer* QK_AvatarManager::newTemporaryContainer(QK_PlayerId player, const QK_AvatarAnchor* anchor)
{
    QK_AvatarContainer* container = new (MemoryId::mId_GameplayMisc) QK_AvatarContainer();
    if (!container)
        return nullptr;
    m_temporaryAvatars.emplace(player, container);
    // No player: a second copy of the avatar does not use the remote's speaker.
    container->init(getAvatarUniqueId(player), m_SceneRef, PLAYER_NONE);
    container->registerAnchor(anchor);
    return container;
}

void QK_AvatarManager::spawnAvatarForNewPlayer(QK_PlayerId player)
{
    if (!isSlot(player))
        return;
    QK_AvatarContainer* main = new (MemoryId::mId_GameplayMisc) QK_AvatarContainer();
    if (!main)
        return;
    m_avatars[player] = main;
    main->init(getAvatarUniqueId(player), m_SceneRef, player);
    auto range = m_anchorsList.equal_range(player);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (!main->getAnchor())
            main->registerAnchor(it->second);
        else
            newTemporaryContainer(player, it->second);
    }
}

void QK_AvatarManager::registerAnchor(QK_PlayerId player, const QK_AvatarAnchor* anchor)
{
    if (!isSlot(player))
        return;
    auto range = m_anchorsList.equal_range(player);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == anchor)
            return;
    m_anchorsList.emplace(player, anchor);
    QK_AvatarContainer* main = m_avatars[player];
    if (!main || main->getAnchor() == anchor)
        return;
    if (!main->getAnchor())
        main->registerAnchor(anchor);
    else
        newTemporaryContainer(player, anchor);
}

void QK_AvatarManager::unregisterAnchor(const QK_AvatarAnchor* anchor)
{
    if (!anchor)
        return;
    for (auto it = m_anchorsList.begin(); it != m_anchorsList.end(); ++it)
    {
        if (it->second == anchor)
        {
            m_anchorsList.erase(it);
            break;
        }
    }
    for (QK_AvatarContainer* main : m_avatars)
    {
        if (main && main->getAnchor() == anchor)
        {
            main->unregisterAnchor();
            return;
        }
    }
    for (auto it = m_temporaryAvatars.begin(); it != m_temporaryAvatars.end(); ++it)
    {
        QK_AvatarContainer* temporary = it->second;
        if (temporary && temporary->getAnchor() == anchor)
        {
            temporary->unregisterAnchor();
            temporary->stopAnim();
            // Its sounds may still be playing: deleted once they have finished.
            m_avatarsToDelete.push_back(temporary);
            m_temporaryAvatars.erase(it);
            return;
        }
    }
}

void QK_AvatarManager::launchAvatar(QK_PlayerId player, EAvatarAnimation animation)
{
    if (isSlot(player) && m_avatars[player])
    {
        QK_AvatarContainer* main = m_avatars[player];
        const bool hasTemporary = m_temporaryAvatars.count(player) != 0;
        // Shown nowhere: nothing to play and nothing to tell.
        if (!main->getAnchor() && !hasTemporary)
            return;
        main->launch(animation, 1);
        auto range = m_temporaryAvatars.equal_range(player);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second)
                it->second->launch(animation, 1);
    }
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        QK_AvatarPlayAnimationEvent event(animation, player);
        modules->broadcastEvent(&event);
    }
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processAvatarLaunchAnim();
}

u64 QK_AvatarManager::getAvatarUniqueId(QK_PlayerId player) const
{
    const QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance;
    u32 avatar = 0;
    if (player != PLAYER_NONE)
    {
        if (QK_GameManager* game = QK_GameManager::get())
        {
            const QK_Player* record = game->getPlayerById(player);
            const QK_Dancercard* card = record ? game->getDancercard(record->m_dancercardID) : nullptr;
            // The card's edition is not used: the current one always is.
            if (card)
                avatar = u32(card->getAvatarUniqueID());
        }
    }
    return database ? database->makeCurrentQKAvatarUniqueID(avatar) : QK_AvatarDatabase::makeAvatarUniqueID(avatar, -1);
}

void QK_AvatarManager::buildAvailableAvatarList()
{
    if (const QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance)
        database->fillAvatarEntryList(m_availableAvatarList, AvatarVersion_Any, 0, 1, StatusUnlocked);
    else
        m_availableAvatarList.clear();
}

u64 QK_AvatarManager::getAvailableAvatarForPlayer(QK_PlayerId player, int step)
{
    if (m_availableAvatarList.empty())
        buildAvailableAvatarList();
    const u64 current = getAvatarUniqueId(player);
    const int count = int(m_availableAvatarList.size());
    if (count == 0)
        return current;
    int index = 0;
    for (int i = 0; i < count; ++i)
    {
        const QK_AvatarDatabaseEntry* entry = m_availableAvatarList[u32(i)];
        if (entry && entry->getDescriptor() && entry->getDescriptor()->getAvatarUniqueID() == current)
            index = i;
    }
    // Any step wraps, however many times it goes round the list.
    const int next = ((index + step) % count + count) % count;
    const QK_AvatarDatabaseEntry* entry = m_availableAvatarList[u32(next)];
    return entry && entry->getDescriptor() ? entry->getDescriptor()->getAvatarUniqueID() : current;
}

QK_AvatarContainer* QK_AvatarManager::getMainContainer(QK_PlayerId player) const
{
    return isSlot(player) ? m_avatars[player] : nullptr;
}

u32 QK_AvatarManager::getTemporaryContainerCount(QK_PlayerId player) const
{
    return u32(m_temporaryAvatars.count(player));
}

u32 QK_AvatarManager::getAnchorCount(QK_PlayerId player) const
{
    return u32(m_anchorsList.count(player));
}

} // namespace QAN
