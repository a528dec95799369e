/*
 * Runs the score screen after a song as a chain of stages that each happen once. Entering the page
 * looks up the child widgets, starts the entry and background animations and requests the coach
 * picture; clips on the entry tape then reveal the dancers place by place. Update waits for the
 * entry to end, lets the mojo count up, grants the highlight bonus, announces progression and at
 * last enables the continue button. The stages are linked by flags that onEnterBegin resets, so it
 * must run before the rest. Widget pointers are looked up again on entry, while the coach picture
 * is held until releaseCoach.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Recap.h"

#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventNewProgression.h"
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GSS_Recap.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Progression.h"
#include "QK/gameplay/components/UI/QK_VortaPopup.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Recap, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Recap_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Recap)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Recap_Template)

const char* const QK_UIPage_Recap::s_panelNames[s_maxPanels] = {"ui_menu_wdg_recap_player", "ui_menu_wdg_recap_player@1",
                                                                 "ui_menu_wdg_recap_player@2"};
const char* const QK_UIPage_Recap::s_winnerName = "ui_menu_wdg_recap_winner";
const char* const QK_UIPage_Recap::s_karaokeName = "ui_menu_wdg_karaoke_score";

QK_UIPage_Recap::QK_UIPage_Recap() = default;

// Covers a page destroyed while it still holds the picture; after a normal exit the pointer is
// already null and this does nothing.
QK_UIPage_Recap::~QK_UIPage_Recap()
{
    releaseCoach();
}

void QK_UIPage_Recap::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
    if (serializer->meetsConditionFlags(flags, 0xC3))
        QAN_SERIALIZE_MEMBER(m_actorName);
    // Outside the if, so the condition is closed whether or not the member was serialized.
    serializer->closeCondition();
}

// Three dancers read index 2, ENTER_FORWARD_3P. Counts outside 1 to 4, such as 0 or 5, fall back
// to the one-dancer label, so the result is never null.
const char* QK_UIPage_Recap::enterAnimFor(u32 dancers)
{
    static const char* const s_labels[] = {"ENTER_FORWARD_1P", "ENTER_FORWARD_2P", "ENTER_FORWARD_3P", "ENTER_FORWARD_4P"};
    return dancers >= 1 && dancers <= 4 ? s_labels[dancers - 1] : s_labels[0];
}

// Device 2 gives SET_GREEN; a number of 4 or more falls back to SET_BLUE. The type is unsigned, so
// the upper bound is the only test needed.
const char* QK_UIPage_Recap::backgroundFor(u64 device)
{
    static const char* const s_labels[] = {"SET_BLUE", "SET_RED", "SET_GREEN", "SET_PURPLE"};
    return device < 4 ? s_labels[device] : s_labels[0];
}

// Searches the page's bound children for one with this name that also carries a T. A child with
// the right name but no T is passed over, and when several fit the last one wins. Gives null
// without a page or with a null or empty name.
template <class T>
T* QK_UIPage_Recap::findChild(const char* name) const
{
    const Actor* page = GetActor();
    T* found = nullptr;
    if (!page || !name || !*name)
        return nullptr;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
    {
        Actor* child = DynamicCast<Actor>(ref.getObject());
        if (child && child->getUserFriendly() == String8(name))
            if (T* component = child->GetComponent<T>())
                found = component;
    }
    return found;
}

// Matches on the name alone, for actors wanted whatever components they have. As in findChild, the
// last match wins.
Actor* QK_UIPage_Recap::findChildActor(const char* name) const
{
    const Actor* page = GetActor();
    Actor* found = nullptr;
    if (!page || !name || !*name)
        return nullptr;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        if (Actor* child = DynamicCast<Actor>(ref.getObject()); child && child->getUserFriendly() == String8(name))
            found = child;
    return found;
}

// Matches on the component type alone, so it suits widgets the page has just one of; with several,
// the last child's component is returned.
template <class T>
T* QK_UIPage_Recap::findChildComponent() const
{
    const Actor* page = GetActor();
    T* found = nullptr;
    if (!page)
        return nullptr;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        if (Actor* child = DynamicCast<Actor>(ref.getObject()))
            if (T* component = child->GetComponent<T>())
                found = component;
    return found;
}

void QK_UIPage_Recap::onEnterBegin()
{
    // Paired with stopTimer in onExitBegin, which bounds the time measured on this page.
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        tags->tagPlayerRecap.m_TSCORE->startTimer();
    onEnterBeginCommon();
    // The flag keeps the relay from being registered twice if the page is entered again without an
    // exit in between.
    if (m_tapeCase && !m_observingCues)
    {
        m_tapeCase->registerObserver(&m_cueRelay);
        m_observingCues = true;
    }

    m_continueButton = findChildComponent<QK_UIWidgetGroupMenu_ChangePage>();
    if (m_continueButton)
    {
        // Stays disabled until the last stage in Update enables it.
        m_continueButton->changeState(ST_Disabled);
        m_continueButton->playUITapeLabel(String8("DISABLE"), false);
    }
    m_widgetProgression = findChildComponent<QK_UIWidgetGroup_Progression>();

    // One panel per dancer, three at most, emptied until the entry tape
    // reveals who it shows.
    for (QK_PlayerRecapComponent*& panel : m_recapPlayer)
        panel = nullptr;
    // Counts every dancer, even one with no panel, and so can pass the last slot: with four
    // dancers it ends at 4 while only slots 0 to 2 are filled. The bound check below protects the
    // array.
    m_currentRecap = 0;
    u32 dancers = 0;
    QK_GameManager* game = QK_GameManager::getptr();
    for (u32 i = 0; game && i < game->getPlayerCount(); ++i)
    {
        if (game->getPlayerByIndex(i).m_state != QK_Player::PLAYER_INGAME)
            continue;
        ++dancers;
        if (m_currentRecap < int(s_maxPanels))
        {
            if (QK_PlayerRecapComponent* panel = findChild<QK_PlayerRecapComponent>(s_panelNames[m_currentRecap]))
            {
                m_recapPlayer[m_currentRecap] = panel;
                panel->setPlayerID(PLAYER_NONE);
            }
        }
        ++m_currentRecap;
    }
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->enterScoreRecap(dancers, QK_UIMenuMusicManager::RecapMode_Classic);
    m_enterAnim = String8(enterAnimFor(dancers));
    // The returned player matters: null means nothing will ever stop, which decides the starting
    // value of m_enterAnimOver below.
    const TapePlayer* entry = playPageAnim(m_enterAnim, Transition_Enter, false);

    // The winner is computed only when there is a widget to show it. Otherwise it stays
    // PLAYER_NONE, and assignRecapPlayer then reveals nobody.
    m_recapWinner = findChild<QK_WinnerPlayerRecapComponent>(s_winnerName);
    m_winner = PLAYER_NONE;
    if (m_recapWinner && game)
        m_winner = game->computeWinnerIndex();
    const u64 device = game && m_winner != PLAYER_NONE ? game->getDeviceId(QK_Player::DEVICE_MAIN, m_winner) : QK_Player::NO_DEVICE;
    // The result is ignored because no stage waits for the background; onStop watches the entry
    // animation only.
    playPageAnim(String8(backgroundFor(device)), Transition_Max, false);

    const QK_Player* winner = game && m_winner != PLAYER_NONE ? game->getPlayerById(m_winner) : nullptr;
    // With no winner, or a winner without a coach, the picture falls back to COACH_0.
    const QK_CoachId coach = winner && winner->m_coachId != COACH_NONE ? winner->m_coachId : COACH_0;
    m_coach = nullptr;
    if (!m_actorName.isEmpty())
    {
        // Must be set before setAssociatedCoach, which may patch the picture onto this actor
        // straight away.
        m_coach = findChildActor(m_actorName.cStr());
        if (m_coach && game)
            setAssociatedCoach(game->getCurrentSongEntry(), coach);
    }
    m_widgetKaraoke = findChild<QK_RecapComponent_OSC>(s_karaokeName);

    m_mojoReady = 0;
    // An entry that did not start (no tape of that label) is over at once:
    // waiting for its stop would hold the page for ever.
    m_enterAnimOver = entry ? 0 : 1;
    m_mojoBonusAdded = 0;
    m_mojoAnimStopped = 0;
    m_unlockableAdded = 0;
    m_continueAdded = 0;
    QAN_LOG_VERBOSE("recap page: %u dancers, \"%s\", winner PLAYER_%d, background %s", dancers, m_enterAnim.cStr(),
                    s32(m_winner), backgroundFor(device));
}

// The entry comes in untyped and is cast without a check, so callers must pass a
// QK_SongDatabaseEntry or null. If the song description or the asset manager is absent, it returns
// early and the picture held so far is kept.
void QK_UIPage_Recap::setAssociatedCoach(const void* songEntry, QK_CoachId coach)
{
    const auto* entry = static_cast<const QK_SongDatabaseEntry*>(songEntry);
    const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    if (!song || !assets)
        return;
    // Has to come before m_assetCoach is overwritten, or the earlier request could no longer be
    // released.
    releaseCoach();
    char name[24];
    // The asset name counts from one and the tag below from zero: coach value 2 requests "coach3"
    // and is tagged "2".
    std::snprintf(name, sizeof name, "coach%d", s32(coach) + 1);
    m_assetCoach = assets->requestMenuAsset(song->getUniqueSongID(), MenuAssetType_Coaches, this, StringID(name));
    QAN_LOG_VERBOSE("recap page: coach picture \"%s\" %s", name, m_assetCoach ? "requested" : "refused");
    if (m_assetCoach)
    {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%d", s32(coach));
        assets->setMenuAssetTag(m_assetCoach, StringID(tag));
        // Shows a picture that is ready at once. If it is not ready this does nothing, and a later
        // notification has to do the patching.
        assetNotify(m_assetCoach);
    }
}

// Reacts only to the picture currently held, so a notification about one already released or
// replaced is ignored, as is one that arrives before the asset is ready.
void QK_UIPage_Recap::assetNotify(const QK_MenuAsset* asset)
{
    if (asset && asset == m_assetCoach && m_coach && asset->getStatus() == MenuAssetStatus_Ready)
        if (asset->patchActor(m_coach, MenuAssetLayer_None))
            QAN_LOG_VERBOSE("recap page: coach picture shown on '%s'", m_actorName.cStr());
}

// Can be called repeatedly, since the pointer is cleared each time. The release names the same
// owner, this page, as the request did.
void QK_UIPage_Recap::releaseCoach()
{
    if (m_assetCoach)
        if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
            assets->releaseMenuAsset(m_assetCoach, this);
    m_assetCoach = nullptr;
}

void QK_UIPage_Recap::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    // Passed on to every child that has a popup, not just the first.
    if (DynamicCast<QK_TriggerVortaReward>(event))
    {
        if (const Actor* page = GetActor())
            for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
                if (Actor* child = DynamicCast<Actor>(ref.getObject()))
                    if (QK_VortaPopup* popup = child->GetComponent<QK_VortaPopup>())
                        popup->onEvent(event);
        return;
    }
    // Only remembered here. The event may arrive while the entry is still playing, and Update acts
    // on it once both conditions hold.
    if (const auto* ui = DynamicCast<QK_UIEventBase>(event))
        if (ui->m_Tag == QK_UIEventBase::s_RecapMojoReady)
            m_mojoReady = 1;
}

void QK_UIPage_Recap::onStop(const void* player)
{
    // The stop of any other player leaves the flag alone and just goes on to the base class.
    if (!m_enterAnim.isEmpty() && player == static_cast<const void*>(getTapePlayer(m_enterAnim)))
        m_enterAnimOver = 1;
    QK_UIPage::onStop(player);
}

void QK_UIPage_Recap::onGameplayEventStart(const TapePlayer*, const GameplayEventClip* clip, Actor*)
{
    if (!clip)
        return;
    // The tape reveals places 2 to 4 through assignRecapPlayer. The winner has a widget of its
    // own, which is given its player just before the sound starts.
    switch (clip->m_eventType)
    {
    case GameplayEventType::ShowPlayer_2:
        assignRecapPlayer(2);
        break;
    case GameplayEventType::ShowPlayer_3:
        assignRecapPlayer(3);
        break;
    case GameplayEventType::ShowPlayer_4:
        assignRecapPlayer(4);
        break;
    case GameplayEventType::LaunchSound:
        if (m_recapWinner)
        {
            m_recapWinner->setWinnerIndex(m_winner);
            m_recapWinner->startWinnerSound();
        }
        break;
    default:
        break;
    }
}

// Reveals the dancer who finished in the given place, the winner being place 1. The score picks
// who is shown, but the player ID picks the panel. Say player 0 wins and players 1, 2 and 3 score
// 5000, 9000 and 7000: rank 2 selects player 2, who is second by ID among the others and so
// appears in panel 1.
void QK_UIPage_Recap::assignRecapPlayer(u32 rank)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    vector<scoreStruct> others;
    for (u32 i = 0; game && m_winner != PLAYER_NONE && i < game->getPlayerCount(); ++i)
    {
        const QK_Player& player = game->getPlayerByIndex(i);
        if (player.m_state == QK_Player::PLAYER_INGAME && player.m_playerId != m_winner)
            others.push_back({player.m_playerId, player.m_songScore});
    }
    // The test for rank below 2 must precede the subtraction, which would wrap around in unsigned
    // arithmetic. With two dancers there is one other, so rank 2 reads index 0 and rank 3 returns.
    if (others.empty() || rank < 2 || rank - 2 >= others.size())
        return;
    // Adjacent swaps only on a strict order: equal scores keep their order.
    const auto sortBy = [&others](auto before) {
        // Passes repeat until one makes no swap. The strict order is also what ends the loop, as
        // equal neighbours would otherwise be swapped for ever.
        for (bool swapped = true; swapped;)
        {
            swapped = false;
            for (u32 i = 0; i + 1 < others.size(); ++i)
                if (before(others[i + 1], others[i]))
                {
                    const scoreStruct keep = others[i];
                    others[i] = others[i + 1];
                    others[i + 1] = keep;
                    swapped = true;
                }
        }
    };
    sortBy([](const scoreStruct& a, const scoreStruct& b) { return b.score < a.score; });
    // Copied out before the next sort moves the entries.
    const QK_PlayerId placed = others[rank - 2].playerID;
    sortBy([](const scoreStruct& a, const scoreStruct& b) { return a.playerID < b.playerID; });
    for (u32 panel = 0; panel < others.size() && panel < s_maxPanels; ++panel)
        if (others[panel].playerID == placed && m_recapPlayer[panel])
        {
            m_recapPlayer[panel]->setPlayerID(placed);
            m_recapPlayer[panel]->showWidget();
            QAN_LOG_VERBOSE("recap page: place %u is PLAYER_%d, shown in panel %u", rank, s32(placed), panel);
        }
}

// Slots without a panel are skipped. On exit this must run before the widget pointers are cleared,
// or the shaking would not be stopped.
void QK_UIPage_Recap::startMojoShake(bool start)
{
    for (QK_PlayerRecapComponent* panel : m_recapPlayer)
        if (panel)
            start ? panel->startMojoShake() : panel->stopMojoShake();
    if (m_recapWinner)
        start ? m_recapWinner->startMojoShake() : m_recapWinner->stopMojoShake();
}

void QK_UIPage_Recap::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (m_mojoReady && m_enterAnimOver)
    {
        // Consumed so that the count-up starts once per event.
        m_mojoReady = 0;
        if (modules)
        {
            modules->showMojoWidget(1, 0);
            modules->increaseMojoValue();
        }
        startMojoShake(true);
        showKaraokeMojo(m_widgetKaraoke);
        const QK_MojoManager* mojo = QK_MojoManager::getptr();
        QAN_LOG_VERBOSE("recap page: mojo from %u to %u", mojo ? mojo->getLastSongStartMojoAmount() : 0u,
                        mojo ? mojo->getCurrentMojoAmount() : 0u);
    }
    // Without a mojo counter there is no count-up to wait for.
    const bool mojoOver = !modules || !modules->getMojoWidget() || modules->isMojoOver();
    if (mojoOver && m_enterAnimOver)
    {
        // The enclosing block can run for several frames while the gain animations finish; this
        // flag limits the stop calls to the first of them.
        if (!m_mojoAnimStopped)
        {
            m_mojoAnimStopped = 1;
            startMojoShake(false);
            if (m_widgetKaraoke)
                m_widgetKaraoke->playAnim(QK_RecapComponent_OSC::MojoOSC_BonusStop);
        }
        if (!modules || (!modules->mojoWidgetAnimIsPlaying(QK_UIWidgetGroupMenu_Mojo::MojoAnim_GainOff) &&
                         !modules->mojoWidgetAnimIsPlaying(QK_UIWidgetGroupMenu_Mojo::MojoAnim_GainOn)))
        {
            // Clearing this closes the block for the rest of the visit, so the bonus is attempted
            // once. m_mojoBonusAdded opens the next stage and tells onExitBegin not to attempt it
            // again.
            m_enterAnimOver = 0;
            m_mojoBonusAdded = 1;
            addMojoBonus();
        }
    }
    // Can follow in the same Update as the bonus, because the stages are tested one after another.
    if (m_mojoBonusAdded && !m_unlockableAdded)
    {
        m_unlockableAdded = 1;
        const u32 changes = QK_GSS_Recap::announceProgression();
        QAN_LOG_VERBOSE("recap page: progression changes 0x%x", changes);
    }
    // Waits until the progression widget has nothing left to show and its animations have stopped.
    // Without that widget, continue is enabled in the same frame as the announcement.
    if (m_unlockableAdded && !m_continueAdded &&
        (!m_widgetProgression || (m_widgetProgression->noMoreProgression() && m_widgetProgression->allAnimStopped())))
    {
        m_continueAdded = 1;
        if (m_continueButton)
        {
            m_continueButton->playUITapeLabel(String8("ENABLE"), false);
            m_continueButton->changeState(ST_Enabled);
        }
        m_blockInputs = 0;
        QAN_LOG_VERBOSE("recap page: continue enabled");
    }
}

void QK_UIPage_Recap::showKaraokeMojo(QK_RecapComponent_OSC* karaoke)
{
    u32 karaokeGain = 0;
    // Browses until the manager reports no further gain of this type. The variable keeps the last
    // amount, not a sum, and serves only to tell whether there was a gain.
    if (QK_MojoManager* mojo = QK_MojoManager::getptr())
        while (mojo->browseLastSongMojoGainsOfType(eMojoGainType_KaraokeScore))
            karaokeGain = mojo->getBrowsedMojoGainAmount();
    if (karaoke && karaokeGain > 0)
    {
        karaoke->playAnim(QK_RecapComponent_OSC::MojoOSC_Show);
        karaoke->playAnim(QK_RecapComponent_OSC::MojoOSC_Bonus);
    }
}

// Reached from Update in the normal flow, or from onExitBegin when the page is left before that
// stage. Without a current song nothing is granted.
void QK_UIPage_Recap::addMojoBonus()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    if (song)
        grantHighlightBonus(song->getUniqueSongID(), QK_GSS_Recap::playedSongGameMode());
}

// Returns true only when the bonus was added. The song must have changed the mojo amount: starting
// at 500 and still at 500 gives nothing, while 530 goes on to the advisor check.
bool QK_UIPage_Recap::grantHighlightBonus(u64 songId, SongGameMode mode)
{
    QK_MojoManager* mojo = QK_MojoManager::getptr();
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
    if (songId == ~u64(0) || !mojo || !songs || !advisor ||
        mojo->getCurrentMojoAmount() == mojo->getLastSongStartMojoAmount())
        return false;
    // The lookup accepts any mode and version of the song; the mode played is checked by the
    // advisor instead.
    QK_SongDatabaseEntry* entry = songs->getSongEntry(songId, SongGameMode_Max, SongVersion_Any);
    if (!entry || !advisor->isSongEntryPushed(entry, 0, mode))
        return false;
    const u32 bonus = mojo->addMojoSpecialBonus(eMojoGainType_FollowingHighlight);
    advisor->removeContent(entry, mode, QK_ContentAdvisor::BUTTONID_INVALID);
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->setCurrentMojoAmount();
    QAN_LOG_VERBOSE("recap page: highlight bonus of %u mojo", bonus);
    return true;
}

void QK_UIPage_Recap::onExitBegin()
{
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        tags->tagPlayerRecap.m_TSCORE->stopTimer();
    releaseCoach();
    if (QK_GameManager* game = QK_GameManager::getptr())
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            QK_Player& player = game->getPlayerByIndex(i);
            // Disconnected players keep their state and coach; all others go back to connected
            // with no coach chosen.
            if (player.m_state == QK_Player::PLAYER_DISCONNECTED)
                continue;
            player.setState(QK_Player::PLAYER_CONNECTED);
            player.setCoachId(COACH_NONE);
        }
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->showMojoWidget(0, 0);
    startMojoShake(false);
    if (m_widgetKaraoke)
    {
        // The bonus is stopped in any case, but the hide animation plays only if the widget is on
        // display.
        m_widgetKaraoke->playAnim(QK_RecapComponent_OSC::MojoOSC_BonusStop);
        if (m_widgetKaraoke->isDisplayed())
            m_widgetKaraoke->playAnim(QK_RecapComponent_OSC::MojoOSC_Hide);
    }
    for (QK_PlayerRecapComponent*& panel : m_recapPlayer)
        panel = nullptr;
    if (m_recapWinner)
        m_recapWinner->showWidget(View::MASKID_NONE);
    m_recapWinner = nullptr;
    m_widgetKaraoke = nullptr;
    m_widgetProgression = nullptr;
    m_winner = PLAYER_NONE;
    m_mojoAnimStopped = 0;
    m_unlockableAdded = 0;
    m_continueAdded = 0;
    // Leaving early must not cost the player the bonus, so it is attempted here if Update had not
    // got that far. The flag may be reset only after this test.
    if (!m_mojoBonusAdded)
        addMojoBonus();
    m_mojoBonusAdded = 0;
    if (m_tapeCase && m_observingCues)
        m_tapeCase->unregisterObserver(&m_cueRelay);
    m_observingCues = false;
    QK_UIPage::onExitBegin();
}

ActorComponent* QK_UIPage_Recap_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Recap();
}

} // namespace QAN
