/*
 * Fills the factory from which the triggers of a reward list are made, and hands the reward and
 * tracking lists back to the template database at the end.
 */
#include "engine/rewards/RewardManager.h"

#include "engine/resources/TemplateDatabase.h"
#include "engine/rewards/RewardContainer_Template.h"
#include "engine/rewards/RewardTriggers.h"
#include "engine/tracking/QK_TrackingStatsData_Template.h"

namespace QAN
{

RewardManager::RewardManager() : m_triggersFact("triggersFactory")
{
    m_triggersFact.m_objectsRegistered.reserve(50);
    ObjectFactory::addToFactoryList(&m_triggersFact);
    // A trigger class must be registered here before a list that uses it is read; the abstract
    // RewardTrigger_Base cannot be created.
    m_triggersFact.RegisterObject<RewardTrigger_Sum>();
    m_triggersFact.RegisterObject<RewardTrigger_SumWithTimer>();
    m_triggersFact.RegisterObject<RewardTrigger_FinishLevel>();
    m_triggersFact.RegisterObject<RewardTrigger_Event>();
    m_triggersFact.RegisterObject<RewardTrigger_Timer>();
}

RewardManager::~RewardManager()
{
    if (TemplateDatabase* database = TemplateDatabase::getptr())
    {
        if (m_trackingData)
            database->releaseTemplate(m_trackingData->getFile());
        if (m_rewardsData)
            database->releaseTemplate(m_rewardsData->getFile());
    }
    m_trackingData = nullptr;
    m_rewardsData = nullptr;
    // Done while the member still exists, so the factory list keeps no pointer to a destroyed
    // factory.
    ObjectFactory::removeFromFactoryList(&m_triggersFact);
}

} // namespace QAN
