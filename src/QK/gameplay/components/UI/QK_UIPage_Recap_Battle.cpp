/*
 * Turns the round score of a finished battle into the page's panels, pictures and mojo count-up.
 * Entry does the set-up in one pass: the winning coach is worked out first, and the panels, title,
 * background and pictures all follow from it. Update then drives the rest through int flags:
 * onStop reports the end of the entry animation and onEvent reports that the mojo is ready, and
 * neither does more than set its flag. Exit hands the pictures back and grants the mojo bonus if
 * Update had not got that far. Widgets are found by name among the page actor's direct children,
 * and a missing one is skipped.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Recap_Battle.h"

#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_BattleAssets.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModule_Gameplay_Battle.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"
#include "QK/gameplay/components/UI/QK_UIPage_Recap.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "QK/gameplay/components/UI/QK_VortaPopup.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Recap_Battle, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Recap_Battle_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Recap_Battle)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Recap_Battle_Template)

const char* const QK_UIPage_Recap_Battle::s_panelNames[s_panelCount] = {
        "ui_wdg_bat_recap_player", "ui_wdg_bat_recap_player@1", "ui_wdg_bat_recap_player@2", "ui_wdg_bat_recap_player@3"};

ActorComponent* QK_UIPage_Recap_Battle_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Recap_Battle();
}

// The avatar container lives as long as the page, so the other methods use it without a null
// check; entry and exit only refill and empty it.
QK_UIPage_Recap_Battle::QK_UIPage_Recap_Battle() : m_AIavatarContainer(std::make_unique<QK_AvatarContainer>()) {}

// Defined here because the header only forward-declares QK_AvatarContainer, and the unique_ptr
// needs the full type to delete it. The release covers a page destroyed while it still holds its
// pictures.
QK_UIPage_Recap_Battle::~QK_UIPage_Recap_Battle()
{
    releaseAssets();
}

// A tie goes to COACH_1: {2, 2} and {1, 2} both give COACH_1, {2, 1} gives COACH_0. The {0, 0}
// that onEnterBegin passes when there is no battle module therefore gives COACH_1 too.
QK_CoachId QK_UIPage_Recap_Battle::winningCoachOf(const u32 roundsWon[2])
{
    return roundsWon[1] >= roundsWon[0] ? COACH_1 : COACH_0;
}

// Only a side of exactly one is told apart; any other size is handled as two. Two winners against
// one loser give "ENTER_FORWARD_3P_2W", one against two "ENTER_FORWARD_3P_1W".
const char* QK_UIPage_Recap_Battle::enterAnimFor(u32 winners, u32 losers)
{
    if (winners == 1)
        return losers == 1 ? "ENTER_FORWARD_2P" : "ENTER_FORWARD_3P_1W";
    return losers == 1 ? "ENTER_FORWARD_3P_2W" : "ENTER_FORWARD_4P";
}

// A loser's slot 1 becomes index 3, the last panel. A loser's slot 2 would be index 4, past the
// table, and gives null, which forEachChild takes as nothing to visit.
const char* QK_UIPage_Recap_Battle::panelName(bool isWinnerSide, u32 slot)
{
    const u32 index = slot + (isWinnerSide ? 0 : 2);
    return index < s_panelCount ? s_panelNames[index] : nullptr;
}

// Calls f on every direct child with that name, not just the first, so f may run several times or
// not at all. Callers must not count on it having run.
template <class F>
void QK_UIPage_Recap_Battle::forEachChild(const char* name, F&& f) const
{
    const Actor* page = GetActor();
    if (!page || !name)
        return;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        if (Actor* child = DynamicCast<Actor>(ref.getObject()); child && child->getUserFriendly() == String8(name))
            f(*child);
}

void QK_UIPage_Recap_Battle::onEnterBegin()
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const auto* battle = modules ? DynamicCast<QK_GameModule_Gameplay_Battle>(
                                           modules->getGameModule(modules->getCurrentGameModule()))
                                 : nullptr;
    // Stands in for the score when the current module is not a battle, so that a winner is still
    // chosen.
    const u32 noResult[2] = {0, 0};
    m_winningCoach = winningCoachOf(battle ? battle->m_sScoreResult : noResult);

    // The opponent's avatar: the edition's own, else the first one.
    u64 avatarId = QK_AvatarContainer::NO_AVATAR;
    if (const QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance)
    {
        // An entry without a descriptor counts as missing, just like no entry at all, and number 0
        // is used instead. Without a database the id stays NO_AVATAR.
        avatarId = avatars->makeCurrentQKAvatarUniqueID(s_opponentAvatar);
        const QK_AvatarDatabaseEntry* entry = avatars->getAvatarDbEntry(avatarId);
        if (!entry || !entry->getDescriptor())
            avatarId = avatars->makeCurrentQKAvatarUniqueID(0);
    }
    const Scene* scene = GetActor() ? GetActor()->getScene() : nullptr;
    // Has to come before selectEnterAnim, which may hand this container to the opponent's panel.
    m_AIavatarContainer->init(avatarId, scene ? scene->getRef() : ObjectRef(), PLAYER_NONE);

    // The list is emptied before selectEnterAnim because initRecapPlayer appends to it; clearing
    // it later would lose the panels the shake needs.
    m_players.clear();
    m_enterAnim = nullptr;
    selectEnterAnim(m_winningCoach);
    setTitle(m_winningCoach);
    loadAssets(m_winningCoach);

    m_buttonInited = 0;
    m_mojoReady = 0;
    m_enterAnimOver = 0;
    m_mojoAnimStopped = 0;
    m_mojoBonusAdded = 0;
    m_hasUpdatedVortaPopup = 0;
    // An entry that did not start (no tape of that label) is over at once:
    // the mojo count would wait for its stop for ever.
    m_enterAnimOver = m_enterAnim ? 0 : 1;
    QK_UIPage::onEnterBegin();
    QAN_LOG_VERBOSE("battle results: coach %d wins (%u to %u rounds), \"%s\", %u players' panels", s32(m_winningCoach) + 1,
                    battle ? battle->m_sScoreResult[0] : 0u, battle ? battle->m_sScoreResult[1] : 0u,
                    m_enterAnimLabel.cStr(), u32(m_players.size()));
}

// The running size of a side is the next dancer's slot. With coach 1 winning, players 0 and 2 on
// coach 1 and player 1 on coach 0, the players 0, 1 and 2 get the panels 0, 2 and 1, and the label
// is "ENTER_FORWARD_3P_2W".
void QK_UIPage_Recap_Battle::selectEnterAnim(QK_CoachId winningCoach)
{
    u32 sides[2] = {0, 0};
    u32 inGame = 0;
    const QK_GameManager* game = QK_GameManager::getptr();
    for (u32 id = 0; game && id < game->getPlayerCount(); ++id)
    {
        const QK_Player* player = game->getPlayerById(QK_PlayerId(id));
        if (!player || player->m_state != QK_Player::PLAYER_INGAME)
            continue;
        // A player in game with another coach gets no panel and adds to neither side, but is still
        // counted in inGame for the music.
        if (player->m_coachId != COACH_0 && player->m_coachId != COACH_1)
            continue;
        const u32 side = player->m_coachId == COACH_1 ? 1 : 0;
        initRecapPlayer(QK_PlayerId(id), player->m_coachId == winningCoach, sides[side]);
        ++sides[side];
    }
    for (u32 i = 0; game && i < game->getPlayerCount(); ++i)
        if (game->getPlayerByIndex(i).m_state == QK_Player::PLAYER_INGAME)
            ++inGame;
    setBackgroundColor(winningCoach);
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->enterScoreRecap(inGame, QK_UIMenuMusicManager::RecapMode_Battle);
    // A side nobody danced was the computer's.
    if (sides[0] == 0)
    {
        initRecapPlayer(PLAYER_NONE, winningCoach == COACH_0, 0);
        // The opponent counts as one dancer, so a single human against it gets "ENTER_FORWARD_2P".
        sides[0] = 1;
    }
    else if (sides[1] == 0)
    {
        initRecapPlayer(PLAYER_NONE, winningCoach == COACH_1, 0);
        sides[1] = 1;
    }
    const u32 winners = sides[winningCoach == COACH_1 ? 1 : 0];
    const u32 losers = sides[winningCoach == COACH_1 ? 0 : 1];
    m_enterAnimLabel = String8(enterAnimFor(winners, losers));
    // The returned player is kept because onStop recognises the end of the entry by this pointer.
    m_enterAnim = playPageAnim(m_enterAnimLabel, Transition_Enter, false);
}

void QK_UIPage_Recap_Battle::initRecapPlayer(QK_PlayerId playerId, bool isWinnerSide, u32 slot)
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const auto* battle = modules ? DynamicCast<QK_GameModule_Gameplay_Battle>(
                                           modules->getGameModule(modules->getCurrentGameModule()))
                                 : nullptr;
    forEachChild(panelName(isWinnerSide, slot), [&](Actor& child) {
        QK_PlayerRecapComponent* panel = child.GetComponent<QK_PlayerRecapComponent>();
        if (!panel)
            return;
        // PLAYER_NONE stands for the computer. Its panel is filled but not added to m_players,
        // which is why the mojo shake never reaches it.
        if (playerId == PLAYER_NONE)
            panel->useAI(battle ? battle->m_AIScore : 0.0f, m_AIavatarContainer.get());
        else
        {
            panel->setPlayerID(playerId);
            m_players.push_back(panel);
        }
    });
}

void QK_UIPage_Recap_Battle::setTitle(QK_CoachId coach)
{
    const String8 title = QK_BattleAssets::coachSongTitle(coach);
    forEachChild(s_titleName, [&](Actor& child) {
        if (UITextBox* box = child.GetComponent<UITextBox>())
            box->setText(title, 1);
    });
}

void QK_UIPage_Recap_Battle::setBackgroundColor(QK_CoachId coach)
{
    // The returned player is dropped on purpose of the flags: only the entry animation's stop may
    // set m_enterAnimOver.
    playPageAnim(QK_BattleAssets::backgroundAnimation(coach), Transition_Max, false);
}

void QK_UIPage_Recap_Battle::loadAssets(QK_CoachId coach)
{
    // Gives back whatever an earlier entry still holds before the two slots are overwritten.
    releaseAssets();
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    if (!assets)
        return;
    // The coach ids count from 0 and the picture names from 1, so COACH_1 takes "Coach_2" and
    // "coach2". Slot 0 holds the large picture and slot 1 the small one; assetNotify relies on
    // that order.
    const bool second = coach == COACH_1;
    const Path pictures[2] = {QK_BattleAssets::assetPath("recapCoach", second ? "Coach_2" : "Coach_1"),
                              QK_BattleAssets::assetPath("hudCoach", second ? "coach2" : "coach1")};
    for (u32 i = 0; i < 2; ++i)
    {
        // An empty path leaves the slot null, and assetNotify ignores null.
        if (!pictures[i].isEmpty())
            m_assetCoach[i] = assets->requestMenuAsset(pictures[i], MenuAssetType_BattleBackground, this);
        // A picture kept loaded by an earlier page is ready at once.
        assetNotify(m_assetCoach[i]);
    }
}

// Reached both from the assets manager and directly from loadAssets. The slot holding the asset
// decides which actor is patched; an asset in neither slot is ignored.
void QK_UIPage_Recap_Battle::assetNotify(const QK_MenuAsset* asset)
{
    if (!asset || asset->getStatus() != MenuAssetStatus_Ready)
        return;
    if (asset == m_assetCoach[0])
        patchCoachActor(asset, s_coachName);
    else if (asset == m_assetCoach[1])
        patchCoachActor(asset, s_coachSmallName);
}

void QK_UIPage_Recap_Battle::patchCoachActor(const QK_MenuAsset* asset, const char* actorName)
{
    forEachChild(actorName, [&](Actor& child) { asset->patchActor(&child, MenuAssetLayer_None); });
}

// Clearing each slot makes repeated calls harmless: exit, the next entry and the destructor all
// come through here, and a picture is released only once. Without a manager the pointers are just
// dropped.
void QK_UIPage_Recap_Battle::releaseAssets()
{
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    for (const QK_MenuAsset*& asset : m_assetCoach)
    {
        if (assets && asset)
            assets->releaseMenuAsset(asset, this);
        asset = nullptr;
    }
}

// Update calls this each frame until the label is found, since the flag is set only once the text
// box has been given its text.
void QK_UIPage_Recap_Battle::setContinueButton()
{
    forEachChild(s_continueName, [&](Actor& child) {
        const QK_UIWidgetGroupMenu_ChangePage* button = child.GetComponent<QK_UIWidgetGroupMenu_ChangePage>();
        if (UITextBox* box = button ? button->GetUITextBox(String8(s_continueLabel)) : nullptr)
        {
            box->setLoc(LocalisationId(s_continueTextId));
            m_buttonInited = 1;
        }
    });
}

void QK_UIPage_Recap_Battle::startMojoShake(bool start)
{
    for (QK_PlayerRecapComponent* panel : m_players)
        start ? panel->startMojoShake() : panel->stopMojoShake();
}

void QK_UIPage_Recap_Battle::displayMojo()
{
    // Cleared first so that one ready event starts one count-up; otherwise Update would start it
    // again on the next frame.
    m_mojoReady = 0;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        modules->showMojoWidget(1, 0);
        modules->increaseMojoValue();
    }
    startMojoShake(true);
}

void QK_UIPage_Recap_Battle::stopMojo()
{
    // Keeps Update from stopping the shake again on each frame it waits for the gain animations.
    m_mojoAnimStopped = 1;
    startMojoShake(false);
}

void QK_UIPage_Recap_Battle::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    // Runs on the first frame after an entry. The event is a local passed straight to each popup's
    // onEvent, so it goes to this page's popups alone.
    if (!m_hasUpdatedVortaPopup)
    {
        QK_TriggerVortaReward reward(QK_TriggerVortaReward::eRewardPlayFirstSong);
        if (const Actor* page = GetActor())
            for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
                if (Actor* child = DynamicCast<Actor>(ref.getObject()))
                    if (QK_VortaPopup* popup = child->GetComponent<QK_VortaPopup>())
                        popup->onEvent(&reward);
        m_hasUpdatedVortaPopup = 1;
    }
    m_AIavatarContainer->Update(dt);
    if (!m_buttonInited)
        setContinueButton();

    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // The ready event may come while the entry is still playing; the flag then stays set until
    // both conditions hold.
    if (m_mojoReady && m_enterAnimOver)
        displayMojo();
    // Without a mojo counter there is no count-up to wait for.
    const bool mojoOver = !modules || !modules->getMojoWidget() || modules->isMojoOver();
    if (mojoOver && m_enterAnimOver)
    {
        if (!m_mojoAnimStopped)
            stopMojo();
        // The bonus waits until neither gain animation is playing, so it is not added in the
        // middle of the previous gain.
        if (!modules || (!modules->mojoWidgetAnimIsPlaying(QK_UIWidgetGroupMenu_Mojo::MojoAnim_GainOff) &&
                         !modules->mojoWidgetAnimIsPlaying(QK_UIWidgetGroupMenu_Mojo::MojoAnim_GainOn)))
        {
            // Clearing this keeps later frames out of the branch, so the bonus is added once.
            // m_mojoBonusAdded tells onExitBegin that it is done.
            m_enterAnimOver = 0;
            m_mojoBonusAdded = 1;
            QK_UIPage_Recap::addMojoBonus();
        }
    }
}

void QK_UIPage_Recap_Battle::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    if (const auto* ui = DynamicCast<QK_UIEventBase>(event))
        if (ui->m_Tag == QK_UIEventBase::s_RecapMojoReady)
            m_mojoReady = 1;
}

void QK_UIPage_Recap_Battle::onStop(const void* player)
{
    // Compared by address only. The null test matters when no entry animation started, as a null
    // player would otherwise match the null m_enterAnim.
    if (player && player == static_cast<const void*>(m_enterAnim))
        m_enterAnimOver = 1;
    QK_UIPage::onStop(player);
}

void QK_UIPage_Recap_Battle::onExitBegin()
{
    QK_UIPage::onExitBegin();
    m_AIavatarContainer->unregisterAnchor();
    m_AIavatarContainer->unspawnAvatar();
    releaseAssets();
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->showMojoWidget(0, 0);
    // Must come before m_players is cleared, because the shake is stopped through that list.
    startMojoShake(false);
    m_mojoAnimStopped = 0;
    // Leaving before the count-up has ended would otherwise lose the bonus. The flag is then reset
    // for the next entry.
    if (!m_mojoBonusAdded)
        QK_UIPage_Recap::addMojoBonus();
    m_mojoBonusAdded = 0;
    m_players.clear();
}

} // namespace QAN
