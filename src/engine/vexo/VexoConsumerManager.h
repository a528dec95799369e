#pragma once

#include "core/container/vector.h"
#include "core/strings/StringID.h"

namespace QAN
{

class VexoConsumer;
class VexoOutputTargetManager;

// The consumers of each channel, and which one the channel shows. Image
// selection, sound and the texture copies join here with the consumers; this
// keeps the groups they registered and activated.
class VexoConsumerManager
{
public:
    struct Entry
    {
        StringID m_channel;
        VexoConsumer* m_consumer = nullptr;
        bool m_active = false;
    };

    explicit VexoConsumerManager(VexoOutputTargetManager* outputTargets);
    ~VexoConsumerManager() = default;

    // Null consumers are ignored; a pair registers once.
    void registerConsumer(StringID channel, VexoConsumer* consumer);
    void unregisterConsumer(StringID channel, VexoConsumer* consumer);
    // Only registered pairs become active.
    void activateConsumer(StringID channel, VexoConsumer* consumer);
    void deactivateConsumer(StringID channel, VexoConsumer* consumer);
    void update(f32 dt);
    void render();

    VexoOutputTargetManager* getOutputTargetManager() const { return m_outputTargets; }
    u32 getConsumerCount(StringID channel) const;
    bool isActive(StringID channel, const VexoConsumer* consumer) const;

private:
    s32 find(StringID channel, const VexoConsumer* consumer) const;

    VexoOutputTargetManager* m_outputTargets = nullptr;
    vector<Entry> m_entries;
};

} // namespace QAN
