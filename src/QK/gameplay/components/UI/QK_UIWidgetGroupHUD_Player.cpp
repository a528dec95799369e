/*
 * Drives one panel from two sides: events bring rated moves and the computer opponent, while
 * Update polls the player's record and pad every frame. A rating travels from onEvent through
 * getFeedbackFromScore to updateScore, which plays labels on the group and broadcasts stars and
 * score through the HUD manager. Update binds the panel through connectPlayer once its player is
 * in game or the computer is on, then keeps it placed. Activation has to record m_initialPos
 * before the panel moves, because both placement and deactivation rely on it.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Player.h"

#include "QK/gameplay/Events/QK_EventBattleAIConnect.h"
#include "QK/gameplay/Events/QK_EventScoreUpdate.h"
#include "QK/gameplay/Events/QK_EventStarUpdate.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/UI/QK_PIPComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/sound/SoundDictionary.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Managers/PadRumbleManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Player, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Player_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Player)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Player_Template)

ActorComponent* QK_UIWidgetGroupHUD_Player_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_Player();
}

namespace QK_UIWidgetGroupHUD_PlayerImpl
{

// Indexed directly by the Feedback codes, so the order must match the enum, with the missed gold
// move last at index 5, outside the range the stop loops cover.
const char* const s_feedbackLabels[] = {"HUD_Feedback_Bad",     "HUD_Feedback_OK",   "HUD_Feedback_Good",
                                        "HUD_Feedback_Perfect", "HUD_Feedback_Gold", "HUD_Feedback_Bad_Gold"};
// Indexed by star count; a fall back to zero stars therefore plays INIT rather than a star label.
const char* const s_starLabels[] = {"INIT", "HUD_Star_1", "HUD_Star_2", "HUD_Star_3", "HUD_Star_4", "HUD_Star_5"};
// The five rating labels a new rating replaces: a missed gold move keeps
// playing to its end.
constexpr u32 STOPPED_FEEDBACKS = 5;
// Where a panel that is not shown waits.
const Vec3d s_offScreen(-1000.0f, 75.0f, 0.0f);

// Null without a game manager or for PLAYER_NONE, which is how a panel bound to nobody ends up
// with a zero score and no pad input.
const QK_Player* playerOf(QK_PlayerId id)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game && id != PLAYER_NONE ? game->getPlayerById(id) : nullptr;
}

bool inGame(QK_PlayerId id)
{
    const QK_Player* player = playerOf(id);
    return player && player->m_state == QK_Player::PLAYER_INGAME;
}

bool loadGame()
{
    const Singletons* singletons = Singletons::get();
    return singletons && singletons->m_Config && singletons->m_Config->m_loadGame;
}

} // namespace QK_UIWidgetGroupHUD_PlayerImpl

// The m_listening flag makes this a no-op after a normal deactivation; it matters when the panel
// is destroyed while still active, since the managers would keep a registration for a dead object.
QK_UIWidgetGroupHUD_Player::~QK_UIWidgetGroupHUD_Player()
{
    listen(false);
}

const char* QK_UIWidgetGroupHUD_Player::feedbackLabel(s32 code)
{
    return code >= FEEDBACK_BAD && code <= FEEDBACK_BAD_GOLD ? QK_UIWidgetGroupHUD_PlayerImpl::s_feedbackLabels[code]
                                                             : nullptr;
}

const char* QK_UIWidgetGroupHUD_Player::starLabel(u32 stars)
{
    return QK_UIWidgetGroupHUD_PlayerImpl::s_starLabels[stars <= 5 ? stars : 5];
}

s32 QK_UIWidgetGroupHUD_Player::getFeedbackFromScore(f32 score)
{
    // Written as >= so that a NaN fails every test and rates 0.
    if (score >= 0.75f)
        return FEEDBACK_PERFECT;
    if (score >= 0.5f)
        return FEEDBACK_GOOD;
    if (score >= 0.01f)
        return FEEDBACK_OK;
    return FEEDBACK_BAD;
}

f32 QK_UIWidgetGroupHUD_Player::songScoreOf(QK_PlayerId player)
{
    const QK_Player* record = QK_UIWidgetGroupHUD_PlayerImpl::playerOf(player);
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const bool battle = modules && modules->getCurrentGameModule() == EGameModule_GP_Battle;
    return record && !battle ? record->m_songScore : 0.0f;
}

// Registration and removal must stay paired, so a repeated call with the same state returns before
// touching the managers.
void QK_UIWidgetGroupHUD_Player::listen(bool on)
{
    if (on == m_listening)
        return;
    QK_MoveInterface* moves = QK_MoveInterface::get();
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (on)
    {
        if (moves)
            moves->registerEvent(QK_EventMoveFeedback::GetClassCRCStatic(), this);
        if (modules)
            modules->registerEvent(QK_EventBattleAIConnect::GetClassCRCStatic(), this);
    }
    else
    {
        if (moves)
            moves->unregisterEvent(QK_EventMoveFeedback::GetClassCRCStatic(), this);
        if (modules)
            modules->unregisterEvent(QK_EventBattleAIConnect::GetClassCRCStatic(), this);
    }
    m_listening = on;
}

void QK_UIWidgetGroupHUD_Player::onEvent(Event* event)
{
    QK_UIWidgetGroupHUD::onEvent(event);
    if (const auto* rated = DynamicCast<QK_EventMoveFeedback>(event))
    {
        const QK_MoveFeedback* feedback = rated->m_feedback;
        if (!feedback)
            return;
        // Player 0's panel accepts ratings as soon as the player has a record; the other panels
        // also need their player to be in game.
        const bool mine = feedback->m_playerId == m_playerId && QK_UIWidgetGroupHUD_PlayerImpl::playerOf(m_playerId) &&
                          (m_playerId == PLAYER_0 || QK_UIWidgetGroupHUD_PlayerImpl::inGame(m_playerId));
        // Ratings of the computer carry PLAYER_NONE, so they reach a panel only while m_useAI is
        // set.
        const bool computer = feedback->m_playerId == PLAYER_NONE && m_useAI;
        if (!mine && !computer)
            return;
        // On a gold move only the two ends of the scale change: 0.8 rates PERFECT and becomes
        // GOLD, 0 becomes BAD_GOLD, and 0.6 stays GOOD.
        s32 code = getFeedbackFromScore(feedback->m_feedback);
        if (feedback->m_moveClip && feedback->m_moveClip->m_goldMove)
        {
            if (code == FEEDBACK_PERFECT)
                code = FEEDBACK_GOLD;
            else if (code == FEEDBACK_BAD)
                code = FEEDBACK_BAD_GOLD;
        }
        updateScore(code);
        return;
    }
    if (const auto* ai = DynamicCast<QK_EventBattleAIConnect>(event))
    {
        // A panel bound to a player ignores the computer. On an unbound one, a disconnect clears
        // m_useAI and the next Update takes the absent branch.
        if (m_playerId != PLAYER_NONE)
            return;
        m_useAI = ai->m_isConnected;
        // The value is a fraction of the screen width that place() multiplies out: at 1280 pixels,
        // 0.25 gives x 320 and 0.75 gives x 960.
        setPosition(ai->m_coachTeam == COACH_0 ? 0.25f : 0.75f);
    }
}

void QK_UIWidgetGroupHUD_Player::stopFeedbacks()
{
    for (u32 i = 0; i < QK_UIWidgetGroupHUD_PlayerImpl::STOPPED_FEEDBACKS; ++i)
        stopUITapeLabel(String8(QK_UIWidgetGroupHUD_PlayerImpl::s_feedbackLabels[i]));
}

// Handles stars first, then the rating, then the score broadcast. The song score is read from the
// player's record, not derived from the code, so the record must already include this move for the
// stars to match it.
void QK_UIWidgetGroupHUD_Player::updateScore(s32 feedbackCode)
{
    const f32 score = songScoreOf(m_playerId);
    const u32 stars = getNumStars(score);
    QK_HUDManager* hud = QK_HUDManager::getptr();
    if (stars != m_debugNbStars)
    {
        const String8 label(starLabel(stars));
        playUITapeLabel(label, false);
        // Stored before the broadcast, so a listener that reads this panel while handling the
        // event finds the new count.
        m_debugNbStars = stars;
        if (hud)
        {
            QK_EventStarUpdate update;
            update.m_stars = stars;
            hud->broadcastEvent(&update);
        }
        if (stars != 0)
            routeLabelSound(label);
    }
    // Must come before the new rating is played: that label is usually one of the five being
    // stopped, and the reverse order would cut it off at once. It also lets the same rating twice
    // in a row start afresh.
    stopFeedbacks();
    const char* rating = feedbackLabel(feedbackCode);
    if (rating)
        play(rating);
    QAN_LOG_VERBOSE("hud: panel of player %d shows %s, song score %.3f, %u stars", s32(m_playerId),
                    rating ? rating : "no rating", double(score), stars);
    // Being in game implies a player record, which is why the pointer fetched below is used
    // without a null test. The computer's panel has PLAYER_NONE and stops here, without remote
    // sound or rumble.
    if (feedbackCode == FEEDBACK_GOLD && QK_UIWidgetGroupHUD_PlayerImpl::inGame(m_playerId))
    {
        routeLabelSound(String8(feedbackLabel(FEEDBACK_GOLD)));
        const QK_Player* player = QK_UIWidgetGroupHUD_PlayerImpl::playerOf(m_playerId);
        if (PadRumbleManager* rumble = PadRumbleManager::s_instance)
            rumble->startRumble(StringID("MediumMedium"), u32(player->getDeviceId(QK_Player::DEVICE_MAIN)));
    }
    if (hud)
    {
        QK_EventScoreUpdate update;
        // The record's score is a fraction of the song, so 0.5 is sent as 6666.5. It goes out
        // after every rating, even when the value has not changed.
        update.setScore(score * SCORE_SCALE, m_playerId);
        hud->broadcastEvent(&update);
    }
}

// Update calls this every frame, so the first test is what keeps the light and name from
// restarting. It compares the connect flag alone: moving a connected panel to another player takes
// a disconnect first, or the old light and name stay.
void QK_UIWidgetGroupHUD_Player::connectPlayer(s32 connect, QK_PlayerId player)
{
    if (connect == m_connected)
        return;
    m_connected = connect;
    if (connect && m_useAI)
    {
        play("HUD_PlayerLed0");
        const LocalisationManager* texts = LocalisationManager::getptr();
        setName(texts ? texts->getText(LocalisationId(AI_NAME_LOC_ID), nullptr) : String8());
    }
    else if (connect)
    {
        // The remote's channel lights its colour; anything unexpected shows
        // the first one.
        static const char* const leds[] = {"HUD_PlayerLed1", "HUD_PlayerLed2", "HUD_PlayerLed3", "HUD_PlayerLed4"};
        const QK_GameManager* game = QK_GameManager::getptr();
        const u64 device = game ? game->getDeviceId(QK_Player::DEVICE_MAIN, player) : QK_Player::NO_DEVICE;
        play(device < 4 ? leds[device] : leds[0]);
        setName(game ? game->getPlayerName(player) : String8());
        applyColorScheme();
    }
    else
    {
        play("HUD_LedInit");
    }
    // A player joining mid-song does not replay the stars he already has.
    m_debugNbStars = getNumStars(songScoreOf(player));
    QAN_LOG_VERBOSE("hud: panel %s player %d%s, %u stars", m_connected ? "connected to" : "left by", s32(player),
                    m_useAI ? " (the computer)" : "", m_debugNbStars);
    if (!m_connected)
        play("INIT");
}

// Builds a one-bit mask, so player 2 gives 1 << 2 = 4; the range test also keeps PLAYER_NONE from
// being used as a shift count.
s32 QK_UIWidgetGroupHUD_Player::colorSchemeOf(QK_PlayerId id)
{
    return id >= PLAYER_0 && s32(id) <= 5 ? s32(1) << s32(id) : s32(PIP_COLOR_SCHEME_ALL_PLAYERS);
}

void QK_UIWidgetGroupHUD_Player::applyColorScheme()
{
    const PipColorScheme scheme = PipColorScheme(colorSchemeOf(m_playerId));
    // The cached component is a raw pointer, so it is used only while the reference to its owning
    // actor still resolves; otherwise the search below starts again.
    if (m_pipComponent && m_pipActor.getObject())
    {
        m_pipComponent->changeColorScheme(scheme);
        return;
    }
    m_pipComponent = nullptr;
    vector<Actor*> queue;
    if (Actor* actor = GetActor())
        queue.push_back(actor);
    // Walks by index and rereads the size because the body appends to the queue, which may move
    // its storage. The panel's own actor seeds the walk but is not itself searched for a
    // picture-in-picture.
    for (u32 next = 0; next < queue.size(); ++next)
    {
        for (const ObjectRef& ref : queue[next]->getChildrenBindHandler().getChildren())
        {
            Actor* child = DynamicCast<Actor>(ref.getObject());
            if (!child)
                continue;
            queue.push_back(child);
            if (QK_PIPComponent* pip = child->GetComponent<QK_PIPComponent>())
            {
                pip->changeColorScheme(scheme);
                m_pipComponent = pip;
                m_pipActor = child->getRef();
            }
        }
    }
}

s32 QK_UIWidgetGroupHUD_Player::playerConnected(QK_PlayerId player) const
{
    return m_playerId == player && m_connected ? 1 : 0;
}

void QK_UIWidgetGroupHUD_Player::setName(const String8& name)
{
    for (const QK_UIElementRegistered& entry : m_registeredElements)
    {
        // The element pointer is read only when its reference still resolves, so an entry whose
        // actor has gone is passed over and the search continues.
        Actor* element = entry.m_ref.getObject() ? entry.m_element : nullptr;
        if (UITextBox* box = element ? element->GetComponent<UITextBox>() : nullptr)
        {
            box->setText(name, 0);
            return;
        }
    }
}

// Takes only x from m_positionX; y and z come from the position saved on activation. The resting
// value of -1 puts the panel a full screen width to the left, for instance x -1280 on a 1280 pixel
// screen, until someone sets a position.
void QK_UIWidgetGroupHUD_Player::place()
{
    Actor* actor = GetActor();
    const GFXAdapter* gfx = GFXAdapter::getptr();
    if (!actor)
        return;
    const f32 width = gfx ? f32(gfx->getScreenWidth()) : 0.0f;
    actor->setPos(Vec3d(m_positionX * width, m_initialPos.m_y, m_initialPos.m_z));
}

// Shows the avatar on a button press of a pad held sideways and hides it after release, but not
// before a configured minimum time. The timer advances ahead of the early returns, so it keeps
// counting even when no pad can be read.
void QK_UIWidgetGroupHUD_Player::updateAvatar(f32 dt)
{
    if (m_isAvatarDisplayed)
        m_timeSinceLastLaunch += dt;
    InputAdapter* input = InputAdapter::getptr();
    const QK_Player* player = QK_UIWidgetGroupHUD_PlayerImpl::playerOf(m_playerId);
    if (m_useAI || !input || !player)
        return;
    const u64 device = player->getDeviceId(QK_Player::DEVICE_MAIN);
    // Compares the full 64-bit id before the casts to u32 below, which could otherwise fold a
    // large value onto an existing pad.
    if (device >= input->getMaxPadCount())
        return;
    PressStatus buttons[32] = {};
    input->getGamePadButtons(3, u32(device), buttons, 32);
    static const u32 watched[] = {m_joyButton_A, m_joyButton_DPadL, m_joyButton_DPadR, m_joyButton_DPadU,
                                  m_joyButton_DPadD};
    bool justPressed = false, justReleased = false, held = false;
    // Merges the watched buttons into three flags, so any one of them can show the avatar or keep
    // it up. Each index has to stay below the 32 entries of the array.
    for (u32 button : watched)
    {
        justPressed |= buttons[button] == JustPressed;
        justReleased |= buttons[button] == JustReleased;
        held |= buttons[button] == Pressed;
    }
    const bool sideways = input->getPadType(u32(device)) == Pad_WiiSideWay;
    // A new press while the avatar is already up restarts both the animation and the minimum time.
    if (justPressed && sideways)
    {
        play("HUD_AVATAR_ON");
        m_isAvatarDisplayed = 1;
        m_timeSinceLastLaunch = 0.0f;
        return;
    }
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    const f32 minimum = config ? config->getAvatarMinAnimHudDuration() : 0.0f;
    // Testing !held as well as justReleased keeps an early release from being lost: with a minimum
    // of 2 seconds and a release at 0.5, the avatar stays until the timer passes 2 and then goes,
    // although the release frame is long over.
    if (m_isAvatarDisplayed && m_timeSinceLastLaunch > minimum && (justReleased || !held) && sideways)
    {
        play("HUD_AVATAR_OFF");
        m_isAvatarDisplayed = 0;
    }
}

// While a player or the computer owns the panel, it is placed again every frame, so a new
// m_positionX takes effect without further calls. In the other case the panel is moved away but
// not disconnected; onBecomeInactive does that.
void QK_UIWidgetGroupHUD_Player::Update(f32 dt)
{
    QK_UIWidgetGroupHUD::Update(dt);
    if (QK_UIWidgetGroupHUD_PlayerImpl::inGame(m_playerId) || m_useAI)
    {
        connectPlayer(1, m_playerId);
        updateAvatar(dt);
        place();
        return;
    }
    if (QK_UIWidgetGroupHUD_PlayerImpl::loadGame())
        if (Actor* actor = GetActor())
            actor->setPos(QK_UIWidgetGroupHUD_PlayerImpl::s_offScreen);
    if (m_isAvatarDisplayed)
    {
        play("HUD_AVATAR_OFF");
        m_isAvatarDisplayed = 0;
    }
}

void QK_UIWidgetGroupHUD_Player::onBecomeActive()
{
    m_debugNbStars = 0;
    QK_UIWidgetGroupHUD::onBecomeActive();
    listen(true);
    // Read before place() below can move the actor; later it supplies the panel's height and the
    // position restored on deactivation.
    if (const Actor* actor = GetActor())
        m_initialPos = actor->getPos();
    m_useAI = 0;
    if (QK_UIWidgetGroupHUD_PlayerImpl::loadGame())
        place();
    play("INIT");
    for (u32 i = 0; i < QK_UIWidgetGroupHUD_PlayerImpl::STOPPED_FEEDBACKS; ++i)
    {
        const String8 label(QK_UIWidgetGroupHUD_PlayerImpl::s_feedbackLabels[i]);
        if (isPlayingUITapeLabel(label))
            stopUITapeLabel(label);
    }
    // The two lead animations are ended by playing the stop label, unlike the ratings and stars,
    // whose tapes are stopped directly.
    if (isPlayingUITapeLabel(String8("HUD_LEADER_GETTING")))
        play("HUD_LEADER_STOP");
    if (isPlayingUITapeLabel(String8("HUD_LEADER_LOSING")))
        play("HUD_LEADER_STOP");
    // Starts at 1 because entry 0 is INIT, which was played just above and must keep running.
    for (u32 stars = 1; stars <= 5; ++stars)
    {
        const String8 label(starLabel(stars));
        if (isPlayingUITapeLabel(label))
            stopUITapeLabel(label);
    }
    play("HUD_AVATAR_OFF");
    m_isAvatarDisplayed = 0;
    m_timeSinceLastLaunch = 0.0f;
}

void QK_UIWidgetGroupHUD_Player::onElementsReady()
{
    QK_UIWidgetGroupHUD::onElementsReady();
    setName(String8());
}

// Events are cut off first so that no rating can start during the teardown, and the base class
// comes last, after the labels have been played and stopped.
void QK_UIWidgetGroupHUD_Player::onBecomeInactive()
{
    listen(false);
    connectPlayer(0, m_playerId);
    // Needed as well as the disconnect, which resets the light but leaves the name in the text
    // box.
    setName(String8());
    if (Actor* actor = GetActor())
        actor->setPos(m_initialPos);
    m_positionX = -1.0f;
    m_useAI = 0;
    stopFeedbacks();
    QK_UIWidgetGroupHUD::onBecomeInactive();
}

// Does nothing without a tape case or a game manager. The callers here play the label first and
// route its sound second.
void QK_UIWidgetGroupHUD_Player::routeLabelSound(const String8& label)
{
    TapeCase_Component* tapes = getTapeCase();
    QK_GameManager* game = QK_GameManager::getptr();
    if (tapes && game)
        game->useSoundDictionnary(SoundChannel_OwnerController, m_playerId, tapes->getTapePlayer(label));
}

void QK_UIWidgetGroupHUD_Player::winTheLead()
{
    play("HUD_LEADER_STOP");
    const String8 get("HUD_LEADER_GET");
    playUITapeLabel(get, false);
    routeLabelSound(get);
}

void QK_UIWidgetGroupHUD_Player::winningTheLead(int on)
{
    play(on ? "HUD_LEADER_GETTING" : "HUD_LEADER_STOP");
}

void QK_UIWidgetGroupHUD_Player::loseTheLead()
{
    play("HUD_LEADER_LOSE");
}

void QK_UIWidgetGroupHUD_Player::playIngameJoinSound()
{
    static const char* const labels[PLAYER_MAX] = {"HUD_JOIN_PLAYER_01", "HUD_JOIN_PLAYER_02", "HUD_JOIN_PLAYER_03",
                                                   "HUD_JOIN_PLAYER_04"};
    // The range test protects the array index as well as rejecting an unbound panel; player 2, for
    // example, picks "HUD_JOIN_PLAYER_03".
    if (!getTapeCase() || m_playerId < PLAYER_0 || m_playerId >= PLAYER_MAX)
        return;
    const String8 label(labels[m_playerId]);
    playUITapeLabel(label, false);
    routeLabelSound(label);
}

} // namespace QAN
