/*
 * Runs the lobby before a song: it seats players in slots according to their coach, lets the D-pad
 * change dancer cards and avatars, and launches the song. Entering finds the slot, coach and start
 * widgets, which the other methods then use through stored pointers. Events seat or remove
 * players, enable the start button and start the launch through prepareLaunch. From there Update
 * drives the sequence: startSong handles the players one by one, a battle plays its toss tape, a
 * delay passes, a transition runs, and a launch event goes to the modules. m_startMap,
 * m_transitionStarted and the shared m_timer hold the progress.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Lobby.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Coach.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyPlayer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/memory/Memory.h"
#include "core/Log.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/tapes/TapePlayer.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Lobby)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Lobby_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_Lobby, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Lobby_Template, mId_Serialization)

ActorComponent* QK_UIPage_Lobby_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Lobby();
}

namespace QK_UIPage_LobbyImpl
{

// Calls visit for each child that resolves to an actor, so visitors never get null. A null page
// visits nothing.
template <class Visit>
void forEachLobbyChild(const Actor* page, Visit visit)
{
    if (page)
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
            if (Actor* child = DynamicCast<Actor>(ref.getObject()))
                visit(child);
}

Actor* lobbyChildNamed(const Actor* parent, const char* name)
{
    Actor* found = nullptr;
    forEachLobbyChild(parent, [&](Actor* child) {
        // The visitor cannot stop the walk, so the test on found is what makes the first match
        // win.
        if (!found && child->getUserFriendly() == String8(name))
            found = child;
    });
    return found;
}

void setLobbyText(const Actor* page, const char* name, const String8& text)
{
    // A missing child or text box is skipped silently, which lets callers set texts that a page
    // layout does not have.
    if (Actor* actor = lobbyChildNamed(page, name))
        if (UITextBox* box = actor->GetComponent<UITextBox>())
            box->setText(text);
}

bool lobbyBattle()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game && game->getCurrentGameplayModule() == EGameModule_GP_Battle;
}

} // namespace QK_UIPage_LobbyImpl

using namespace QK_UIPage_LobbyImpl;

QK_UIPage_Lobby::~QK_UIPage_Lobby() = default;

void QK_UIPage_Lobby::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

f64 QK_UIPage_Lobby::systemTime()
{
    // Without a system adapter the time is 0, the same value onEnterBegin puts in the D-pad time
    // stamps.
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : 0.0;
}

// ---------------------------------------------------------------- tables

int QK_UIPage_Lobby::lobbySlotFor(int coaches, QK_CoachId coach, u64 remote, bool second)
{
    // Gives the slot for a player's first choice, or with second set the fallback when that one is
    // taken; -1 means there is none. activateLobbyPlayer asks for both in turn.
    switch (coaches)
    {
    // With one coach the slot follows the device number and the coach is ignored. The range is
    // tested on the full 64-bit value, so a large id cannot be cut down to a valid slot.
    case 1:
        return !second && remote < SLOTS ? int(remote) : -1;
    // Two slots per coach: COACH_0 has 0 then 1, COACH_1 has 2 then 3.
    case 2:
        if (coach == COACH_0)
            return second ? 1 : 0;
        if (coach == COACH_1)
            return second ? 3 : 2;
        return -1;
    // Only the middle coach has a fallback: COACH_0 has slot 0, COACH_1 has 1 then 2, COACH_2 has
    // 3.
    case 3:
        if (coach == COACH_0)
            return second ? -1 : 0;
        if (coach == COACH_1)
            return second ? 2 : 1;
        if (coach == COACH_2)
            return second ? -1 : 3;
        return -1;
    // One slot per coach, with the same number. The lower bound keeps values below COACH_0 from
    // becoming a slot.
    case 4:
        return !second && coach >= COACH_0 && int(coach) < int(SLOTS) ? int(coach) : -1;
    default:
        return -1;
    }
}

const char* QK_UIPage_Lobby::enterAnimFor(int coaches, bool battle)
{
    static const char* const anims[] = {"ENTER_X1", "ENTER_X2", "ENTER_X3", "ENTER_X4"};
    // Battle is tested first, so it wins over the number of coaches. Otherwise 3 coaches give
    // anims[2], "ENTER_X3", and a count outside 1 to 4, such as the 0 used without a game manager,
    // gives "ENTER_X1".
    if (battle)
        return "ENTER_VS";
    return coaches >= 1 && coaches <= 4 ? anims[coaches - 1] : anims[0];
}

// ---------------------------------------------------------------- entering

void QK_UIPage_Lobby::onEnterBegin()
{
    m_waitBackButton = true;
    QK_UIPage::onEnterBegin();
    if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
        avatars->buildAvailableAvatarList();
    QK_GameManager* game = QK_GameManager::getptr();
    // Read before the steps below, because the enter tape, the coach buttons and later the seating
    // all depend on it.
    m_nbCoachs = game ? game->getNbCoachs() : 0;
    m_timer = 0.0f;
    m_startMap = 0;
    m_transitionStarted = 0;
    m_autoTossLaunched = 0;
    m_cursorOnScreen = 0;
    for (u32 i = 0; i < SLOTS; ++i)
    {
        // startSong marks the players it has handled here, so the marks must be clear before a new
        // launch.
        m_animationsCompleted[i] = 0;
        m_antiSpamDPAD[i] = 0.0;
    }
    // The three widget searches come first; the calls after them work on the pointers they store.
    initPlayers();
    initCoachs();
    initStartButton();
    selectEnterAnim();
    setCoaches();
    setBattleSongTitle();
    // The button stays disabled until the s_MapIsReady event enables it.
    deactivateStartButton(1);
    activateCoachesButton(1);
    // Automatic disconnection is held off while the lobby is up; onExitEnd allows it again.
    if (game)
        game->allowAutoDeconnection(0);
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        // The switch is set before the cursors are refreshed for each player; onExitEnd turns it
        // back in the same order.
        modules->setCustomizeCursor(1);
        for (u32 p = 0; p < SLOTS; ++p)
            modules->customizeCursor(QK_PlayerId(p));
    }
}

void QK_UIPage_Lobby::onEnterEnd()
{
    QK_UIPage::onEnterEnd();
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDatabaseEntry* entry = game ? game->getCurrentSongEntry() : nullptr;
    // If the song or its description is missing, the title and artist keep the text they had.
    if (const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr)
        setTitle(desc->m_title, desc->m_artist);
}

void QK_UIPage_Lobby::onExitEnd()
{
    QK_UIPage::onExitEnd();
    // The reset waits until the base has ended the exit, because it empties titles, slots and
    // coach widgets.
    resetParameters();
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        modules->setCustomizeCursor(0);
        for (u32 p = 0; p < SLOTS; ++p)
            modules->customizeCursor(QK_PlayerId(p));
    }
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->allowAutoDeconnection(1);
}

void QK_UIPage_Lobby::initPlayers()
{
    if (QK_GameManager* game = QK_GameManager::getptr())
    {
        // Players still in game from before go back to merely connected, so startSong does not
        // wait for them unless they join again. Disconnected ones get the default card. No player
        // keeps a coach, and the coach order is cleared to match.
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            QK_Player& player = game->getPlayerByIndex(i);
            if (player.m_state != QK_Player::PLAYER_DISCONNECTED)
                player.setState(QK_Player::PLAYER_CONNECTED);
            else
                game->linkPlayerToDefaultDancercard(player.m_playerId);
            player.setCoachId(COACH_NONE);
        }
        game->coachsOrderClear();
    }
    for (u32 s = 0; s < SLOTS; ++s)
    {
        m_lobbyPlayersHUD[s].m_widgetPlayer = nullptr;
        m_lobbyPlayersHUD[s].m_playerID = PLAYER_NONE;
    }
    forEachLobbyChild(GetActor(), [this](Actor* child) {
        auto* slot = child->GetComponent<QK_UIWidgetGroupMenu_LobbyPlayer>();
        // SLOTS stands for "no slot widget" and fails the range test below. The cast to unsigned
        // makes a negative number fail it too: -1 becomes 4294967295.
        const u32 s = slot ? u32(slot->m_lobbyPlayer) : SLOTS;
        // The first widget found for a slot is kept; later ones with the same number are ignored.
        if (s < SLOTS && !m_lobbyPlayersHUD[s].m_widgetPlayer)
            m_lobbyPlayersHUD[s].m_widgetPlayer = slot;
    });
    // Lets Update start looking for disconnected players that still hold a card of their own;
    // resetParameters clears it.
    m_playerInit = 1;
}

void QK_UIPage_Lobby::initCoachs()
{
    for (QK_UIWidgetGroupMenu_Coach*& coach : m_coachs)
        coach = nullptr;
    forEachLobbyChild(GetActor(), [this](Actor* child) {
        auto* coach = child->GetComponent<QK_UIWidgetGroupMenu_Coach>();
        // The same scheme as for the slots: COACHS marks a child without a coach widget, and the
        // first widget per coach is kept.
        const u32 c = coach ? u32(coach->m_coachID) : COACHS;
        if (c < COACHS && !m_coachs[c])
            m_coachs[c] = coach;
    });
}

void QK_UIPage_Lobby::initStartButton()
{
    m_startButton = nullptr;
    forEachLobbyChild(GetActor(), [this](Actor* child) {
        // Here the last matching child wins, unlike the slots and coaches.
        if (auto* button = child->GetComponent<QK_UIWidgetGroupMenu_ChangePage>())
            m_startButton = button;
    });
}

void QK_UIPage_Lobby::setCoaches()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDatabaseEntry* entry = game ? game->getCurrentSongEntry() : nullptr;
    const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
    const int n = desc ? desc->m_nbCoach : 0;
    for (u32 c = 0; c < COACHS; ++c)
        if (m_coachs[c])
            m_coachs[c]->setAssociatedCoach(int(c) < n ? entry : nullptr);
}

void QK_UIPage_Lobby::setTitle(const String8& title, const String8& artist)
{
    setLobbyText(GetActor(), "ui_lobby_titlename", title);
    setLobbyText(GetActor(), "ui_lobby_artistname", artist);
}

void QK_UIPage_Lobby::setBattleSongTitle()
{
    const bool battle = lobbyBattle();
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* desc = game ? game->getCurrentSongDescTemplate() : nullptr;
    const QK_SongDatabase* database = QK_SongDatabase::getptr();
    static const char* const coaches[] = {"ui_wdg_lobby_coach_0", "ui_wdg_lobby_coach_1"};
    static const char* const titles[] = {"ui_lobby_Battle_Song_1_Title", "ui_lobby_Battle_Song_2_Title"};
    // Each side of a battle shows the title of one related album, matched by index. Outside a
    // battle, or when the album is not found, the title stays empty and is still written, which
    // clears an earlier one.
    for (u32 c = 0; c < 2; ++c)
    {
        Actor* coach = lobbyChildNamed(GetActor(), coaches[c]);
        String8 title;
        if (battle && desc && database && c < desc->m_relatedAlbums.size())
            if (const QK_SongDatabaseEntry* album =
                    database->getSongEntry(desc->m_relatedAlbums[c], SongGameMode_Max, SongVersion_Any))
                if (const QK_SongDescTemplate* albumDesc = album->getDescriptor())
                    title = albumDesc->m_title;
        if (coach)
            setLobbyText(coach, titles[c], title);
    }
}

void QK_UIPage_Lobby::selectEnterAnim()
{
    playPageAnim(String8(enterAnimFor(m_nbCoachs, lobbyBattle())), Transition_Enter, false);
}

// ---------------------------------------------------------------- start button

void QK_UIPage_Lobby::activateStartButton()
{
    if (!m_startButton)
        return;
    // While inputs are blocked this leaves the old text in place, but the button is enabled all
    // the same.
    updateStartButtonText();
    m_startButton->playUITapeLabel(String8("ENABLE"), false);
    m_startButton->changeState(ST_Enabled);
}

void QK_UIPage_Lobby::deactivateStartButton(int playTape)
{
    if (!m_startButton)
        return;
    m_startButton->changeState(ST_Disabled);
    // Passing 0 changes the state without playing the tape.
    if (playTape)
        m_startButton->playUITapeLabel(String8("DISABLE"), false);
}

void QK_UIPage_Lobby::updateStartButtonText()
{
    // Once prepareLaunch has blocked the inputs, the text stays as it was for the rest of the
    // launch.
    if (!m_startButton || m_blockInputs)
        return;
    String8 text;
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(PLAYER_0) : nullptr;
    const QK_Dancercard* card = player ? game->getDancercard(player->m_dancercardID) : nullptr;
    // The text is the name on PLAYER_0's card, a comma and a prompt that depends on whether that
    // player's cursor is on screen. Without a card the label is emptied.
    if (card)
    {
        const LocalisationManager* texts = LocalisationManager::getptr();
        const LocalisationId id(cursorOnScreen(PLAYER_0) ? s_startPointerOn : s_startPointerOff);
        text = card->m_name;
        text += ", ";
        if (texts)
            text += texts->getText(id, nullptr);
    }
    if (UITextBox* box = m_startButton->GetUITextBox(String8("UI_TXT_BOTTOM_RIGHT_BIG_LABEL")))
        box->setText(text);
}

void QK_UIPage_Lobby::activateCoachesButton(int active)
{
    // With a single coach there is nothing to choose, so the coaches stay disabled even when asked
    // to be active.
    const bool on = active && m_nbCoachs > 1;
    for (QK_UIWidgetGroupMenu_Coach* coach : m_coachs)
        if (coach)
            coach->changeState(on ? ST_Enabled : ST_Disabled);
}

// ---------------------------------------------------------------- seating

bool QK_UIPage_Lobby::slotFree(int slot) const
{
    // Accepts the -1 of lobbySlotFor and answers false. A true result also promises a widget,
    // which seat relies on.
    return slot >= 0 && slot < int(SLOTS) && m_lobbyPlayersHUD[slot].m_widgetPlayer &&
           m_lobbyPlayersHUD[slot].m_playerID == PLAYER_NONE;
}

void QK_UIPage_Lobby::seat(int slot, QK_PlayerId player)
{
    // Call this only for a slot that slotFree has accepted: neither the index nor the widget is
    // checked here.
    m_lobbyPlayersHUD[slot].m_widgetPlayer->activateSlot(player);
    m_lobbyPlayersHUD[slot].m_playerID = player;
    QAN_LOG_INFO("lobby: player %d seated in slot %d", s32(player), slot);
}

void QK_UIPage_Lobby::activateLobbyPlayer(QK_PlayerId player, QK_CoachId coach)
{
    QAN_LOG_INFO("lobby: player %d joins coach %d of %d", s32(player), s32(coach), m_nbCoachs);
    // With one coach the slot comes from the device, so a player without a coach can be seated; in
    // the other cases the coach is needed to find one.
    if (coach == COACH_NONE && m_nbCoachs != 1)
        return;
    const QK_GameManager* game = QK_GameManager::getptr();
    const u64 remote = game ? game->getDeviceId(QK_Player::DEVICE_MAIN, player) : QK_Player::NO_DEVICE;
    // First choice, then fallback. With two coaches, a player choosing COACH_1 while slot 2 is
    // taken gets slot 3; if that is taken as well, the player gets no seat.
    for (bool second : {false, true})
    {
        const int slot = lobbySlotFor(m_nbCoachs, coach, remote, second);
        if (slotFree(slot))
        {
            seat(slot, player);
            return;
        }
    }
}

void QK_UIPage_Lobby::deactivateLobbyPlayer(QK_PlayerId player, QK_CoachId /*coach*/)
{
    // The search goes by player and not by coach, so it also works after the player has changed
    // coach. The loop goes on after a match and frees each slot that holds the player.
    for (lobbyStruct& slot : m_lobbyPlayersHUD)
        if (slot.m_widgetPlayer && slot.m_playerID == player)
        {
            slot.m_widgetPlayer->deactivateSlot();
            slot.m_playerID = PLAYER_NONE;
        }
}

