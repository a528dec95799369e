#pragma once

#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// A small popup announcing an account-service reward: its texts name the
// reward and its points, its tapes show it (the online or the offline look)
// for five seconds and hide it again; a reward arriving while one shows
// waits and follows at once.
class QK_VortaPopup : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_VortaPopup, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    using RewardType = QK_TriggerVortaReward::RewardType;
    static constexpr f32 s_bufferingTime = 5.0f;

    QK_VortaPopup() = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onSceneActive() override;
    // A reward shows at once, or after the one showing.
    void onEvent(Event* event) override;

    // Shows the popup for m_rewardType.
    void TriggerPopup();
    bool isDisplayed() const { return m_isDisplayed; }

    int m_waitingForCompleteAction = 0;
    RewardType m_rewardType = QK_TriggerVortaReward::eRewardPlayFirstSong;
    bool m_isDisplayed = false;
    f32 m_timeBuffering = 0.0f;
    RewardType m_secondReward = QK_TriggerVortaReward::eRewardPlayFirstSong;
    int m_secondRewardWaiting = 0;
    int m_isOnline = 0;
};

class QK_VortaPopup_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_VortaPopup_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_VortaPopup::GetClassCRCStatic(); }
};

} // namespace QAN
