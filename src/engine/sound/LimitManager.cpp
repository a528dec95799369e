/*
 * Caps how many sound instances are held at once. registerInstance looks up the category limiter
 * and, for a template with its own maximum, the limiter of that owner and sound; it asks both
 * whether they accept, then adds the instance to each and stores them in it. The manager owns the
 * limiters, while limiters hold instances as raw pointers, so an instance must be removed before
 * it dies. Emptied per-owner limiters stay until update deletes them.
 */
#include "engine/sound/LimitManager.h"

#include "core/memory/Memory.h"
#include "engine/sound/SoundDescriptor.h"
#include "engine/sound/SoundInstance.h"

namespace QAN
{

InstanceLimiter::InstanceLimiter(ObjectRef owner, StringID name, LimiterMode mode, u32 maxInstances)
    : m_object(owner)
    , m_name(name)
    , m_mode(mode)
    , m_maxInstances(maxInstances)
{
    // A limit the data leaves at "none" is no reason to reserve 4 billion slots.
    if (maxInstances != 0xFFFFFFFFu && maxInstances <= 1024)
        m_instances.reserve(maxInstances);
}

// With a maximum of 4 and 4 instances held, only the two stopping modes still accept; otherwise a
// removal must free a slot first.
bool InstanceLimiter::accepts() const
{
    return m_instances.size() < m_maxInstances || m_mode == LimiterMode_StopOldest ||
           m_mode == LimiterMode_StopLowestVolume;
}

void InstanceLimiter::addInstance(BaseInstance* instance)
{
    // The empty test guards the read of the first entry when the maximum is 0.
    if (m_instances.size() == m_maxInstances && !m_instances.empty())
    {
        BaseInstance* victim = m_instances[0];
        if (m_mode == LimiterMode_StopLowestVolume)
        {
            f32 lowest = victim->getLimiterVolume();
            for (u32 i = 1; i < m_instances.size(); ++i)
            {
                const f32 volume = m_instances[i]->getLimiterVolume();
                // The strict comparison keeps the earlier entry on a tie: volumes 0.5, 0.2, 0.2
                // choose index 1.
                if (volume < lowest)
                {
                    lowest = volume;
                    victim = m_instances[i];
                }
            }
        }
        // The victim stays in a local because the list may change during these calls. The sweep
        // that follows steps its index back after each removal; at 0 the unsigned index wraps, and
        // the loop's increment brings it to 0 again.
        victim->stop(VICTIM_FADE);
        victim->unregisterFromLimiters();
        // One that never knew this limiter still has to make room.
        for (u32 i = 0; i < m_instances.size(); ++i)
            if (m_instances[i] == victim)
                m_instances.removeAt(i--);
    }
    m_instances.push_back(instance);
    if (m_mode == LimiterMode_OnlyOnePlaying)
        ++m_playCount;
}

void InstanceLimiter::removeInstance(BaseInstance* instance)
{
    // The test above zero keeps the unsigned count from wrapping.
    if (m_mode == LimiterMode_OnlyOnePlaying && m_playCount > 0)
        --m_playCount;
    for (u32 i = 0; i < m_instances.size(); ++i)
    {
        if (m_instances[i] == instance)
        {
            m_instances.removeAt(i);
            return;
        }
    }
}

LimitManager::~LimitManager() { clear(); }

void LimitManager::clear()
{
    for (InstanceLimiter* limiter : m_instancesLimiters)
        deleteCategory(limiter);
    for (InstanceLimiter* limiter : m_categoriesLimiters)
        deleteCategory(limiter);
    m_instancesLimiters.clear();
    m_categoriesLimiters.clear();
}

void LimitManager::init(const vector<LimiterDef>& defs)
{
    clear();
    // The order matters, as a template's m_categoryIndex is used as a position in this list.
    for (const LimiterDef& def : defs)
    {
        InstanceLimiter* limiter = new (MemoryId::mId_AudioEngine)
            InstanceLimiter(ObjectRef::InvalidRef, def.m_name, def.m_mode, def.m_maxInstances);
        if (limiter)
            m_categoriesLimiters.push_back(limiter);
    }
}

int LimitManager::getIndexFromCategory(StringID name) const
{
    for (u32 i = 0; i < m_categoriesLimiters.size(); ++i)
        if (m_categoriesLimiters[i]->m_name == name)
            return int(i);
    return -1;
}

InstanceLimiter* LimitManager::categoryLimiterOf(const SoundDescriptor_Template* tpl) const
{
    // A template prepared before this manager existed has no index yet: its
    // category is found by name.
    const int index = tpl->m_categoryIndex >= 0       ? tpl->m_categoryIndex
                      : tpl->m_limitCategory.isValid() ? getIndexFromCategory(tpl->m_limitCategory)
                                                       : -1;
    // An index past the end gives null, which registerInstance treats as no category limit.
    return index >= 0 && u32(index) < m_categoriesLimiters.size() ? m_categoriesLimiters[u32(index)] : nullptr;
}

InstanceLimiter* LimitManager::findLimiter(ObjectRef owner, StringID name) const
{
    for (InstanceLimiter* limiter : m_instancesLimiters)
        if (limiter->m_object == owner && limiter->m_name == name)
            return limiter;
    return nullptr;
}

bool LimitManager::registerInstance(BaseInstance* instance, ObjectRef owner, const SoundDescriptor_Template* tpl)
{
    if (!instance || !tpl)
        return false;
    InstanceLimiter* category = categoryLimiterOf(tpl);
    InstanceLimiter* perOwner = nullptr;
    // The value 0xFFFFFFFF means the sound has no limit of its own, so no per-owner limiter is
    // looked up or created.
    if (tpl->m_maxInstances != 0xFFFFFFFFu)
    {
        perOwner = findLimiter(owner, tpl->m_name);
        if (!perOwner)
        {
            perOwner = new (MemoryId::mId_AudioEngine)
                InstanceLimiter(owner, tpl->m_name, tpl->m_limitMode, tpl->m_maxInstances);
            if (!perOwner)
                return false;
            m_instancesLimiters.push_back(perOwner);
        }
    }
    // Both are asked before either changes, so a refusal by one leaves no registration in the
    // other and stops no victim for nothing. A per-owner limiter just created above then stays
    // empty until update removes it.
    if ((category && !category->accepts()) || (perOwner && !perOwner->accepts()))
        return false;
    if (category)
    {
        // Making room here may take the last instance out of perOwner, which stays usable because
        // emptied limiters are deleted in update, not on removal.
        category->addInstance(instance);
        instance->m_categoryLimiter = category;
    }
    if (perOwner)
    {
        perOwner->addInstance(instance);
        instance->m_limiter = perOwner;
    }
    return true;
}

BaseInstance* LimitManager::acquireFirstInstance(const SoundDescriptor_Template* tpl)
{
    InstanceLimiter* category = tpl ? categoryLimiterOf(tpl) : nullptr;
    if (!category || category->m_instances.size() != 1)
        return nullptr;
    // Only this mode counts the extra play; in other modes the single instance is returned without
    // counting.
    if (category->m_mode == LimiterMode_OnlyOnePlaying)
        ++category->m_playCount;
    return category->m_instances[0];
}

u32 LimitManager::decreasePlayCount(BaseInstance* instance)
{
    InstanceLimiter* category = instance ? instance->m_categoryLimiter : nullptr;
    // Without a shared count the answer is 0, as for a last play. In the only-one-playing mode,
    // two plays give 1 at the first stop and 0 at the second.
    if (!category || category->m_mode != LimiterMode_OnlyOnePlaying)
        return 0;
    if (category->m_playCount > 0)
        --category->m_playCount;
    return category->m_playCount;
}

void LimitManager::update()
{
    for (u32 i = 0; i < m_instancesLimiters.size();)
    {
        InstanceLimiter* limiter = m_instancesLimiters[i];
        if (!limiter->m_instances.empty())
        {
            ++i;
            continue;
        }
        deleteCategory(limiter);
        // The last entry fills the gap and the index stays, so that entry is checked next: with A,
        // B, C and B empty, C moves to index 1. Order is free to change here, since findLimiter
        // searches by owner and name.
        m_instancesLimiters[i] = m_instancesLimiters.back();
        m_instancesLimiters.pop_back();
    }
}

} // namespace QAN
