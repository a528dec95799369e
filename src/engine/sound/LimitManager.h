#pragma once

// Instance limits: one limiter per category of the sound configuration and
// one per owner and sound for descriptors that limit their own instances.
// Main thread only.

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "engine/sound/LimiterDef.h"

namespace QAN
{

class BaseInstance;
class SoundDescriptor_Template;

class InstanceLimiter
{
public:
    // The fade a victim of a full limiter is stopped with.
    static constexpr f32 VICTIM_FADE = 0.2f;

    InstanceLimiter(ObjectRef owner, StringID name, LimiterMode mode, u32 maxInstances);

    // A full limiter first stops a victim (the oldest, or the quietest in
    // LimiterMode_StopLowestVolume, the older one on a tie) and drops it from
    // every limiter that holds it.
    void addInstance(BaseInstance* instance);
    // Keeps the order of the others.
    void removeInstance(BaseInstance* instance);
    // Room left, or a mode that makes room by stopping an instance.
    bool accepts() const;

    ObjectRef m_object;
    StringID m_name;
    LimiterMode m_mode;
    u32 m_maxInstances;
    // Plays sharing the instance of an only-one-playing limiter.
    u32 m_playCount = 0;
    // Oldest first.
    vector<BaseInstance*> m_instances;
};

class LimitManager
{
public:
    LimitManager() = default;
    ~LimitManager();
    LimitManager(const LimitManager&) = delete;
    LimitManager& operator=(const LimitManager&) = delete;

    // One category limiter per definition, in order; a second call replaces them.
    void init(const vector<LimiterDef>& defs);
    // Index of the category limiter of that name, or -1.
    int getIndexFromCategory(StringID name) const;
    // False when the category or the owner's limiter is full and may not stop
    // an instance; on success the instance knows its limiters.
    bool registerInstance(BaseInstance* instance, ObjectRef owner, const SoundDescriptor_Template* tpl);
    InstanceLimiter* findLimiter(ObjectRef owner, StringID name) const;
    // The one instance of an only-one-playing category, now shared by one
    // more play; null when the category does not hold exactly one.
    BaseInstance* acquireFirstInstance(const SoundDescriptor_Template* tpl);
    // Plays still sharing the instance after this stop; the instance stops at 0.
    u32 decreasePlayCount(BaseInstance* instance);
    // Once a frame: per-owner limiters left empty go.
    void update();

    const vector<InstanceLimiter*>& getCategoryLimiters() const { return m_categoriesLimiters; }
    const vector<InstanceLimiter*>& getInstanceLimiters() const { return m_instancesLimiters; }

private:
    void clear();
    // The template's category limiter, or null when it has none.
    InstanceLimiter* categoryLimiterOf(const SoundDescriptor_Template* tpl) const;

    vector<InstanceLimiter*> m_instancesLimiters;
    vector<InstanceLimiter*> m_categoriesLimiters;
};

} // namespace QAN