// ---------------------------------------------------------------- launch

void QK_UIPage_Lobby::prepareLaunch()
{
    // Only prepares: the coaches and inputs are locked first, then m_startMap hands the rest to
    // Update, which plays the sequence over the following frames.
    activateCoachesButton(0);
    m_blockInputs = 1;
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->stopMusic();
    m_startMap = 1;
    QAN_LOG_INFO("lobby: the launch starts");
}

void QK_UIPage_Lobby::playAutoTossAnim()
{
    // COACH_0 gives the left tape and any other value the right one. m_coach1stRound comes from
    // the toss event, which therefore has to arrive before this call.
    if (lobbyBattle())
        playPageAnim(String8(m_coach1stRound == COACH_0 ? "1STROUND_LEFT" : "1STROUND_RIGHT"), Transition_Max, false);
}

bool QK_UIPage_Lobby::isPlayingAutoTossAnim() const
{
    if (!lobbyBattle())
        return false;
    // Both labels are asked, so the answer does not depend on which side was chosen. A label
    // without a tape counts as not playing.
    for (const char* label : {"1STROUND_LEFT", "1STROUND_RIGHT"})
        if (const TapePlayer* player = getTapePlayer(String8(label)); player && player->isPlaying())
            return true;
    return false;
}

// Returns true once each in-game player has been handled, and false while one is still waiting.
bool QK_UIPage_Lobby::startSong(f32 dt)
{
    QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return true;
    for (u32 i = 0; i < SLOTS; ++i)
    {
        QK_Player* player = game->getPlayerById(QK_PlayerId(i));
        // Players that are not in game are passed over, so empty places add no delay.
        if (!player || player->m_state != QK_Player::PLAYER_INGAME || m_animationsCompleted[i])
            continue;
        m_timer += dt;
        // Each player waits for a full s_slotDelay, so with two in-game players the second is
        // handled after two delays. The timer restarts at 0 each time, which also leaves it at 0
        // for the launch delay in Update.
        if (m_timer < s_slotDelay)
            return false;
        m_timer = 0.0f;
        // A player who chose no coach gets one from the game manager; one who already has a seat
        // has that slot activated again.
        if (player->m_coachId == COACH_NONE)
            game->inGameAutoAssignCoach(player);
        else
            for (const lobbyStruct& slot : m_lobbyPlayersHUD)
                if (slot.m_widgetPlayer && slot.m_playerID == player->m_playerId)
                    slot.m_widgetPlayer->activateSlot(player->m_playerId);
        m_animationsCompleted[i] = 1;
        // One player per call: even after the last one the answer is false, and true follows on
        // the next call.
        return false;
    }
    return true;
}

