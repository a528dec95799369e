/*
 * Keeps a lobby coach in step with the players who have chosen it. Going active registers it for
 * two events, empties the player list and opens its share of the join slots. A validation just
 * broadcasts a request; the slot is filled or freed later, when a selection event for this coach
 * arrives, and the result is then broadcast to the page. The picture runs separately: it is
 * requested per song and shown through assetNotify. A coach that is locked when it goes active
 * does not listen, and while locked it refuses state changes.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Coach.h"

#include "QK/gameplay/Events/QK_UIEventCoachSelection.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetPatch.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Coach)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Coach_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Coach, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Coach_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_Coach_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Coach();
}

namespace QK_UIWidgetGroupMenu_CoachImpl
{

// The dancer-card name of a player, empty without player or card.
String8 cardName(QK_PlayerId id)
{
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game && id != PLAYER_NONE ? game->getPlayerById(id) : nullptr;
    const QK_Dancercard* card = player ? game->getDancercard(player->m_dancercardID) : nullptr;
    return card ? card->m_name : String8("");
}

} // namespace QK_UIWidgetGroupMenu_CoachImpl

QK_UIWidgetGroupMenu_Coach::~QK_UIWidgetGroupMenu_Coach() = default;

// Both values pass through s32 locals: a writer is done once they are stored, while a reader
// checks the coach before casting it to the enum. A read of 6, for example, is rejected and
// COACH_0 takes its place.
void QK_UIWidgetGroupMenu_Coach::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
    s32 coach = s32(m_coachID);
    s32 locked = m_locked;
    QAN_SERIALIZE_MEMBER(coach);
    QAN_SERIALIZE_MEMBER(locked);
    if (!serializer->isReading())
        return;
    if (coach < s32(COACH_0) || coach > 5)
    {
        serializer->rejectValue("lobby coach outside 0..5");
        coach = COACH_0;
    }
    m_coachID = QK_CoachId(coach);
    m_locked = locked;
}

void QK_UIWidgetGroupMenu_Coach::listen(bool on)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    for (u32 crc : {QK_UIEventRefreshDancercard::GetClassCRCStatic(), QK_UIEventCoachSelection::GetClassCRCStatic()})
    {
        if (on)
            modules->registerEvent(crc, this);
        else
            modules->unregisterEvent(crc, this);
    }
}

// The division drops the remainder: one coach, or a count of 0, gets 4 slots, two get 2 each, four
// get 1 each, and from five on 4 / 5 gives 0. With three coaches 4 / 3 gives 1 and the spare slot
// goes to COACH_1, so 1 + 2 + 1 = 4.
u32 QK_UIWidgetGroupMenu_Coach::joinSlotsFor(int coaches, QK_CoachId coach)
{
    const int shared = 4 / (coaches > 1 ? coaches : 1);
    return u32(shared + (coaches == 3 && coach == COACH_1 ? 1 : 0));
}

void QK_UIWidgetGroupMenu_Coach::onBecomeActive()
{
    QK_UIWidgetGroupMenu::onBecomeActive();
    if (m_locked)
        return;
    listen(true);
    for (QK_PlayerId& player : m_players)
        player = PLAYER_NONE;
    // No game manager counts as 0 coaches, which opens the full 4 slots.
    const QK_GameManager* game = QK_GameManager::getptr();
    activateSlots(joinSlotsFor(game ? game->getNbCoachs() : 0, m_coachID));
}

void QK_UIWidgetGroupMenu_Coach::onBecomeInactive()
{
    // Done without looking at the lock: setLocked may have been called after activation, and
    // skipping this would then leave the widget registered.
    listen(false);
    QK_UIWidgetGroupMenu::onBecomeInactive();
}

void QK_UIWidgetGroupMenu_Coach::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    vector<Actor*> found;
    getElementsByFlag(String8("UI_LOBBY_COACH"), found);
    m_targetCoach = found.empty() ? nullptr : found[0];
    const Singletons* singletons = Singletons::get();
    if (!singletons || !singletons->m_Config || singletons->m_Config->m_loadGame)
        setDefaultAsset();
    for (u32 slot = 0; slot < SLOTS; ++slot)
        setPlayerName(slot, PLAYER_NONE);
}

void QK_UIWidgetGroupMenu_Coach::changeState(EWidgetStateID id)
{
    if (!m_locked)
        QK_UIWidgetGroupMenu::changeState(id);
}

// Validation does not fill a slot itself. addPlayer runs once a QK_UIEventCoachSelection with the
// Add mode reaches onEvent, so a player can ask for a coach without being placed on it.
void QK_UIWidgetGroupMenu_Coach::triggerValidate(unsigned int player)
{
    QK_UIWidgetGroupMenu::triggerValidate(player);
    QK_UICoachSelected event;
    event.m_player = QK_PlayerId(player);
    event.m_coach = m_coachID;
    QK_GameModulesManager::broadcastToModules(event);
}

void QK_UIWidgetGroupMenu_Coach::onEvent(Event* event)
{
    QK_UIWidgetGroupMenu::onEvent(event);
    if (const auto* selection = DynamicCast<QK_UIEventCoachSelection>(event))
    {
        // Selections for other coaches are ignored, and a mode other than Add is taken as a
        // removal.
        if (selection->m_coachID != m_coachID)
            return;
        if (selection->m_mode == QK_UIEventCoachSelection::CoachSelection_Add)
            addPlayer(selection->m_playerID);
        else
            removePlayer(selection->m_playerID);
        return;
    }
    // A changed dancer card rewrites the name in the slot its player holds. The PLAYER_NONE test
    // matters because free slots hold that value and would otherwise match.
    if (const auto* refresh = DynamicCast<QK_UIEventRefreshDancercard>(event))
        for (u32 slot = 0; slot < SLOTS; ++slot)
            if (m_players[slot] == refresh->m_playerId && refresh->m_playerId != PLAYER_NONE)
            {
                setPlayerName(slot, refresh->m_playerId);
                break;
            }
}

// ---------------------------------------------------------------- join slots

int QK_UIWidgetGroupMenu_Coach::getFirstFreePos() const
{
    for (u32 slot = 0; slot < SLOTS; ++slot)
        if (m_players[slot] == PLAYER_NONE)
            return int(slot);
    return -1;
}

// The player goes to the lowest free slot. Labels count from 1, so slot 0 and a main device id of
// 0 play SLOT_1_IS_P1.
void QK_UIWidgetGroupMenu_Coach::addPlayer(QK_PlayerId player)
{
    const int slot = getFirstFreePos();
    if (slot >= 0)
    {
        const QK_GameManager* game = QK_GameManager::getptr();
        const u64 remote = game ? game->getDeviceId(QK_Player::DEVICE_MAIN, player) : QK_Player::NO_DEVICE;
        String8 label;
        label.setTextFormat("SLOT_%d_IS_P%d", slot + 1, int(remote + 1));
        playUITapeLabel(label, false);
        setPlayerName(u32(slot), player);
        m_players[slot] = player;
    }
    // A coach without a free join slot still tells the page.
    QK_UIEventLobbyPlayer joined;
    joined.m_mode = QK_UIEventLobbyPlayer::LobbyPlayer_Add;
    joined.m_playerID = player;
    joined.m_coachID = m_coachID;
    QK_GameModulesManager::broadcastToModules(joined);
}

// Frees the first slot the player holds and stops there; a player who is not listed causes no
// label and no event. PLAYER_NONE is refused, as it would match a free slot and announce a
// departure that did not happen.
void QK_UIWidgetGroupMenu_Coach::removePlayer(QK_PlayerId player)
{
    for (u32 slot = 0; slot < SLOTS; ++slot)
    {
        if (m_players[slot] != player || player == PLAYER_NONE)
            continue;
        setPlayerName(slot, PLAYER_NONE);
        String8 label;
        label.setTextFormat("SLOT_%u_JOIN", slot + 1);
        playUITapeLabel(label, false);
        m_players[slot] = PLAYER_NONE;
        QK_UIEventLobbyPlayer left;
        left.m_mode = QK_UIEventLobbyPlayer::LobbyPlayer_Remove;
        left.m_playerID = player;
        left.m_coachID = m_coachID;
        QK_GameModulesManager::broadcastToModules(left);
        return;
    }
}

// Touches the display alone: m_players keeps its entries until removePlayer, clearAsset or the
// next unlocked activation resets them.
void QK_UIWidgetGroupMenu_Coach::clearPlayers()
{
    for (u32 slot = 0; slot < SLOTS; ++slot)
    {
        setPlayerName(slot, PLAYER_NONE);
        String8 label;
        label.setTextFormat("SLOT_%u_OFF", slot + 1);
        playUITapeLabel(label, false);
    }
}

void QK_UIWidgetGroupMenu_Coach::clearAsset()
{
    QK_MenuAssetPatch::release(m_assetCoach, this);
    for (QK_PlayerId& player : m_players)
        player = PLAYER_NONE;
}

// Slots below the count show as joinable and the rest as off: a count of 2 plays SLOT_1_JOIN,
// SLOT_2_JOIN, SLOT_3_OFF and SLOT_4_OFF.
void QK_UIWidgetGroupMenu_Coach::activateSlots(u32 count)
{
    for (u32 slot = 0; slot < SLOTS; ++slot)
    {
        String8 label;
        label.setTextFormat(slot < count ? "SLOT_%u_JOIN" : "SLOT_%u_OFF", slot + 1);
        playUITapeLabel(label, false);
    }
}

void QK_UIWidgetGroupMenu_Coach::setPlayerName(u32 slot, QK_PlayerId player)
{
    static const char* const s_texts[SLOTS] = {"UI_LOBBY_SLOT_TEXT_1", "UI_LOBBY_SLOT_TEXT_2", "UI_LOBBY_SLOT_TEXT_3",
                                               "UI_LOBBY_SLOT_TEXT_4"};
    // A slot outside 0..3 falls back to the first text, which keeps the table read in bounds.
    updateLabel(String8(s_texts[slot < SLOTS ? slot : 0]), QK_UIWidgetGroupMenu_CoachImpl::cardName(player));
}

// ---------------------------------------------------------------- picture

void QK_UIWidgetGroupMenu_Coach::setDefaultAsset()
{
    QK_MenuAssetPatch::showDefault(m_targetCoach, MenuAssetType_Coaches, "default");
}

void QK_UIWidgetGroupMenu_Coach::setAssociatedCoach(const QK_SongDatabaseEntry* entry)
{
    // The old picture is released before the new request overwrites the pointer, and the default
    // stands in until assetNotify brings the song's own. With no entry, descriptor or asset
    // manager the default stays.
    QK_MenuAssetPatch::release(m_assetCoach, this);
    setDefaultAsset();
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    if (!desc || !assets)
        return;
    // Tags count from 1, so COACH_0 asks for coach1.
    String8 tag;
    tag.setTextFormat("coach%d", int(m_coachID) + 1);
    m_assetCoach = assets->requestMenuAsset(desc->getUniqueSongID(), MenuAssetType_Coaches, this, StringID(tag));
}

void QK_UIWidgetGroupMenu_Coach::assetNotify(const QK_MenuAsset* asset)
{
    QK_MenuAssetPatch::showByStatus(asset, m_targetCoach, MenuAssetType_Coaches);
}

} // namespace QAN
