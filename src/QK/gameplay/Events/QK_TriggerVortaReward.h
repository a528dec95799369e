#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"

namespace QAN
{

// An online-account reward was earned.
// Only the sender is cooked; the fields are filled at run time.
class QK_TriggerVortaReward : public Event
{
    QAN_DECLARE_EVENT(QK_TriggerVortaReward, Event)

public:
    enum RewardType : s32
    {
        eRewardPlayFirstSong = 0,
        eRewardUnlockAlternate = 1,
        eRewardGVX = 2,
        eFiveStars = 3,
    };

    QK_TriggerVortaReward() = default;
    explicit QK_TriggerVortaReward(RewardType type) : m_rewardType(type) {}

    RewardType m_rewardType = eRewardPlayFirstSong;
};

} // namespace QAN