void QK_UIPage_Lobby::resetParameters()
{
    // The coach widgets are cleared before the menu asset cache for coaches is emptied below.
    for (QK_UIWidgetGroupMenu_Coach* coach : m_coachs)
        if (coach)
        {
            coach->setDefaultAsset();
            coach->clearAsset();
        }
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
        assets->clearCache(MenuAssetType_Coaches);
    for (lobbyStruct& slot : m_lobbyPlayersHUD)
    {
        if (slot.m_widgetPlayer)
        {
            slot.m_widgetPlayer->m_curPlayerID = PLAYER_NONE;
            slot.m_widgetPlayer->setName();
        }
        slot.m_playerID = PLAYER_NONE;
    }
    // A launch still in progress is dropped here, so Update cannot carry it on after the exit.
    m_timer = 0.0f;
    m_startMap = 0;
    m_transitionStarted = 0;
    m_playerInit = 0;
    for (int& done : m_animationsCompleted)
        done = 0;
    // From here the start button methods do nothing until the next entering finds the widget
    // again.
    m_startButton = nullptr;
    setTitle(String8(), String8());
}

// ---------------------------------------------------------------- events and input

void QK_UIPage_Lobby::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    if (const auto* coach = DynamicCast<QK_UICoachSelected>(event))
    {
        // Choosing a coach does not seat the player here. The choice goes to the game manager, and
        // seats change on a QK_UIEventLobbyPlayer.
        if (QK_GameManager* game = QK_GameManager::getptr())
            game->inGameUpdatePlayer(coach->m_player, coach->m_coach);
    }
    else if (const auto* base = DynamicCast<QK_UIEventBase>(event))
    {
        if (base->m_Tag == QK_UIEventBase::s_MapIsReady)
            activateStartButton();
        else if (base->m_Tag == QK_UIEventBase::s_ButtonValidated && !cursorOnScreen(PLAYER_0) && m_startButton &&
                 m_startButton->getCurrentState() && m_startButton->getCurrentState()->m_ID == ST_Enabled)
            prepareLaunch();
    }
    else if (const auto* lobby = DynamicCast<QK_UIEventLobbyPlayer>(event))
    {
        // Any mode other than Add removes the player.
        if (lobby->m_mode == QK_UIEventLobbyPlayer::LobbyPlayer_Add)
            activateLobbyPlayer(lobby->m_playerID, lobby->m_coachID);
        else
            deactivateLobbyPlayer(lobby->m_playerID, lobby->m_coachID);
    }
    else if (const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event))
    {
        if (validated->m_connectionToActivate == String8("next"))
            prepareLaunch();
    }
    else if (const auto* toss = DynamicCast<QK_UIEventBattleCoach1stRound>(event))
        m_coach1stRound = toss->m_coachId;
}

