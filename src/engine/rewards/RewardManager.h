#pragma once

#include "core/TemplateSingleton.h"
#include "core/serializer/ObjectFactory.h"

namespace QAN
{

class QK_TrackingStatsData_Template;
class RewardContainer_Template;

// Owns the reward list and the tracking-stats list once someone sets them,
// and the factory of the reward trigger classes from which reward lists are
// read.
class RewardManager : public TemplateSingleton<RewardManager>
{
public:
    RewardManager();
    // Releases the lists that are set through the template database.
    ~RewardManager() override;
    RewardManager(const RewardManager&) = delete;
    RewardManager& operator=(const RewardManager&) = delete;

    ObjectFactory& getTriggersFactory() { return m_triggersFact; }

    const QK_TrackingStatsData_Template* m_trackingData = nullptr;
    const RewardContainer_Template* m_rewardsData = nullptr;
    ObjectFactory m_triggersFact;
};

} // namespace QAN
