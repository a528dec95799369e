/*
 * Runs one ranking-line entry as a state machine: setPlayerState starts a state's tape or delay,
 * and Update polls the clock and tape player each tick to choose the next state. States share one
 * tape slot (m_tapeLabel, m_tapeIsPlaying, m_startPosition), which startTapeLabel resets and
 * seenPlaying and moveOnRaceline then read. A slide interpolates from the recorded start, and
 * endMove then commits the new rank and snaps to its row. Score, avatar and country are set apart
 * from the states, but a pending flag holds the entry in State_Loading.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include <algorithm>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_RacelinePlayer, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_RacelinePlayer_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_RacelinePlayer_Template, mId_Serialization)

void QK_UIWidgetGroupMenu_RacelinePlayer_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Template);
    // Row values are in reference-screen units; getRowPosition scales them to the real screen.
    QAN_SERIALIZE_MEMBER(m_racelineFirstPosX);
    QAN_SERIALIZE_MEMBER(m_racelineFirstPosY);
    QAN_SERIALIZE_MEMBER(m_racelineOffsetY);
}

ActorComponent* QK_UIWidgetGroupMenu_RacelinePlayer_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_RacelinePlayer();
}

namespace
{

using RacelinePlayer = QK_UIWidgetGroupMenu_RacelinePlayer;

// Indexed by star count, so getNumStars must stay within 0 to 5; index 0 resets the gauge.
const char* const kStarLabels[] = {"INIT", "HUD_Star_1", "HUD_Star_2", "HUD_Star_3", "HUD_Star_4", "HUD_Star_5"};

// The template's rows, or the cooked defaults without a template.
struct Rows
{
    // These repeat the template class's own defaults, so a change to one set belongs in the other
    // too.
    f32 m_firstX = 100.0f;
    f32 m_firstY = 200.0f;
    f32 m_offsetY = 55.0f;
};

// A null template and one of another class both give the defaults.
Rows rowsOf(const ActorComponent_Template* t)
{
    Rows rows;
    if (const auto* cooked = t ? DynamicCast<QK_UIWidgetGroupMenu_RacelinePlayer_Template>(t) : nullptr)
    {
        rows.m_firstX = cooked->m_racelineFirstPosX;
        rows.m_firstY = cooked->m_racelineFirstPosY;
        rows.m_offsetY = cooked->m_racelineOffsetY;
    }
    return rows;
}

u32 starsOf(s32 score)
{
    // A score of 13333 becomes the ratio 1.0 that getNumStars turns into stars.
    return getNumStars(f32(score) / RacelinePlayer::SCORE_PER_RATIO);
}

} // namespace

// ---------------------------------------------------------------- clock, screen, tapes

f64 QK_UIWidgetGroupMenu_RacelinePlayer::getSystemTime() const
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : 0.0;
}

Vec2d QK_UIWidgetGroupMenu_RacelinePlayer::getScreenSize() const
{
    const GFXAdapter* gfx = GFXAdapter::getptr();
    // A width or height of zero counts as no screen, which keeps row positions from collapsing to
    // 0.
    if (gfx && gfx->getScreenWidth() && gfx->getScreenHeight())
        return Vec2d(f32(gfx->getScreenWidth()), f32(gfx->getScreenHeight()));
    return Vec2d(REFERENCE_WIDTH, REFERENCE_HEIGHT);
}

f64 QK_UIWidgetGroupMenu_RacelinePlayer::getTapeDuration(const String8& label) const
{
    const Tape* tape = m_tapeCase ? m_tapeCase->getTape(label) : nullptr;
    return tape ? f64(tape->getDuration()) : 0.0;
}

f64 QK_UIWidgetGroupMenu_RacelinePlayer::getElapsedTapeTime(const String8& label) const
{
    const TapePlayer* player = m_tapeCase ? m_tapeCase->getTapePlayer(label) : nullptr;
    return player ? player->getElapsedTime() : 0.0;
}

bool QK_UIWidgetGroupMenu_RacelinePlayer::isTapePlaying(const String8& label) const
{
    const f64 elapsed = getElapsedTapeTime(label);
    // Both bounds are strict: a tape at time 0 or at its full length is not playing, and a label
    // without a tape has length 0, so it is not playing either.
    return elapsed > 0.0 && elapsed < getTapeDuration(label);
}

void QK_UIWidgetGroupMenu_RacelinePlayer::startTapeLabel(const String8& label)
{
    // The slide is measured from here, so the entry must already stand on its current row when a
    // moving tape starts.
    m_startPosition = getAbsolutePosition();
    m_tapeIsPlaying = 0;
    m_tapeLabel = label;
    playUITapeLabel(label, false);
}

bool QK_UIWidgetGroupMenu_RacelinePlayer::seenPlaying()
{
    // A latch: a tape just requested may still read time 0, which looks the same as a finished
    // one. Callers test for the end only after this has turned true, otherwise a state would be
    // over on its first tick.
    if (!m_tapeIsPlaying && isTapePlaying(m_tapeLabel))
        m_tapeIsPlaying = 1;
    return m_tapeIsPlaying != 0;
}

// ---------------------------------------------------------------- rows

Vec2d QK_UIWidgetGroupMenu_RacelinePlayer::getRowPosition(int rank) const
{
    const Rows rows = rowsOf(getTemplate());
    const Vec2d screen = getScreenSize();
    // With the default rows, rank 2 lies at (100, 200 + 2 * 55 = 310) on 1280x720 and at (150,
    // 465) on 1920x1080.
    return Vec2d(rows.m_firstX * screen.m_x / REFERENCE_WIDTH,
                 (rows.m_firstY + f32(rank) * rows.m_offsetY) * screen.m_y / REFERENCE_HEIGHT);
}

f32 QK_UIWidgetGroupMenu_RacelinePlayer::rowOffsetOnScreen() const
{
    return rowsOf(getTemplate()).m_offsetY * getScreenSize().m_y / REFERENCE_HEIGHT;
}

void QK_UIWidgetGroupMenu_RacelinePlayer::setPositionOnRaceline()
{
    setAbsolutePosition(getRowPosition(m_currentPlayerRank), false);
}

void QK_UIWidgetGroupMenu_RacelinePlayer::moveOnRaceline(bool up)
{
    const f64 duration = getTapeDuration(m_tapeLabel);
    // The slide follows the tape's own progress instead of dt; without a length it counts as
    // complete.
    const f32 t = duration > 0.0 ? f32(getElapsedTapeTime(m_tapeLabel) / duration) : 1.0f;
    const f32 direction = up ? -1.0f : 1.0f;
    // Screen y grows downwards, so climbing subtracts. From y 310 at rank 2, half a tape up on the
    // reference screen gives 310 - 0.5 * 55 = 282.5, and the clamp below stops at rank 1's 255.
    f32 y = m_startPosition.m_y + direction * t * rowOffsetOnScreen();
    // Never past the row it moves to, however far the tape's time runs.
    const f32 target = getRowPosition(up ? m_currentPlayerRank - 1 : m_currentPlayerRank + 1).m_y;
    y = up ? std::max(y, target) : std::min(y, target);
    setAbsolutePosition(Vec2d(m_startPosition.m_x, y), false);
}

void QK_UIWidgetGroupMenu_RacelinePlayer::endMove(bool up)
{
    // The rank changes only once the slide is over, because moveOnRaceline takes its target from
    // the old rank; changing it earlier would aim one row too far.
    m_currentPlayerRank += up ? -1 : 1;
    setPositionOnRaceline();
}

// ---------------------------------------------------------------- owner's controls

void QK_UIWidgetGroupMenu_RacelinePlayer::setPlayerScore(int score)
{
    const u32 stars = starsOf(score);
    // The gauge plays on a gain in stars or on a reset to 0. A drop to a lower nonzero score
    // leaves it as it is, yet the score is still stored and becomes the base for the next
    // comparison.
    if (stars > starsOf(m_currentPlayerScore) || score == 0)
    {
        Actor* element = getElementByFlag(String8("PlayerStars"));
        if (QK_UIWidgetGroup* gauge = element ? element->GetComponent<QK_UIWidgetGroup>() : nullptr)
            gauge->playUITapeLabel(String8(kStarLabels[stars]), false);
    }
    m_currentPlayerScore = score;
}

void QK_UIWidgetGroupMenu_RacelinePlayer::setPlayerAvatar(int avatarId)
{
    if (avatarId == -1)
    {
        m_currentPlayerAvatar.unspawnAvatar();
        return;
    }
    Actor* element = getElementByFlag(String8("PlayerAvatar"));
    const QK_AvatarAnchor* anchor = element ? element->GetComponent<QK_AvatarAnchor>() : nullptr;
    const QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance;
    // Without an anchor or database, or with a negative id other than -1, the present avatar stays
    // untouched.
    if (!anchor || !database || avatarId < 0)
        return;
    Actor* actor = GetActor();
    const ObjectRef scene = actor && actor->getScene() ? actor->getScene()->getRef() : ObjectRef();
    // The old anchor is let go before the container is set up for the new avatar and tied to the
    // anchor found above.
    m_currentPlayerAvatar.unregisterAnchor();
    m_currentPlayerAvatar.init(database->makeCurrentQKAvatarUniqueID(u32(avatarId)), scene, PLAYER_NONE);
    m_currentPlayerAvatar.registerAnchor(anchor);
}

void QK_UIWidgetGroupMenu_RacelinePlayer::setPlayerCountry(int countryIndex)
{
    if (u32(countryIndex) == QK_Dancercard::COUNTRY_ID_NONE)
        unloadFlagAsset();
    else
        loadFlagAsset(u32(countryIndex));
}

void QK_UIWidgetGroupMenu_RacelinePlayer::loadFlagAsset(u32 countryIndex)
{
    m_flag.load(s32(countryIndex));
    // Holds State_Loading in Update until assetNotify reports the flag as loaded.
    m_assetLoaded = 0;
}

void QK_UIWidgetGroupMenu_RacelinePlayer::unloadFlagAsset()
{
    m_flag.unload();
    // No flag wanted: nothing to wait for.
    m_assetLoaded = 1;
}

void QK_UIWidgetGroupMenu_RacelinePlayer::assetNotify(const QK_MenuAsset* asset)
{
    m_flag.notify(asset);
    // A late notice about a flag let go changes nothing.
    if (m_flag.m_asset)
        m_assetLoaded = m_flag.m_loaded;
}

// ---------------------------------------------------------------- states

void QK_UIWidgetGroupMenu_RacelinePlayer::startDelay(s32 next)
{
    // One slot serves both State_Loading and State_WaitGoUp, so a new delay replaces a pending
    // one.
    m_nextStateAfterDelay = next;
    m_delayTime = getSystemTime();
}

void QK_UIWidgetGroupMenu_RacelinePlayer::startSwitch(bool up)
{
    // Kept for updateSwitch, which reads the direction from here at each step. With a start tape
    // the switch runs in three steps (start, slide, end); otherwise a single tape carries the
    // slide.
    m_winPosition = up ? 1 : 0;
    const String8 start(up ? "SWITCH_POSITION_START" : "SwitchPositionDown_Start");
    // A tape lasts at least one tick: a length means the tape is there.
    m_useSwitchingPositionSteps = getTapeDuration(start) > 0.0 ? 1 : 0;
    m_switchingPositionCurrentStep = 0;
    if (m_useSwitchingPositionSteps)
        startTapeLabel(start);
    else
        startTapeLabel(String8(up ? "SWITCH_POSITION" : "MOVE_POSITION_Y"));
}

void QK_UIWidgetGroupMenu_RacelinePlayer::hide()
{
    playUITapeLabel(String8("INIT"), false);
    setAbsolutePosition(Vec2d(QK_UI_farAway.getX(), QK_UI_farAway.getY()), false);
    m_currentPlayerAvatar.unspawnAvatar();
    // Rank -1 means no row, so the owner must set a rank before the entry connects again.
    // Releasing the country below also marks the flag as ready.
    m_currentPlayerRank = -1;
    setPlayerScore(0);
    setPlayerCountry(s32(QK_Dancercard::COUNTRY_ID_NONE));
    m_currentPlayerState = State_Hidden;
}

void QK_UIWidgetGroupMenu_RacelinePlayer::setPlayerState(int state)
{
    if (state < State_Hidden || state > State_Hiding)
        return;
    // Stored before the switch because hide() overwrites it with State_Hidden; storing it
    // afterwards would leave the entry in State_Hiding.
    m_currentPlayerState = state;
    switch (state)
    {
    case State_Loading:
        startDelay(State_Connecting);
        break;
    case State_Connecting:
        // The local player's look wins over the friend's. Both marks are read here once, so they
        // must be set before State_Connecting is entered.
        startTapeLabel(String8(m_localPlayer ? "SELECTED" : m_isFriend ? "UNSELECTED_FRIEND" : "UNSELECTED"));
        break;
    case State_Disconnecting:
        startTapeLabel(String8("UNCONNEXION"));
        break;
    case State_SwitchUp:
    case State_SwitchDown:
        startSwitch(state == State_SwitchUp);
        break;
    case State_GoDown:
    case State_GoUp:
        // Both directions share this label; Update tells them apart by the state.
        startTapeLabel(String8("MOVE_POSITION_Y"));
        break;
    case State_WaitGoUp:
        startDelay(State_GoUp);
        break;
    case State_Hiding:
        hide();
        break;
    default:
        break;
    }
}

void QK_UIWidgetGroupMenu_RacelinePlayer::updateSwitch()
{
    const bool up = m_winPosition != 0;
    // Each step starts its own tape and so clears the latch, which makes this guard apply afresh
    // to each step.
    if (!seenPlaying())
        return;
    const bool playing = isTapePlaying(m_tapeLabel);
    if (!m_useSwitchingPositionSteps)
    {
        if (playing)
            moveOnRaceline(up);
        else
        {
            endMove(up);
            setPlayerState(State_Idle);
        }
        return;
    }
    switch (m_switchingPositionCurrentStep)
    {
    case 0:
        // Step 0 holds the entry still until the start tape is over; the slide belongs to step 1.
        if (!playing)
        {
            m_switchingPositionCurrentStep = 1;
            startTapeLabel(String8(up ? "SWITCH_POSITION" : "SwitchPositionDown"));
        }
        break;
    case 1:
        if (playing)
            moveOnRaceline(up);
        else
        {
            // The entry is on its new row before the end tape starts, so that tape plays in place
            // and step 2 has nothing left to move.
            endMove(up);
            m_switchingPositionCurrentStep = 2;
            startTapeLabel(String8(up ? "SWITCH_POSITION_END" : "SwitchPositionDown_End"));
        }
        break;
    default:
        if (!playing)
            setPlayerState(State_Idle);
        break;
    }
}

void QK_UIWidgetGroupMenu_RacelinePlayer::Update(f32 dt)
{
    QK_UIWidgetGroupMenu::Update(dt);
    const f64 now = getSystemTime();
    switch (m_currentPlayerState)
    {
    case State_Loading:
        // Both conditions must hold: a flag that arrives early still waits out STATE_DELAY, and a
        // late one prolongs the state.
        if (now - m_delayTime > STATE_DELAY && m_assetLoaded)
            setPlayerState(m_nextStateAfterDelay);
        break;
    case State_WaitGoUp:
        if (now - m_delayTime > STATE_DELAY)
            setPlayerState(m_nextStateAfterDelay);
        break;
    case State_Connecting:
        // The entry goes to its row once its tape is seen running, not before. It then turns idle
        // at the tape's end or after STATE_DELAY, whichever comes first: a tape of 0.5 ends the
        // state itself, one of 2.0 is cut short at 0.7.
        if (!m_tapeIsPlaying)
        {
            if (seenPlaying())
            {
                setPositionOnRaceline();
                m_tapeIsPlayingTimer = now;
            }
        }
        else if (!isTapePlaying(m_tapeLabel) || now - m_tapeIsPlayingTimer > STATE_DELAY)
            setPlayerState(State_Idle);
        break;
    case State_Disconnecting:
        // State_Hiding runs hide() at once, so the entry is in State_Hidden when this call
        // returns.
        if (seenPlaying() && !isTapePlaying(m_tapeLabel))
            setPlayerState(State_Hiding);
        break;
    case State_GoDown:
    case State_GoUp:
        if (seenPlaying())
        {
            const bool up = m_currentPlayerState == State_GoUp;
            if (isTapePlaying(m_tapeLabel))
                moveOnRaceline(up);
            else
            {
                endMove(up);
                setPlayerState(State_Idle);
            }
        }
        break;
    case State_SwitchUp:
    case State_SwitchDown:
        updateSwitch();
        break;
    default:
        break;
    }
    // The avatar is updated in every state, after any move made above.
    m_currentPlayerAvatar.Update(dt);
}

void QK_UIWidgetGroupMenu_RacelinePlayer::onBecomeInactive()
{
    // The players over the entry are kept: the menu widget's handler is not
    // run.
    unloadFlagAsset();
    // State, rank and score stay as they were; only the flag and avatar are given up.
    m_currentPlayerAvatar.unspawnAvatar();
}

} // namespace QAN
