/*
 * Shows one player of a world map or recap as a widget with avatar, flag, badge, halo, name and
 * scores, and steps it through its animation stages. setPlayerPicto binds a record and starts
 * loading; updateAnimations moves Loading to Waiting once flag and avatar are in, and tryWakeUp
 * then makes the widget appear when the record's delay has passed. From there updateAnimations
 * runs the score stages up to Ready, and disabling leads through Disappear to forgetRecord.
 * m_animationStatus and m_currentPlayerPicto are shared by these steps. A separate slide moves the
 * widget to and from the dancer card, and selections are reported to the owning picto component.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PlayerPicto.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_DancerCardComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetState.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Bind.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include <algorithm>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_PlayerPicto, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_PlayerPicto_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_PlayerPicto)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_PlayerPicto_Template)

void QK_UIWidgetGroupMenu_PlayerPicto_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Template);
    // Read by updateDancerCardAnimation: its y channel drives the way to the dancer card and its x
    // channel the way back.
    QAN_SERIALIZE_OBJECT(m_dancerCardTranslationCurve);
}

ActorComponent* QK_UIWidgetGroupMenu_PlayerPicto_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_PlayerPicto();
}

namespace
{

const String8 kEnable("ENABLE");
const String8 kDisable("DISABLE");
const String8 kCrown("ENABLE_CROWN");
const String8 kScoreSlide("SLIDE_ADD");

// Gives 0 without a system adapter, which holds back any stage whose timer lies above zero.
f64 systemSeconds()
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : 0.0;
}

} // namespace

// The container is created here and deleted in the destructor, so the other methods use it without
// a null check.
QK_UIWidgetGroupMenu_PlayerPicto::QK_UIWidgetGroupMenu_PlayerPicto()
    : m_WDG_AvatarContainer(new (MemoryId::mId_UI) QK_AvatarContainer())
{
}

QK_UIWidgetGroupMenu_PlayerPicto::~QK_UIWidgetGroupMenu_PlayerPicto()
{
    // onStartDestroy may already have unloaded the flag, so unloading has to stand being repeated.
    unloadFlagAsset();
    deleteCategory(m_WDG_AvatarContainer);
}

void QK_UIWidgetGroupMenu_PlayerPicto::onActorLoaded(HotReloadType hotReload)
{
    QK_UIWidgetGroupMenu::onActorLoaded(hotReload);
    // Leaving the highlighted state for disabled plays the same DISABLE label that the Disappear
    // stage waits for before it forgets the record.
    addOrChangeStateTransition(ST_Highlighted, ST_Disabled, kDisable);
}

EWidgetStateID QK_UIWidgetGroupMenu_PlayerPicto::getCurrentStateID() const
{
    // Before a first state is set there is no current state object, and the default id stands in
    // for it.
    return m_currentState ? m_currentState->m_ID : m_defaultStateID;
}

// Covers the stages before the widget has appeared, including None, where no record may be bound.
// tryWakeUp does not make this check itself.
bool QK_UIWidgetGroupMenu_PlayerPicto::isWaiting() const
{
    return m_animationStatus == QK_GVX_PlayerPicto_Anim_None || m_animationStatus == QK_GVX_PlayerPicto_Anim_Waiting ||
           m_animationStatus == QK_GVX_PlayerPicto_Anim_Loading;
}

// s_hiddenSprite is a request to stop drawing and not an index, so it never reaches
// setNewSpriteIndex. Another index also turns drawing back on, since an earlier record may have
// hidden the element.
void QK_UIWidgetGroupMenu_PlayerPicto::setSpriteIndex(const String8& flag, u32 index)
{
    Actor* element = getElementByFlag(flag);
    TextureGraphicComponent* texture = element ? element->GetComponent<TextureGraphicComponent>() : nullptr;
    if (!texture)
        return;
    if (index == s_hiddenSprite)
    {
        texture->setIsDrawEnabled(0);
        return;
    }
    texture->setNewSpriteIndex(index);
    texture->setIsDrawEnabled(1);
}

// The order of the tests ranks the cases: the local player comes before any friend state, and an
// offline friend is caught before the plain friend test, which would otherwise claim them.
s32 QK_UIWidgetGroupMenu_PlayerPicto::getPlayerHalo() const
{
    if (!m_currentPlayerPicto)
        return QK_GVX_PlayerPictoHaloType_None;
    if (m_currentPlayerPicto->m_isLocal)
        return QK_GVX_PlayerPictoHaloType_Local;
    if (m_currentPlayerPicto->m_currentState == QK_GVX_PlayerPicto_FriendOffline)
        return QK_GVX_PlayerPictoHaloType_FriendOffline;
    if (m_currentPlayerPicto->m_isFriend)
        return QK_GVX_PlayerPictoHaloType_Friend;
    return QK_GVX_PlayerPictoHaloType_HighLighten;
}

// Friends share the "_ME" labels with the local player. Nothing plays while the dancer card is
// displayed, neither to show the halo nor to hide it.
void QK_UIWidgetGroupMenu_PlayerPicto::enablePlayerHalo(int on)
{
    if (!m_currentPlayerPicto || m_dancerCardDisplayed)
        return;
    const bool mine = m_currentPlayerPicto->m_isLocal || m_currentPlayerPicto->m_isFriend;
    const char* label = on ? (mine ? "HALO_APPEAR_ME" : "HALO_APPEAR") : (mine ? "HALO_DISAPPEAR_ME" : "HALO_DISAPPEAR");
    playUITapeLabel(String8(label), false);
}

// While the flag is on, changeState holds the widget in ST_Highlighted and just notes the state
// asked for. So the highlight is requested before the flag is set, and on release the flag is
// cleared before the noted state is applied; the other way round, changeState would refuse it. If
// ST_Enabled was asked for meanwhile, the widget goes there on release.
void QK_UIWidgetGroupMenu_PlayerPicto::setKeepHighlighten(int on)
{
    enablePlayerHalo(on);
    if (on)
        changeState(ST_Highlighted);
    const int was = m_bKeepHighlighten;
    m_bKeepHighlighten = on;
    if (was && !on)
        changeState(m_keepHighlightenPendingState);
}

void QK_UIWidgetGroupMenu_PlayerPicto::showOnlineScore(u32 score)
{
    if (score >= s_maxOnlineScore)
    {
        updateLocalisedLabel(String8("PlayerGlobalRank"), LocalisationId(LOCID_ONLINESCORE_MAX));
        return;
    }
    // Pads to three digits: 7 reads "007" and 1234 stays "1234".
    String8 text;
    text.setTextFormat("%03u", score);
    updateLabel(String8("PlayerGlobalRank"), text);
}

void QK_UIWidgetGroupMenu_PlayerPicto::loadFlagAsset(int country) { m_flag.load(country); }

void QK_UIWidgetGroupMenu_PlayerPicto::unloadFlagAsset() { m_flag.unload(); }

void QK_UIWidgetGroupMenu_PlayerPicto::assetNotify(const QK_MenuAsset* asset) { m_flag.notify(asset); }

void QK_UIWidgetGroupMenu_PlayerPicto::onStartDestroy()
{
    QK_UIWidgetGroupMenu::onStartDestroy();
    unloadFlagAsset();
}

// Drops the pointers to the record and its component without deleting them. Clearing
// m_avatarRequested matters to the Loading stage, which would otherwise wait for an avatar that
// has been removed.
void QK_UIWidgetGroupMenu_PlayerPicto::forgetRecord()
{
    unloadFlagAsset();
    m_WDG_AvatarContainer->unspawnAvatar();
    m_avatarRequested = false;
    m_currentPlayerPicto = nullptr;
    m_playerPictoComponent = nullptr;
}

void QK_UIWidgetGroupMenu_PlayerPicto::setPlayerPicto(QK_GVX_PlayerPicto* picto, QK_GVX_WorldMapType type,
                                                      QK_GVX_PlayerPictoComponent* pool)
{
    clearLabel(String8("PlayerScore"));
    clearLabel(String8("PlayerGlobalRank"));
    clearLabel(String8("PlayerWorldRank"));
    playUITapeLabel(String8("INIT"), false);
    // Must come before the status is set below: disabling an enabled widget sets Disappear. Done
    // later, it would overwrite Loading, and the end of Disappear would forget the record just
    // bound.
    setEnable(false);
    if (!picto)
    {
        // Without a record the widget is parked off in the distance and does not wait for a
        // closing animation.
        setAbsolutePosition(Vec2d(QK_UI_farAway.m_x, QK_UI_farAway.m_y), false);
        m_animationStatus = QK_GVX_PlayerPicto_Anim_None;
        forgetRecord();
        return;
    }
    m_currentPlayerPicto = picto;
    m_worldMapType = type;
    m_playerPictoComponent = pool;
    m_playerScoreDisplayed = type == QK_GVX_WorldMap_RecapSession ? f32(picto->m_playerScore) : 0.0f;

    // Badge sprites: 1 for the local player, 3 for an offline friend, 2 for another friend, 0 for
    // the rest. The QKTV state is tested last and overrides them with 4.
    u32 badge = 0;
    if (picto->m_isLocal)
    {
        badge = 1;
        updateLocalisedLabel(String8("PlayerMe"), LocalisationId(LOCID_PLAYER_ME));
    }
    else
    {
        badge = picto->m_currentState == QK_GVX_PlayerPicto_FriendOffline ? 3 : (picto->m_isFriend ? 2 : 0);
        clearLabel(String8("PlayerMe"));
    }
    if (picto->m_currentState == QK_GVX_PlayerPicto_QKTV)
        badge = 4;

    // The mark for "nothing to show" is -1 in a signed 64-bit value because 0 is a real value
    // here: the session score starts as 0 and the crown is sprite 0.
    constexpr s64 none = -1;
    s64 rank = none, score = none, worldRank = none, crown = none;
    String8 name;
    switch (type)
    {
    case QK_GVX_WorldMap_RecapSession:
        if (picto->m_isBestInSession)
            crown = 0;
        else
        {
            // The local player starts with the old online score, which the GlobalRank stage later
            // replaces with the new one; other players show the current score at once.
            rank = picto->m_isLocal ? picto->m_playerGlobalRankDisplayed : picto->m_playerGlobalRank;
            name = picto->m_playerName;
            score = 0;
        }
        break;
    case QK_GVX_WorldMap_RecapWorld:
        if (picto->m_playerRank == 1)
            crown = 0;
        // Names go to friends and to a first place other than the local player. A local player
        // ranked first gets a crown and a world rank, but a name only if also marked as a friend.
        if (picto->m_isFriend || (picto->m_playerRank == 1 && !picto->m_isLocal))
            name = picto->m_playerName;
        if (picto->m_isLocal)
            worldRank = picto->m_playerRank;
        break;
    default:
        break;
    }
    // Written even when empty, so the name of the record shown before does not stay on the widget.
    updateLabel(String8("PlayerName"), name);
    if (score != none)
        updateLabel(String8("PlayerScore"), int(score));
    if (rank != none)
        showOnlineScore(u32(rank));
    if (worldRank != none)
        updateLocalisedLabel(String8("PlayerWorldRank"), LocalisationId(LOCID_PLAYERRANK), String8("GVX_RANK"),
                             int(worldRank));
    if (!name.isEmpty())
        playUITapeLabel(String8("ENABLE_TEXT_BG"), false);

    setSpriteIndex(String8("PlayerPastille"), badge);
    // The session's best shows its crown and nothing else, not even a flag.
    if (type == QK_GVX_WorldMap_RecapSession && picto->m_isBestInSession)
        unloadFlagAsset();
    else
        loadFlagAsset(picto->m_playerCountry);
    setSpriteIndex(String8("PlayerCrown"), crown == none ? s_hiddenSprite : u32(crown));
    setSpriteIndex(String8("PlayerHalo"), u32(getPlayerHalo()));

    m_animationStatus = QK_GVX_PlayerPicto_Anim_Loading;
    m_avatarRequested = false;
    Actor* anchorActor = getElementByFlag(String8("AvatarAnchor"));
    const QK_AvatarAnchor* anchor = anchorActor ? anchorActor->GetComponent<QK_AvatarAnchor>() : nullptr;
    // Without an anchor or an avatar database nothing is requested, and Loading then waits for the
    // flag alone.
    if (anchor && QK_AvatarDatabase::s_instance)
    {
        const Actor* self = GetActor();
        const ObjectRef scene = self && self->getScene() ? self->getScene()->getRef() : ObjectRef();
        m_WDG_AvatarContainer->init(QK_AvatarDatabase::s_instance->makeCurrentQKAvatarUniqueID(picto->m_visuelIndex),
                                    scene, PLAYER_NONE);
        m_WDG_AvatarContainer->registerAnchor(anchor);
        m_avatarRequested = true;
        // Makes Update apply the depth offset again, as the new avatar comes with its own bind.
        m_avatarOffsetSetted = 0;
    }
}

// Returns true when the widget has been woken. The delay has to be strictly passed: a now equal to
// m_animationDelay is still too early.
bool QK_UIWidgetGroupMenu_PlayerPicto::tryWakeUp(f64 now)
{
    if (!m_currentPlayerPicto || !(now > m_currentPlayerPicto->m_animationDelay))
        return false;
    m_dancerCardDisplayed = 0;
    m_animationStatus = QK_GVX_PlayerPicto_Anim_Appear;
    if (m_worldMapType == QK_GVX_WorldMap_RecapSession || m_worldMapType == QK_GVX_WorldMap_RecapWorld)
    {
        const f32 factor = Pickable::currentResolutionToReferenceFactor();
        // Position and scale are both divided by the resolution factor: at factor 2, k is 0.5 and
        // x = 800 becomes 400. A factor of zero falls back to 1 instead of dividing by it. Other
        // map types are not moved or scaled here.
        const f32 k = factor != 0.0f ? 1.0f / factor : 1.0f;
        const Vec3d& at = m_currentPlayerPicto->m_position;
        setAbsolutePosition(Vec2d(at.m_x * k, at.m_y * k), false);
        if (Actor* actor = GetActor())
            actor->setScale(Vec2d(m_currentPlayerPicto->m_actScale * k, m_currentPlayerPicto->m_actScale * k));
    }
    // Comes after the placement, so the widget is enabled where the record wants it.
    setEnable(true);
    return true;
}

// Returns true once the target is reached, and also without a record. The growth is 2500 points a
// second plus half the shown score a second: from 1000 with dt 0.1 it adds 250 + 50 and gives
// 1300. The shown value is capped at the target.
bool QK_UIWidgetGroupMenu_PlayerPicto::increaseScore(f32 dt)
{
    if (!m_currentPlayerPicto)
        return true;
    m_playerScoreDisplayed += 2500.0f * dt + 0.5f * m_playerScoreDisplayed * dt;
    const f32 target = f32(m_currentPlayerPicto->m_playerScore);
    if (m_playerScoreDisplayed >= target)
    {
        m_playerScoreDisplayed = target;
        return true;
    }
    return false;
}

void QK_UIWidgetGroupMenu_PlayerPicto::playDancerCardAnim(PlayerPictoAnimationDancerCardState state,
                                                          QK_GVX_DancerCardComponent* card)
{
    // Asking again for the slide under way changes nothing, so it neither restarts nor takes its
    // half-way position as the origin.
    if (state == m_animDancerCardState)
        return;
    m_dancerCardComponent = card;
    m_animDancerCardState = state;
    m_animDancerCardTime = 0.0f;
    if (state == QK_GVX_PlayerPicto_Anim_DancerCard_To)
    {
        // The way back returns to this position, so it is noted before the slide moves the widget.
        m_animDancerCardOriginPos = getAbsolutePosition();
        m_animDancerCardOriginSet = 1;
        m_dancerCardDisplayed = 1;
        playUITapeLabel(String8("TO_DANCERCARD"), false);
    }
    else if (state == QK_GVX_PlayerPicto_Anim_DancerCard_From)
    {
        m_dancerCardDisplayed = 0;
        playUITapeLabel(String8("FROM_DANCERCARD"), false);
    }
    // A step of zero time puts the widget on the slide's first position at once instead of on the
    // next update.
    updateDancerCardAnimation(0.0f);
}

void QK_UIWidgetGroupMenu_PlayerPicto::updateDancerCardAnimation(f32 dt)
{
    const bool to = m_animDancerCardState == QK_GVX_PlayerPicto_Anim_DancerCard_To;
    if (!to && m_animDancerCardState != QK_GVX_PlayerPicto_Anim_DancerCard_From)
        return;
    // A way back without an earlier way in has no origin to return to, so the slide is dropped.
    if (!m_animDancerCardOriginSet)
    {
        m_animDancerCardState = QK_GVX_PlayerPicto_Anim_DancerCard_None;
        return;
    }
    // The slide lasts as long as its tape (48 ticks a second), else a second.
    f32 speed = 1.0f;
    const Tape* tape = m_tapeCase ? m_tapeCase->getTape(String8(to ? "TO_DANCERCARD" : "FROM_DANCERCARD")) : nullptr;
    if (tape && tape->getDuration() != 0)
        speed = 24.0f / f32(tape->getDuration());
    m_animDancerCardTime = std::min(1.0f, m_animDancerCardTime + dt * speed);
    // On a screen 1080 high the target is 540 - 50 = 490. From an origin of 190, a curve value of
    // 0.5 gives 190 + 300 * 0.5 = 340. The clamps keep a curve that overshoots from leaving the
    // stretch between the two ends.
    const f32 target = 0.5f * Pickable::getScreenSize().m_y - 50.0f;
    Vec2d curve(0.0f, m_animDancerCardTime);
    const auto* data = dynamic_cast<const QK_UIWidgetGroupMenu_PlayerPicto_Template*>(getTemplate());
    if (data && data->m_dancerCardTranslationCurve.GetNumPoints() > 0)
        data->m_dancerCardTranslationCurve.GetInterpolatedAtTimeXY(m_animDancerCardTime, curve);
    const f32 originY = m_animDancerCardOriginPos.m_y;
    const f32 y = to ? originY + (target - originY) * std::clamp(curve.m_y, 0.0f, 1.0f)
                     : target + (originY - target) * std::clamp(curve.m_x, 0.0f, 1.0f);
    const Vec2d at(getAbsolutePosition().m_x, y);
    setAbsolutePosition(at, false);
    // The card follows the widget, except in the session recap or when it already shows another
    // player's record, which this slide must not drag along.
    QK_GVX_DancerCardComponent* card = m_dancerCardComponent;
    if (card && m_worldMapType != QK_GVX_WorldMap_RecapSession &&
        (!card->getCurrentPlayerPicto() || card->getCurrentPlayerPicto() == m_currentPlayerPicto))
        card->setAbsolutePosition(at, false);
    if (m_animDancerCardTime >= 1.0f)
        m_animDancerCardState = QK_GVX_PlayerPicto_Anim_DancerCard_None;
}

// Moves at most one stage per call. The stages that read the record check it for null because
// onBecomeInactive forgets it without changing the status.
void QK_UIWidgetGroupMenu_PlayerPicto::updateAnimations(f32 dt)
{
    updateDancerCardAnimation(dt);
    QK_GVX_PlayerPicto* picto = m_currentPlayerPicto;
    const f64 now = f64(f32(systemSeconds()));
    const bool sessionRecap = m_worldMapType == QK_GVX_WorldMap_RecapSession;
    switch (m_animationStatus)
    {
    case QK_GVX_PlayerPicto_Anim_Appear:
        if (!picto)
            break;
        if (sessionRecap)
        {
            if (now >= picto->m_nextTimer)
            {
                // The best of the session goes straight to Ready, having no score to show; the
                // others get five seconds in the Score stage.
                m_animationStatus = picto->m_isBestInSession ? QK_GVX_PlayerPicto_Anim_Ready : QK_GVX_PlayerPicto_Anim_Score;
                picto->m_nextTimer = now + 5.0;
            }
        }
        else if (!isPlayingUITapeLabel(kEnable))
        {
            if (m_worldMapType == QK_GVX_WorldMap_RecapWorld && picto->m_playerRank <= 1)
                playUITapeLabel(kCrown, false);
            m_animationStatus = QK_GVX_PlayerPicto_Anim_Ready;
        }
        break;
    case QK_GVX_PlayerPicto_Anim_Score:
    {
        if (!picto)
            break;
        increaseScore(dt);
        updateLabel(String8("PlayerScore"), int(m_playerScoreDisplayed));
        if (now < picto->m_nextTimer)
            break;
        // Ready is the default way out; the test below changes it to GlobalRank for a local player
        // whose old score was still under the maximum.
        m_animationStatus = QK_GVX_PlayerPicto_Anim_Ready;
        const bool bestOfSession = sessionRecap && picto->m_isBestInSession;
        if (!bestOfSession && picto->m_playerGlobalRankDisplayed < s_maxOnlineScore)
        {
            if (picto->m_isLocal)
            {
                // The bonus is new minus old: 130 against 120 shows 10. Both are turned into int
                // first, so a lower new score gives a negative number and not an unsigned wrap.
                updateLocalisedLabel(String8("PlayerBonus"), LocalisationId(LOCID_ONLINESCORE_NEWPOINTS),
                                     String8("GVX_NUMBERPOINTS_ONLINESCORE"),
                                     int(picto->m_playerGlobalRank) - int(picto->m_playerGlobalRankDisplayed));
                m_animationStatus = QK_GVX_PlayerPicto_Anim_GlobalRank;
                picto->m_nextTimer = now + 2.5;
            }
            else
                clearLabel(String8("PlayerBonus"));
            playUITapeLabel(kScoreSlide, false);
        }
        if (!sessionRecap && picto->m_isBestInSession)
            playUITapeLabel(kCrown, false);
        break;
    }
    case QK_GVX_PlayerPicto_Anim_GlobalRank:
        if (!picto || !(now > picto->m_nextTimer))
            break;
        // The new score, unless the old one already read as the max text.
        showOnlineScore(picto->m_playerGlobalRankDisplayed >= s_maxOnlineScore ? s_maxOnlineScore
                                                                                : picto->m_playerGlobalRank);
        m_animationStatus = QK_GVX_PlayerPicto_Anim_Ready;
        break;
    case QK_GVX_PlayerPicto_Anim_Disappear:
        // Flag, avatar and record are kept until the closing animation has ended, so the widget
        // does not empty while still visible.
        if (isPlayingUITapeLabel(kDisable))
            break;
        m_animationStatus = QK_GVX_PlayerPicto_Anim_None;
        forgetRecord();
        break;
    case QK_GVX_PlayerPicto_Anim_Loading:
        if (!m_flag.isPending() && (!m_avatarRequested || m_WDG_AvatarContainer->isAvatarLoaded()))
            m_animationStatus = QK_GVX_PlayerPicto_Anim_Waiting;
        break;
    default:
        break;
    }
}

void QK_UIWidgetGroupMenu_PlayerPicto::Update(f32 dt)
{
    QK_UIWidgetGroupMenu::Update(dt);
    m_WDG_AvatarContainer->Update(dt);
    updateAnimations(dt);
    if (m_avatarOffsetSetted)
        return;
    // The avatar and its bind may not exist yet when the record is set, so this is tried on each
    // update until both bind and anchor are there, then not again for that avatar.
    Actor* avatar = m_WDG_AvatarContainer->getAvatar();
    Bind* bind = avatar ? avatar->getParentBind() : nullptr;
    const Actor* anchor = getElementByFlag(String8("AvatarAnchor"));
    if (bind && anchor)
    {
        bind->setPosOffset(Vec3d(0.0f, 0.0f, anchor->getLocalInitialZ()));
        m_avatarOffsetSetted = 1;
    }
}

void QK_UIWidgetGroupMenu_PlayerPicto::onBecomeInactive()
{
    QK_UIWidgetGroupMenu::onBecomeInactive();
    forgetRecord();
}

void QK_UIWidgetGroupMenu_PlayerPicto::setEnable(bool enable)
{
    // isEnabled is read before the base class changes it; disabling a widget that is already off
    // must not restart Disappear.
    if (!enable && isEnabled())
        m_animationStatus = QK_GVX_PlayerPicto_Anim_Disappear;
    QK_UIWidgetGroupMenu::setEnable(enable);
}

void QK_UIWidgetGroupMenu_PlayerPicto::setAbsolutePosition(const Vec2d& pos, bool setInitial)
{
    QK_UIWidgetGroupMenu::setAbsolutePosition(pos, setInitial);
    // The avatar is placed through its anchor, so the anchor is applied again after a move.
    m_WDG_AvatarContainer->applyAnchor();
}

void QK_UIWidgetGroupMenu_PlayerPicto::checkCursorPosition(unsigned int player, Vec3d pos)
{
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    const bool overBack = module && module->m_cursorIsOverBackButton;
    const bool overCard = m_playerPictoComponent && m_playerPictoComponent->isCursorOverDancerCard(player);
    // The back button and the dancer card take precedence over the pictos: the cursor counts as
    // having left this one, and the base class does not get to see it.
    if (overBack || overCard)
    {
        if (checkSensibleToCursor(player) && isEnabled())
            manageCursorOut(player);
        return;
    }
    QK_UIWidgetGroupMenu::checkCursorPosition(player, pos);
}

void QK_UIWidgetGroupMenu_PlayerPicto::receiveInput(unsigned int player, const StringID& action, PadType pad)
{
    QK_UIWidgetGroupMenu::receiveInput(player, action, pad);
    if (!isEnabled() || !checkSensibleToCursor(player) || action != StringID(s_pressActionId) ||
        hasCursorOver(player) || getCurrentStateID() != ST_Highlighted || !m_playerPictoComponent ||
        !m_currentPlayerPicto || m_playerPictoComponent->getCurrentPlayerPicto() != m_currentPlayerPicto)
        return;
    // A press elsewhere lets go of the selected picto.
    m_playerPictoComponent->setNextCurrentPlayerPicto(nullptr);
}

// Three rules come before the base class. The session recap refuses to go from enabled to
// highlighted, and does so before the request is noted. A kept highlight notes the request for
// setKeepHighlighten and stays. When ST_Selected does pass, the picto component is told to make
// this record the next current one.
void QK_UIWidgetGroupMenu_PlayerPicto::changeState(EWidgetStateID id)
{
    const EWidgetStateID current = getCurrentStateID();
    if (m_worldMapType == QK_GVX_WorldMap_RecapSession && current == ST_Enabled && id == ST_Highlighted)
        return;
    m_keepHighlightenPendingState = id;
    if (m_bKeepHighlighten && current == ST_Highlighted)
        return;
    QK_UIWidgetGroupMenu::changeState(id);
    if (id == ST_Selected && m_currentPlayerPicto && m_playerPictoComponent)
        m_playerPictoComponent->setNextCurrentPlayerPicto(m_currentPlayerPicto);
}

} // namespace QAN
