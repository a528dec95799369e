#pragma once

#include "core/Types.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/sound/Metronome.h"

namespace QAN
{

// The engine's three metronomes, one per MetronomeType. All start paused;
// the default one runs 120 bpm in 4/4, the others have no tempo until set.
class MetronomeManager
{
public:
    static constexpr u32 DEFAULT_BPM = 120;

    // The metronomes hear the tempo events of `events` (null: none).
    explicit MetronomeManager(EventBroadcaster* events = nullptr);
    virtual ~MetronomeManager();
    MetronomeManager(const MetronomeManager&) = delete;
    MetronomeManager& operator=(const MetronomeManager&) = delete;

    // Calls naming no metronome do nothing (queries answer as paused).
    void update(f32 dt, MetronomeType type);
    bool isPaused(MetronomeType type) const;
    void pause(MetronomeType type);
    void resume(MetronomeType type);
    void setTimeSignature(u32 bpm, u32 beatsPerBar, u32 beatValue, MetronomeType type);
    // The metronome's phase while it plays, else the default one's.
    f32 getBarPercentage(f32 offset, f32 scale, int offsetInBeats, MetronomeType type) const;
    // Null for a type that names none.
    const Metronome* getMetronome(MetronomeType type) const;

private:
    Metronome m_metronomes[METRONOME_TYPE_COUNT];
};

// The cooked settings of the metronomes.
class MetronomeManager_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MetronomeManager_Template, TemplateObj)

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;

    u32 m_defaultBPM = MetronomeManager::DEFAULT_BPM;
};

} // namespace QAN
