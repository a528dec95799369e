#pragma once

#include "core/container/vector.h"
#include "core/strings/StringID.h"

namespace QAN
{

class VexoConsumer;
class VexoConsumerGroup;
class VexoOutputTargetManager;

// The channels' decoding sides: one group per channel that has consumers,
// in the order the channels first got one.
class VexoConsumerManager
{
public:
    explicit VexoConsumerManager(VexoOutputTargetManager* outputTargets);
    ~VexoConsumerManager();
    VexoConsumerManager(const VexoConsumerManager&) = delete;
    VexoConsumerManager& operator=(const VexoConsumerManager&) = delete;

    // Null consumers are ignored; a pair registers once.
    void registerConsumer(StringID channel, VexoConsumer* consumer);
    // Deactivates it first; the channel's group goes with its last consumer.
    void unregisterConsumer(StringID channel, VexoConsumer* consumer);
    void activateConsumer(StringID channel, VexoConsumer* consumer);
    void deactivateConsumer(StringID channel, VexoConsumer* consumer);
    void update(f32 dt);
    void render();

    VexoOutputTargetManager* getOutputTargetManager() const { return m_outputTargetManager; }
    // Null when the channel has no consumer.
    VexoConsumerGroup* getGroup(StringID channel) const;
    u32 getGroupCount() const { return m_consumers.size(); }
    const VexoConsumerGroup* getGroupAt(u32 index) const { return m_consumers[index]; }
    u32 getConsumerCount(StringID channel) const;
    bool isActive(StringID channel, const VexoConsumer* consumer) const;

private:
    vector<VexoConsumerGroup*> m_consumers;
    VexoOutputTargetManager* m_outputTargetManager = nullptr;
    // The channels' pictures in `qk --digest-every`.
    s32 m_digestStream = -1;
};

} // namespace QAN
