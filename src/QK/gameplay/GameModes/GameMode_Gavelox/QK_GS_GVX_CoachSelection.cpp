/*
 * Lets the local players choose a coach for the coming song, seats them in lobby slots under that
 * coach, and makes the first player's choice his community. gss_beforeEnter clears the previous
 * choices and binds the page's widgets; processEvent then follows coach choices and lobby arrivals
 * while the screen is active; gss_afterLeave hands the final choice to the module. m_slotPlayers
 * and m_lobbyPlayers share one index, the first holding who sits in a slot and the second its
 * widget. Coach events are registered on entry and dropped on leaving or cancelling.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_CoachSelection.h"

#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Coach.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyPlayer.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"

#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_CoachSelection, mId_GameplayMisc)

namespace
{
using GVX = QK_GameModule_Gameplay_GVX;

// Gives null both for a reference that resolves to no actor and for an actor lacking the
// component, so callers need a single test.
template <class T> T* componentOf(const ActorRef& ref)
{
    const Actor* actor = ref.getActor();
    return actor ? actor->GetComponent<T>() : nullptr;
}

// A missing song, a missing descriptor and a count of zero or less all give 0.
u32 coachCountOf(const QK_SongDatabaseEntry* entry)
{
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    return desc && desc->m_nbCoach > 0 ? u32(desc->m_nbCoach) : 0;
}
} // namespace

// With three coaches, coach 1 owns slots 1 and 2: if slot 1 is used the player gets slot 2, and if
// both are used the result is -1 even when slot 0 or 3 is free.
s32 QK_GS_GVX_CoachSelection::seatFor(u32 coachCount, s32 coach, u32 deviceIndex, const bool used[SLOT_COUNT])
{
    // Slots under each coach, tried in order, by coach count (-1 ends a list).
    static const s32 slots[4][4][2] = {
        {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
        {{0, 1}, {2, 3}, {-1, -1}, {-1, -1}},
        {{0, -1}, {1, 2}, {3, -1}, {-1, -1}},
        {{0, -1}, {1, -1}, {2, -1}, {3, -1}},
    };
    // With a single coach the choice is ignored and the device index is the slot. An index of
    // SLOT_COUNT, which activateLobbyPlayer passes for a device outside the slots, fails before
    // used is read.
    if (coachCount == 1)
        return deviceIndex < SLOT_COUNT && !used[deviceIndex] ? s32(deviceIndex) : -1;
    // These limits keep both table indexes valid, as the row is coachCount - 1 and the column is
    // the coach.
    if (coachCount < 2 || coachCount > 4 || coach < 0 || coach >= s32(coachCount))
        return -1;
    for (s32 slot : slots[coachCount - 1][coach])
        if (slot >= 0 && !used[slot])
            return slot;
    return -1;
}

// The song is worked out on every call and not stored, because the answer changes once the module
// is no longer after a song. Without a running module the playlist's current song is taken.
QK_SongDatabaseEntry* QK_GS_GVX_CoachSelection::comingSong()
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (!playlist || !songs)
        return nullptr;
    const GVX* module = GVX::getRunning();
    const u64 id = module && module->isAfterSong() ? playlist->getNextSongChoiceId(0) : playlist->getCurrentSongID();
    return songs->getSongEntry(id, SongGameMode_Max, SongVersion_Any);
}

// If the previous choice was coach 2 and the player no longer has a coach, the result is
// COACH_NONE whatever coach the event names. With no previous choice the event's coach is taken
// even when hasCoach is false.
QK_CoachId QK_GS_GVX_CoachSelection::nextChoice(QK_CoachId previous, QK_CoachId coach, bool hasCoach)
{
    if (!hasCoach && previous != COACH_NONE)
        return COACH_NONE;
    return coach;
}

// The label depends on the coach and the layout, not on which player chose: COACH_1 of three has
// its own, and other combinations share CHECKED_P1.
const char* QK_GS_GVX_CoachSelection::checkedLabel(QK_CoachId coach, u32 coachCount)
{
    return coach == COACH_1 && coachCount == 3 ? "CHECKED_P2" : "CHECKED_P1";
}

// Returns running until the pictures are in. m_requestsMade keeps repeated calls from sending the
// requests again.
EGSState_ReturnValue QK_GS_GVX_CoachSelection::gss_prepare()
{
    if (m_pictures.m_requestsMade)
        return m_pictures.allArrived() ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
    const QK_SongDatabaseEntry* entry = comingSong();
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    m_pictures.requestCoaches(desc ? desc->getUniqueSongID() : 0, desc ? coachCountOf(entry) : 0, this);
    return m_pictures.allArrived() ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

void QK_GS_GVX_CoachSelection::assetNotify(const QK_MenuAsset* asset) { m_pictures.notify(asset); }

void QK_GS_GVX_CoachSelection::ReleaseMenuAssets() { m_pictures.release(this); }

EGSState_ReturnValue QK_GS_GVX_CoachSelection::gss_unprepare()
{
    ReleaseMenuAssets();
    return EGSState_ReturnSuccess;
}

// Also drops the coach events, which gss_unprepare leaves to gss_afterLeave.
EGSState_ReturnValue QK_GS_GVX_CoachSelection::gss_cancel()
{
    ReleaseMenuAssets();
    registerCoachEvents(false);
    return EGSState_ReturnSuccess;
}

void QK_GS_GVX_CoachSelection::registerCoachEvents(bool on)
{
    if (GVX* module = GVX::getRunning())
        module->registerCoachEvents(on);
}

// Clears players, slots and widget references before the page is searched, so nothing chosen for
// an earlier song carries over into this choice.
EGSState_ReturnValue QK_GS_GVX_CoachSelection::gss_beforeEnter(f32)
{
    registerCoachEvents(true);
    m_playerSelection = COACH_NONE;
    QK_SongDatabaseEntry* entry = comingSong();
    m_activeCoachesCount = coachCountOf(entry);
    if (QK_GameManager* game = QK_GameManager::getptr())
    {
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            QK_Player& player = game->getPlayerByIndex(i);
            // Disconnected players keep their state, but their coach is cleared like everyone
            // else's.
            if (player.m_state != QK_Player::PLAYER_DISCONNECTED)
                player.setState(QK_Player::PLAYER_CONNECTED);
            player.setCoachId(COACH_NONE);
        }
        game->coachsOrderClear();
    }
    // PLAYER_NONE marks a free slot. A slot whose widget is not found below keeps an empty
    // reference, and activateLobbyPlayer treats it as taken.
    for (u32 i = 0; i < SLOT_COUNT; ++i)
    {
        m_slotPlayers[i] = PLAYER_NONE;
        m_lobbyPlayers[i] = ActorRef();
    }
    for (ActorRef& coach : m_coachesActors)
        coach = ActorRef();
    const Actor* page = getRelatedPage();
    if (page)
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        {
            Actor* child = ActorRef(ref).getActor();
            if (!child)
                continue;
            if (const auto* coach = child->GetComponent<QK_UIWidgetGroupMenu_Coach>())
            {
                // The cast makes a negative id fail the range test too, so the id can index the
                // array directly.
                if (u32(coach->m_coachID) < MAX_COACHES)
                    m_coachesActors[coach->m_coachID] = ActorRef(child->getRef());
            }
            else if (const auto* slot = child->GetComponent<QK_UIWidgetGroupMenu_LobbyPlayer>())
            {
                if (u32(slot->m_lobbyPlayer) < SLOT_COUNT)
                    m_lobbyPlayers[slot->m_lobbyPlayer] = ActorRef(child->getRef());
            }
            else if (auto* menu = child->GetComponent<QK_UIWidgetGroupMenu>(); menu && menu->m_tag == StringID("Player_Selection"))
            {
                // Cleared first so that a song without a descriptor leaves the title blank instead
                // of showing an earlier one.
                menu->clearLabel(String8("text"));
                const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
                if (desc)
                    menu->updateLabel(String8("text"), desc->m_title);
            }
        }
    // Only counts of 2 to 4 have a layout animation; three coaches play "3_CHOICES". The range
    // also keeps the label at ten bytes with its terminator, well inside the buffer.
    if (QK_UIPage* pageComponent = getPageComponent())
        if (m_activeCoachesCount >= 2 && m_activeCoachesCount <= 4)
        {
            char label[16];
            std::snprintf(label, sizeof label, "%u_CHOICES", m_activeCoachesCount);
            pageComponent->playPageAnim(String8(label), QK_UIPage::Transition_Max, false);
        }
    for (u32 i = 0; i < MAX_COACHES; ++i)
        if (auto* coach = componentOf<QK_UIWidgetGroupMenu_Coach>(m_coachesActors[i]))
        {
            if (i < m_activeCoachesCount)
            {
                coach->setAssociatedCoach(entry);
                coach->setEnable(true);
            }
            else
            {
                // Surplus coach widgets are disabled as well as moved off the page.
                coach->setEnable(false);
                coach->setAbsolutePosition(Vec2d(QK_UIWidgetGroup::QK_UI_farAway.getX(),
                                                 QK_UIWidgetGroup::QK_UI_farAway.getY()),
                                           false);
            }
        }
    // The old community is forgotten here and set again in gss_afterLeave only if the first player
    // has chosen, so leaving without a choice does not bring it back.
    if (GVX* module = GVX::getRunning())
        module->resetOnlineCommunity();
    QAN_LOG_INFO("GVX: coach selection of %u coaches", m_activeCoachesCount);
    return EGSState_ReturnSuccess;
}

// Seats the player in the slot seatFor finds and records him there, which marks the slot as taken
// for the next arrival. When no slot is free nothing changes.
void QK_GS_GVX_CoachSelection::activateLobbyPlayer(QK_PlayerId player, QK_CoachId coach)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const u64 device = game ? game->getDeviceId(QK_Player::DEVICE_MAIN, player) : QK_Player::NO_DEVICE;
    bool used[SLOT_COUNT];
    for (u32 i = 0; i < SLOT_COUNT; ++i)
        used[i] = m_slotPlayers[i] != PLAYER_NONE || !componentOf<QK_UIWidgetGroupMenu_LobbyPlayer>(m_lobbyPlayers[i]);
    // The device id is compared at its full 64 bits before the cast, so a large id cannot be cut
    // down to a valid slot number.
    const s32 slot = seatFor(m_activeCoachesCount, s32(coach), device < SLOT_COUNT ? u32(device) : SLOT_COUNT, used);
    if (slot < 0)
        return;
    // No null test is needed: slots without a widget were marked used above, and seatFor returns
    // only unused ones.
    componentOf<QK_UIWidgetGroupMenu_LobbyPlayer>(m_lobbyPlayers[slot])->activateSlot(player);
    m_slotPlayers[slot] = player;
}

// Goes through all slots without stopping at the first match, and frees a slot even if its widget
// has gone.
void QK_GS_GVX_CoachSelection::deactivateLobbyPlayer(QK_PlayerId player)
{
    for (u32 i = 0; i < SLOT_COUNT; ++i)
        if (m_slotPlayers[i] == player)
        {
            if (auto* slot = componentOf<QK_UIWidgetGroupMenu_LobbyPlayer>(m_lobbyPlayers[i]))
                slot->deactivateSlot();
            m_slotPlayers[i] = PLAYER_NONE;
        }
}

void QK_GS_GVX_CoachSelection::processEvent(Event* event)
{
    QK_GS_GVX_SingleGSS::processEvent(event);
    if (!isActive())
        return;
    if (const auto* selected = DynamicCast<QK_UICoachSelected>(event))
    {
        QK_GameManager* game = QK_GameManager::getptr();
        // The game manager must take the choice first, because inGamePlayerHasCoach is asked below
        // whether the player still has a coach after it.
        if (game)
            game->inGameUpdatePlayer(selected->m_player, selected->m_coach);
        // Choices of the other players go no further than the game manager; the labels and the
        // community follow the first player alone.
        if (selected->m_player != PLAYER_0)
            return;
        const bool hasCoach = !game || game->inGamePlayerHasCoach(PLAYER_0);
        const QK_CoachId choice = nextChoice(m_playerSelection, selected->m_coach, hasCoach);
        // m_playerSelection must still hold the old choice here. Going from coach 0 to coach 2
        // plays UNCHECKED on widget 0 and a check label on widget 2, and only then is the new
        // choice stored.
        if (u32(m_playerSelection) < MAX_COACHES)
            if (auto* previous = componentOf<QK_UIWidgetGroupMenu_Coach>(m_coachesActors[m_playerSelection]))
                previous->playUITapeLabel(String8("UNCHECKED"), false);
        if (choice != m_playerSelection && u32(choice) < MAX_COACHES)
            if (auto* chosen = componentOf<QK_UIWidgetGroupMenu_Coach>(m_coachesActors[choice]))
                chosen->playUITapeLabel(String8(checkedLabel(choice, m_activeCoachesCount)), false);
        m_playerSelection = choice;
        QAN_LOG_INFO("GVX: coach %d chosen", s32(choice));
        return;
    }
    if (const auto* lobby = DynamicCast<QK_UIEventLobbyPlayer>(event))
    {
        // A mode other than LobbyPlayer_Add counts as a departure. The dancer card refresh goes
        // out in both cases, even when no slot was found for the player.
        if (lobby->m_mode == QK_UIEventLobbyPlayer::LobbyPlayer_Add)
            activateLobbyPlayer(lobby->m_playerID, lobby->m_coachID);
        else
            deactivateLobbyPlayer(lobby->m_playerID);
        QK_UIEventRefreshDancercard refresh;
        refresh.m_playerId = lobby->m_playerID;
        QK_GameModulesManager::broadcastToModules(refresh);
    }
}

EGSState_ReturnValue QK_GS_GVX_CoachSelection::gss_afterLeave(f32)
{
    registerCoachEvents(false);
    // With no coach chosen the module's community stays as gss_beforeEnter reset it.
    if (u32(m_playerSelection) < MAX_COACHES)
        if (GVX* module = GVX::getRunning())
        {
            const QK_Playlist* playlist = QK_Playlist::getptr();
            module->setOnlineCommunity(s32(m_playerSelection), playlist ? playlist->getCurrentSongName() : String8());
        }
    for (u32 i = 0; i < m_activeCoachesCount && i < MAX_COACHES; ++i)
        if (auto* coach = componentOf<QK_UIWidgetGroupMenu_Coach>(m_coachesActors[i]))
            coach->clearPlayersOver();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