bool QK_UIPage_Lobby::dispatchInput(QK_PlayerId player, const StringID& action, PadType padType)
{
    QK_GameManager* game = QK_GameManager::getptr();
    QK_Player* who = game ? game->getPlayerById(player) : nullptr;
    QK_Dancercard* card = who ? game->getDancercard(who->m_dancercardID) : nullptr;
    const u32 index = u32(player);
    const f64 now = systemTime();
    // The time stamp is kept per player, so one player's presses do not hold back another's.
    // Because the index is unsigned, the single test against SLOTS also rejects negative ids.
    if (isDPadAction(action) && !m_blockInputs && index < SLOTS && card &&
        dpadChangeAllowed(now, m_antiSpamDPAD[index]))
    {
        const u32 id = action.getId();
        // Starts as the present card, so an action other than up or down leaves next equal to card
        // and the card change below is skipped.
        QK_Dancercard* next = card;
        if (id == s_menuDown)
            next = game->getPreviousDancercard(card->m_uniqueID);
        else if (id == s_menuUp)
            next = game->getNextDancercard(card->m_uniqueID);
        u64 avatar = card->getAvatarUniqueID();
        bool avatarChanged = false;
        QK_TrackingManager* tracking = QK_TrackingManager::getptr();
        QK_AvatarManager* avatars = QK_AvatarManager::getptr();
        // The avatar can change only once the player has a coach. Right asks for the next
        // available one and left for the previous, with steps of 1 and -1.
        if (who->m_coachId != COACH_NONE && avatars && (id == s_menuRight || id == s_menuLeft))
        {
            const u64 wanted = avatars->getAvailableAvatarForPlayer(player, id == s_menuRight ? 1 : -1);
            // Getting the same avatar back means there is no change, so no tracking call and no
            // event follow.
            if (wanted != card->getAvatarUniqueID())
            {
                card->setAvatarUniqueID(wanted);
                avatar = wanted;
                avatarChanged = true;
                if (tracking)
                    tracking->processLobbyAvatarChange(index);
            }
        }
        if (next && next != card)
        {
            if (tracking)
                tracking->processLobbyDancerCardChange(index);
            // The card is linked before the event goes out, so that modules reading the player's
            // card on that event find the new one.
            next->linkWithPlayer(player);
            QK_UIEventRefreshDancercard refresh;
            refresh.m_playerId = player;
            QK_GameModulesManager::broadcastToModules(refresh);
            updateStartButtonText();
            if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
                modules->customizeCursor(player);
        }
        if (avatarChanged)
        {
            QK_UIEventChangeAvatar change;
            change.m_player = player;
            // The event carries just the low 32 bits of the 64-bit id: 0x100000005 is sent as 5.
            change.m_avatarId = int(u32(avatar & 0xFFFFFFFFu));
            QK_GameModulesManager::broadcastToModules(change);
        }
        // Stamped even when neither card nor avatar changed, so each accepted press restarts the
        // wait.
        m_antiSpamDPAD[index] = now;
    }
    // The base gets each input, including those handled above, and its answer is the result.
    return QK_UIPage::dispatchInput(player, action, padType);
}

