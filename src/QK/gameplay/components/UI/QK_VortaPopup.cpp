/*
 * Announces rewards one at a time with a timed popup. An event either triggers the popup or, while
 * one is on screen, is stored for later; Update counts the display time, plays the hiding tape and
 * then triggers the stored reward. Activating the scene resets all of this.
 */
#include "QK/gameplay/components/UI/QK_VortaPopup.h"

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/LocalisationId.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_VortaPopup, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_VortaPopup_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_VortaPopup)
QAN_IMPLEMENT_SERIALIZE(QK_VortaPopup_Template)

void QK_VortaPopup::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void QK_VortaPopup::TriggerPopup()
{
    Actor* actor = GetActor();
    const s32 type = s32(m_rewardType);
    // Guards both the text id and the points table below. Type 2 gives text 10083 and "+30"; a
    // value outside 0 to 3 puts "error" in both labels.
    const bool known = type >= 0 && type <= 3;
    if (QK_UIWidgetGroupMenu* group = actor ? actor->GetComponent<QK_UIWidgetGroupMenu>() : nullptr)
    {
        if (known)
            group->updateLocalisedLabel(String8("Basic_text"), LocalisationId(u32(10081 + type)));
        else
            group->updateLabel(String8("Basic_text"), String8("error"));
        static const char* const s_points[] = {"+10", "+20", "+30", "+40"};
        group->updateLabel(String8("Points_text"), String8(known ? s_points[type] : "error"));
    }
    if (TapeCase_Component* tapes = actor ? actor->GetComponent<TapeCase_Component>() : nullptr)
    {
        tapes->stopAll();
        tapes->play(String8(m_isOnline ? "ONLINE_ENABLED" : "OFFLINE_ENABLED"));
        // Set only when a tape case exists, so without one the popup never counts as displayed and
        // Update leaves it alone.
        m_isDisplayed = true;
    }
    m_timeBuffering = 0.0f;
}

void QK_VortaPopup::onSceneActive()
{
    Actor* actor = GetActor();
    TapeCase_Component* tapes = actor ? actor->GetComponent<TapeCase_Component>() : nullptr;
    // "INIT" is played only if the popup was left on screen; a waiting reward is forgotten either
    // way.
    if (m_isDisplayed && tapes)
    {
        tapes->stopAll();
        tapes->play(String8("INIT"));
    }
    m_isDisplayed = false;
    m_secondRewardWaiting = 0;
    m_timeBuffering = 0.0f;
    // No account service runs on this console: the popup is always offline.
    m_isOnline = 0;
}

void QK_VortaPopup::onEvent(Event* event)
{
    const auto* reward = DynamicCast<QK_TriggerVortaReward>(event);
    if (!reward)
        return;
    if (m_isDisplayed)
    {
        // There is one waiting slot, so a further reward arriving during the same display replaces
        // the one stored.
        m_secondReward = reward->m_rewardType;
        m_secondRewardWaiting = 1;
        return;
    }
    m_rewardType = reward->m_rewardType;
    TriggerPopup();
}

void QK_VortaPopup::Update(f32 dt)
{
    if (!m_isDisplayed)
        return;
    // The time is tested before dt is added, so the hiding starts on the update after the sum
    // reaches five seconds. With dt at 0.5, ten updates fill the timer and the eleventh hides the
    // popup.
    if (m_timeBuffering < s_bufferingTime)
    {
        m_timeBuffering += dt;
        return;
    }
    Actor* actor = GetActor();
    TapeCase_Component* tapes = actor ? actor->GetComponent<TapeCase_Component>() : nullptr;
    if (!tapes)
        return;
    tapes->stopAll();
    tapes->play(String8(m_isOnline ? "ONLINE_DISABLED" : "OFFLINE_DISABLED"));
    m_isDisplayed = false;
    m_timeBuffering = 0.0f;
    if (m_secondRewardWaiting)
    {
        // TriggerPopup reads m_rewardType, so the stored reward is copied there first. Its stopAll
        // also cuts the hiding tape just started, and it sets the displayed flag and restarts the
        // timer for a full new period.
        m_rewardType = m_secondReward;
        TriggerPopup();
        m_secondRewardWaiting = 0;
    }
}

ActorComponent* QK_VortaPopup_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_VortaPopup();
}

} // namespace QAN
