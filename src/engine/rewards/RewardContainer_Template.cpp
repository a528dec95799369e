/*
 * Moves, releases and serialises the entries of a reward list, together with the trigger objects
 * each entry holds. Reading a list fills the entries and has their triggers made through the
 * reward manager's factory. setLoadedInPlace then passes the load-in-place mark of the list on to
 * its entries. At release time that mark decides whether a trigger is deleted or just told to free
 * its own buffers.
 */
#include "engine/rewards/RewardContainer_Template.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/rewards/RewardManager.h"
#include "engine/rewards/RewardTriggers.h"

namespace QAN
{

RewardDetail::RewardDetail(RewardDetail&& other) noexcept
    : m_id(other.m_id), m_platformId(other.m_platformId), m_name(other.m_name), m_loadInPlace(other.m_loadInPlace)
{
    // The new entry's vector is still empty, so the swap leaves the source with no triggers to
    // release.
    m_triggers.swap(other.m_triggers);
}

RewardDetail& RewardDetail::operator=(RewardDetail&& other) noexcept
{
    if (this != &other)
    {
        // The old triggers go first, while m_loadInPlace still says how they have to be released.
        // The emptied vector is what the source receives in the swap.
        releaseTriggers();
        m_id = other.m_id;
        m_platformId = other.m_platformId;
        m_name = other.m_name;
        m_loadInPlace = other.m_loadInPlace;
        m_triggers.swap(other.m_triggers);
    }
    return *this;
}

RewardDetail::~RewardDetail()
{
    releaseTriggers();
}

void RewardDetail::releaseTriggers()
{
    for (u32 i = 0; i < m_triggers.size(); ++i)
    {
        if (!m_triggers[i])
            continue;
        if (m_loadInPlace)
            m_triggers[i]->free();
        else
            deleteCategory(m_triggers[i]);
        m_triggers[i] = nullptr;
    }
    // With the vector empty, a second call does nothing, as when the container's destructor has
    // already released this entry.
    m_triggers.clear();
}

QAN_IMPLEMENT_SERIALIZE(RewardDetail)

void RewardDetail::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_id);
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_platformId);
    RewardManager* manager = RewardManager::getptr();
    if (!manager)
    {
        // Without the trigger classes no trigger can be read or written.
        QAN_LOG_ERROR("Reward list serialised with no reward manager: its triggers have no factory");
        if (serializer->isReading())
            releaseTriggers();
    }
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_triggers, manager ? &manager->getTriggersFactory() : nullptr);
}

RewardContainer_Template::~RewardContainer_Template()
{
    if (isLoadedInPlace())
        for (RewardDetail& reward : m_rewards)
            reward.releaseTriggers();
}

QAN_IMPLEMENT_SERIALIZE(RewardContainer_Template)

IRTTIObject* RewardContainer_Template::CreateNewObject() const
{
    return new (MemoryId::mId_GameplayTemplate) RewardContainer_Template();
}

void RewardContainer_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_CONTAINER(m_rewards);
    QAN_SERIALIZE_MEMBER(m_isSilent);
    if (serializer->isReading() && serializer->hasError())
        QAN_LOG_ERROR("Reward list could not be read; none of its rewards are kept");
}

// Marks the entries present now. One added later keeps its own mark, 0 by default, and so deletes
// its triggers on release.
void RewardContainer_Template::setLoadedInPlace()
{
    TemplateObj::setLoadedInPlace();
    for (RewardDetail& reward : m_rewards)
        reward.m_loadInPlace = 1;
}

} // namespace QAN