// ---------------------------------------------------------------- update

void QK_UIPage_Lobby::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    updateHelpWidget();
    QK_GameManager* game = QK_GameManager::getptr();
    if (m_startMap)
    {
        if (startSong(dt))
        {
            // The flag is cleared on entering and not at the end of the tape, so the toss plays
            // once per visit to the lobby.
            if (!m_autoTossLaunched)
            {
                m_autoTossLaunched = 1;
                playAutoTossAnim();
            }
            // Outside a battle this is true at once, and the launch delay starts without a toss.
            if (!isPlayingAutoTossAnim())
            {
                m_timer += dt;
                if (m_timer >= s_launchDelay)
                {
                    m_timer = 0.0f;
                    m_startMap = 0;
                    if (game)
                        game->initDelayPause();
                    m_transitionStarted = 1;
                    // The transition gets the address of a member and reports its end through it;
                    // the test further down polls that member each frame.
                    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
                        modules->startTransition(&m_transitionOver, 0);
                }
            }
        }
    }
    else if (game && m_nbCoachs == 1 && !game->isDisplayingHowTo())
    {
        // A song of one coach has nothing to choose: everyone dances it.
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            QK_Player& player = game->getPlayerByIndex(i);
            // Testing for COACH_NONE keeps a player who already has a coach from being assigned
            // again on each frame.
            if (player.m_state == QK_Player::PLAYER_INGAME && player.m_coachId == COACH_NONE)
                game->inGameAutoAssignCoach(&player);
        }
    }
    if (m_transitionStarted && m_transitionOver.isOver())
    {
        // Cleared before the broadcast, so the launch event goes out once per transition.
        m_transitionStarted = 0;
        QAN_LOG_INFO("lobby: the launch is over");
        QK_UIEventBase launch(QK_UIEventBase::s_LaunchMap, String8(), ObjectRef());
        QK_GameModulesManager::broadcastToModules(launch);
    }
    const int onScreen = cursorOnScreen(PLAYER_0) ? 1 : 0;
    // The text is rebuilt when the cursor appears or leaves, not on each frame.
    if (onScreen != m_cursorOnScreen)
    {
        m_cursorOnScreen = onScreen;
        updateStartButtonText();
    }
    if (m_playerInit && game)
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            const QK_Player& player = game->getPlayerByIndex(i);
            // Concerns players who left while holding a card other than a default one. Connected
            // players, negative card ids and default cards are skipped, so nothing is relinked
            // once the default card is in place.
            if (player.m_state != QK_Player::PLAYER_DISCONNECTED || player.m_dancercardID < 0 ||
                game->isDancercardDefault(player.m_dancercardID))
                continue;
            game->linkPlayerToDefaultDancercard(player.m_playerId);
            if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
                modules->customizeCursor(player.m_playerId);
        }
}

