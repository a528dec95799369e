/*
 * Shows one coach's life as a gauge with a slower trail, and plays an impact effect when that
 * coach is hit. A hit stores the new life and restarts the trail; Update advances the trail and
 * feeds both values to two tapes as progression ratios. The actors used for the effect are found
 * by tag: Update broadcasts requests, and the replies and withdrawals come back through onEvent.
 * Pictures for the coach and the gauge are heard of from load on, everything else only while the
 * gauge is active.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_LifeGauge.h"

#include "QK/gameplay/Events/QK_EventBattleCoachWin.h"
#include "QK/gameplay/Events/QK_EventCoachHit.h"
#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventRegistrationRequest.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_LifeGauge)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_LifeGauge_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_LifeGauge, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_LifeGauge_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupHUD_LifeGauge_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_LifeGauge();
}

namespace QK_UIWidgetGroupHUD_LifeGaugeImpl
{

const char* const TAG_IMPACT_LEFT = "impact_coach_l";
const char* const TAG_IMPACT_RIGHT = "impact_coach_r";
// Indexed by coach: impactEffect takes marker 0 as the place of COACH_0 and marker 1 as that of
// the other coach.
const char* const TAG_MARKER[2] = {"BattleDummy_Coach1", "BattleDummy_Coach2"};

// Nothing is returned to the caller: the actor arrives in onEvent as a QK_EventRegistrationReply,
// which is heard only while listen(true) is in force.
void request(const char* tag)
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        QK_EventRegistrationRequest event;
        event.m_tag = StringID(tag);
        modules->broadcastEvent(&event);
    }
}

// The element flagged `flag`, and the picture put on it, while it is not
// known yet: a picture that comes later waits for the next activation.
void findAndPatch(const QK_UIWidgetGroup& group, const char* flag, const QK_MenuAsset* asset, Actor*& element)
{
    // An element already known is left alone, so the picture is put on once per lookup and not on
    // each Update.
    if (element)
        return;
    element = group.getElementByFlag(String8(flag));
    if (element && asset)
        asset->patchActor(element, MenuAssetLayer_None);
}

} // namespace QK_UIWidgetGroupHUD_LifeGaugeImpl

QK_UIWidgetGroupHUD_LifeGauge::~QK_UIWidgetGroupHUD_LifeGauge()
{
    // A gauge torn down without its destroy step leaves no listener behind.
    listen(false);
    listenForAssets(false);
}

void QK_UIWidgetGroupHUD_LifeGauge::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupHUD);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        s32 coach = s32(m_coachId);
        serializer->Serialize("coachId", coach);
        m_coachId = QK_CoachId(coach);
    }
    // Called whether or not the condition held, so it has to stay outside the block.
    serializer->closeCondition();
}

void QK_UIWidgetGroupHUD_LifeGauge::reset()
{
    // Both ends of the trail are equal and its timer is at its end, so a refilled gauge carries no
    // trail over from the round before.
    m_coachLife = FULL_LIFE;
    m_lerpValue = FULL_LIFE;
    m_lerpTimer = 1.0f;
}

f32 QK_UIWidgetGroupHUD_LifeGauge::trailLife(f32 from, f32 to, f32 timer)
{
    // At timer 1 the power is 1 and the result is `to`. Where the power is 0.25, a trail from 0.8
    // to 0.4 stands at 0.7. The max keeps a negative power from pushing the trail back past
    // `from`.
    return from + (to - from) * std::max(std::pow(timer, TRAIL_EXPONENT), 0.0f);
}

f32 QK_UIWidgetGroupHUD_LifeGauge::gaugeRatio(f32 life)
{
    // The ratio runs against the life: a life of 1 gives 0, 0.25 gives 0.75, and a life below 0
    // stays at 1.
    return std::clamp(1.0f - life, 0.0f, 1.0f);
}

const char* QK_UIWidgetGroupHUD_LifeGauge::impactTag() const
{
    using namespace QK_UIWidgetGroupHUD_LifeGaugeImpl;
    return m_coachId == COACH_0 ? TAG_IMPACT_LEFT : TAG_IMPACT_RIGHT;
}

// Hits and wins come through the HUD manager, rounds and tag replies through the modules manager.
// Each event must be unregistered at the manager it was registered with, so one list per manager
// serves both directions.
void QK_UIWidgetGroupHUD_LifeGauge::listen(bool on)
{
    if (on == m_listening)
        return;
    m_listening = on;
    QK_HUDManager* hud = QK_HUDManager::getptr();
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    for (u32 crc : {QK_EventCoachHit::GetClassCRCStatic(), QK_EventBattleCoachWin::GetClassCRCStatic()})
        if (hud)
            on ? hud->registerEvent(crc, this) : hud->unregisterEvent(crc, this);
    for (u32 crc : {QK_GameModuleEvent_Battle_RoundStart::GetClassCRCStatic(),
                    QK_GameModuleEvent_Battle_RoundStop::GetClassCRCStatic(),
                    QK_EventRegistrationReply::GetClassCRCStatic(), QK_EventUnregistration::GetClassCRCStatic()})
        if (modules)
            on ? modules->registerEvent(crc, this) : modules->unregisterEvent(crc, this);
}

// Kept apart from listen() because a picture may be announced before the gauge is active; its
// pointer then waits in the component until Update finds the element.
void QK_UIWidgetGroupHUD_LifeGauge::listenForAssets(bool on)
{
    if (on == m_listeningForAssets)
        return;
    m_listeningForAssets = on;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        const u32 crc = QK_GameModuleEvent_Battle_HudAssetReady::GetClassCRCStatic();
        on ? modules->registerEvent(crc, this) : modules->unregisterEvent(crc, this);
    }
}

void QK_UIWidgetGroupHUD_LifeGauge::onFinalizeLoad()
{
    QK_UIWidgetGroupHUD::onFinalizeLoad();
    listenForAssets(true);
}

void QK_UIWidgetGroupHUD_LifeGauge::onStartDestroy()
{
    listenForAssets(false);
    listen(false);
    QK_UIWidgetGroupHUD::onStartDestroy();
}

void QK_UIWidgetGroupHUD_LifeGauge::onBecomeActive()
{
    QK_UIWidgetGroupHUD::onBecomeActive();
    listen(true);
    reset();
    playUITapeLabel(String8("INIT"), false);
    playUITapeLabel(String8("SHOW"), false);
    m_numRoundWon = 0;
    m_numRoundWonOtherCoach = 0;
    // The actors are looked up afresh for this activation. The two asset pointers are not cleared
    // here, since they may have arrived before it.
    m_impactCoach = nullptr;
    m_coachAvatarActor = nullptr;
    m_impactCoachDummy[0] = m_impactCoachDummy[1] = nullptr;
    m_gaugeActor = nullptr;
}

void QK_UIWidgetGroupHUD_LifeGauge::onBecomeInactive()
{
    QK_UIWidgetGroupHUD::onBecomeInactive();
    // Once listen(false) has run, an unregistration is no longer heard, so an actor pointer kept
    // beyond this point could outlive its actor.
    m_impactCoach = nullptr;
    m_coachAvatarActor = nullptr;
    m_coachAsset = nullptr;
    m_impactCoachDummy[0] = m_impactCoachDummy[1] = nullptr;
    m_gaugeAsset = nullptr;
    m_gaugeActor = nullptr;
    playUITapeLabel(String8("HIDE"), false);
    listen(false);
}

void QK_UIWidgetGroupHUD_LifeGauge::Update(f32 dt)
{
    using namespace QK_UIWidgetGroupHUD_LifeGaugeImpl;
    QK_UIWidgetGroupHUD::Update(dt);
    // Asked again on each Update until a reply brings an actor with an FX controller; a reply
    // without one leaves the pointer null and the requests go on.
    if (!m_impactCoach)
        request(impactTag());
    findAndPatch(*this, "coach", m_coachAsset, m_coachAvatarActor);
    findAndPatch(*this, "gauge", m_gaugeAsset, m_gaugeActor);
    for (u32 marker = 0; marker < 2; ++marker)
        if (!m_impactCoachDummy[marker])
            request(TAG_MARKER[marker]);
    if (!m_inited)
    {
        // The two gauge tapes are started on the first Update only; hits afterwards move them
        // through the ratios set below.
        m_inited = 1;
        playUITapeLabel(String8("SET_GAUGE_01"), false);
        playUITapeLabel(String8("SET_GAUGE_02"), false);
    }
    // Dividing by TRAIL_SECONDS makes the timer go from 0 to 1 in that time, and the cap holds the
    // trail at the new life afterwards.
    m_lerpTimer = std::min(m_lerpTimer + dt / TRAIL_SECONDS, 1.0f);
    if (TapeCase_Component* tapes = getTapeCase())
    {
        tapes->setCustomProgressionRatioByLabel(getTrailRatio(), String8("SET_GAUGE_02"));
        tapes->setCustomProgressionRatioByLabel(getLifeRatio(), String8("SET_GAUGE_01"));
    }
}

StringID QK_UIWidgetGroupHUD_LifeGauge::impactEffect(bool& moveTo, Vec3d& at) const
{
    const StringID left("FX_Impact_L");
    const StringID right("FX_Impact_R");
    moveTo = false;
    // Without both markers the side follows from the coach alone, and `at` is left unset; the
    // caller may read it only when moveTo is true.
    if (!m_impactCoachDummy[0] || !m_impactCoachDummy[1])
        return m_coachId == COACH_0 ? left : right;
    const Vec3d first = m_impactCoachDummy[0]->getBoundLocalPos();
    const Vec3d second = m_impactCoachDummy[1]->getBoundLocalPos();
    const bool firstIsLeft = first.m_x < second.m_x;
    const u32 mine = m_coachId == COACH_0 ? 0 : 1;
    // The side comes from where the markers stand, not from the coach's number. With marker 0 at x
    // 3 and marker 1 at x -2, the second coach is on the left: he gets the left effect, at marker
    // 1.
    at = mine == 0 ? first : second;
    moveTo = true;
    return (mine == 0) == firstIsLeft ? left : right;
}

void QK_UIWidgetGroupHUD_LifeGauge::onHit(f32 life)
{
    // Without its tapes the gauge cannot show a hit: it keeps its life.
    if (!getTapeCase())
        return;
    // Must come before the new life is stored, as the trail starts from the old one. A hit from
    // 0.8 to 0.6 starts it at 0.8, and a further hit to 0.5 restarts it at 0.6, wherever it had
    // got to.
    m_lerpValue = m_coachLife;
    m_lerpTimer = 0.0f;
    m_coachLife = life;
    playUITapeLabel(String8("HIT"), false);
    if (!m_impactCoach)
        return;
    bool moveTo = false;
    Vec3d at;
    const StringID effect = impactEffect(moveTo, at);
    if (Actor* actor = moveTo ? m_impactCoach->GetActor() : nullptr)
    {
        // Only x and y come from the marker; the effect's actor keeps its own z. The move precedes
        // playFX so that the effect starts in its new place.
        const Vec3d own = actor->getBoundLocalPos();
        actor->setBoundLocalPos(Vec3d(at.m_x, at.m_y, own.m_z));
    }
    m_impactCoach->playFX(effect);
}

void QK_UIWidgetGroupHUD_LifeGauge::onEvent(Event* event)
{
    using namespace QK_UIWidgetGroupHUD_LifeGaugeImpl;
    QK_UIWidgetGroupHUD::onEvent(event);
    if (!event)
        return;
    if (const auto* hit = DynamicCast<QK_EventCoachHit>(event))
    {
        if (hit->m_coachId == m_coachId)
            onHit(hit->m_coachLife);
    }
    else if (DynamicCast<QK_GameModuleEvent_Battle_RoundStart>(event))
    {
        // Once either coach has the winning count, a round start neither refills the gauge nor
        // shows it again.
        if (m_numRoundWon < QK_BATTLE_WINNING_ROUNDS && m_numRoundWonOtherCoach < QK_BATTLE_WINNING_ROUNDS)
        {
            reset();
            playUITapeLabel(String8("SHOW"), false);
            // With no round won yet neither label is played, so the gauge stays as the INIT tape
            // left it.
            if (m_numRoundWon == 1)
                playUITapeLabel(String8("ROUND_01"), false);
            else if (m_numRoundWon == 2)
                playUITapeLabel(String8("ROUND_02"), false);
        }
    }
    else if (DynamicCast<QK_GameModuleEvent_Battle_RoundStop>(event))
        playUITapeLabel(String8("HIDE"), false);
    else if (const auto* win = DynamicCast<QK_EventBattleCoachWin>(event))
        ++(win->m_coachId == m_coachId ? m_numRoundWon : m_numRoundWonOtherCoach);
    else if (const auto* reply = DynamicCast<QK_EventRegistrationReply>(event))
    {
        // Replies are broadcast with a tag, so each one is compared with the tags this gauge asks
        // for and others are ignored.
        if (reply->m_tag == StringID(impactTag()))
            m_impactCoach = reply->m_actor ? reply->m_actor->GetComponent<FXControllerComponent>() : nullptr;
        for (u32 marker = 0; marker < 2; ++marker)
            if (reply->m_tag == StringID(TAG_MARKER[marker]))
                m_impactCoachDummy[marker] = reply->m_actor;
    }
    else if (const auto* gone = DynamicCast<QK_EventUnregistration>(event))
    {
        // Clearing the pointer stops the effect from using an actor that is going, and makes
        // Update ask for the tag again.
        if (gone->m_tag == StringID(impactTag()))
            m_impactCoach = nullptr;
        for (u32 marker = 0; marker < 2; ++marker)
            if (gone->m_tag == StringID(TAG_MARKER[marker]))
                m_impactCoachDummy[marker] = nullptr;
    }
    else if (const auto* asset = DynamicCast<QK_GameModuleEvent_Battle_HudAssetReady>(event))
    {
        // A coach picture is taken only if it is for this gauge's coach, while a gauge picture is
        // taken whatever coach id it carries. Only the pointer is stored here; findAndPatch puts
        // the picture on the element.
        if (asset->m_assetType == BattleHudAssetType_Coach && asset->m_coachId == m_coachId)
            m_coachAsset = asset->m_menuAsset;
        else if (asset->m_assetType == BattleHudAssetType_Gauge)
            m_gaugeAsset = asset->m_menuAsset;
    }
}

} // namespace QAN