// ---------------------------------------------------------------- help

void QK_UIPage_Lobby::enterHelpWidget()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->showHelpWidget(HELP_WIDGET_MAIN);
    // Fills the lines at once; after that Update refreshes them on each frame.
    updateHelpWidget();
}

void QK_UIPage_Lobby::updateHelpWidget()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    bool seated = false;
    // One taken slot is enough, whichever player holds it.
    for (const lobbyStruct& slot : m_lobbyPlayersHUD)
        seated = seated || slot.m_playerID != PLAYER_NONE;
    const QK_GameManager* game = QK_GameManager::getptr();
    // The avatar help shows once somebody is seated, or from the start when there is no choice of
    // coach. The card line joins it only if there are user cards to switch to. Otherwise all four
    // lines are set to Invalid, which replaces the earlier text.
    if (m_nbCoachs <= 1 || seated)
        modules->updateLines(HELP_WIDGET_MAIN, LocalisationId(s_helpAvatar),
                             game && game->getUserDancerCardsNumbers() ? LocalisationId(s_helpDancercard)
                                                                       : LocalisationId::Invalid,
                             LocalisationId::Invalid, LocalisationId::Invalid);
    else
        modules->updateLines(HELP_WIDGET_MAIN, LocalisationId::Invalid, LocalisationId::Invalid,
                             LocalisationId::Invalid, LocalisationId::Invalid);
}

} // namespace QAN
