/*
 * Owns one metronome per type and forwards each call to the one its type selects, after checking
 * that the type is a valid index. Construction clears the metronomes, registers them for tempo
 * events and gives the default one its tempo. Each metronome advances only when update is called
 * with its type and it has been resumed.
 */
#include "engine/sound/MetronomeManager.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

MetronomeManager::MetronomeManager(EventBroadcaster* events)
{
    for (Metronome& metronome : m_metronomes)
    {
        metronome.reset();
        metronome.registerEvents(events);
    }
    // Setting a signature leaves m_playing alone, so even the default metronome waits for a
    // resume.
    setTimeSignature(DEFAULT_BPM, 4, 4, METRONOME_TYPE_DEFAULT);
}

MetronomeManager::~MetronomeManager()
{
    for (Metronome& metronome : m_metronomes)
        metronome.reset();
}

void MetronomeManager::update(f32 dt, MetronomeType type)
{
    if (type < METRONOME_TYPE_COUNT)
        m_metronomes[type].update(dt);
}

bool MetronomeManager::isPaused(MetronomeType type) const
{
    // The range test comes first and keeps the index inside the array; the type is unsigned, so it
    // also catches METRONOME_TYPE_INVALID.
    return type >= METRONOME_TYPE_COUNT || m_metronomes[type].m_playing == 0;
}

void MetronomeManager::pause(MetronomeType type)
{
    if (type < METRONOME_TYPE_COUNT)
        m_metronomes[type].m_playing = 0;
}

void MetronomeManager::resume(MetronomeType type)
{
    if (type < METRONOME_TYPE_COUNT)
        m_metronomes[type].m_playing = 1;
}

void MetronomeManager::setTimeSignature(u32 bpm, u32 beatsPerBar, u32 beatValue, MetronomeType type)
{
    if (type < METRONOME_TYPE_COUNT)
        m_metronomes[type].setTimeSignature(bpm, beatsPerBar, beatValue);
}

f32 MetronomeManager::getBarPercentage(f32 offset, f32 scale, int offsetInBeats, MetronomeType type) const
{
    // A paused or unknown type falls back to the default metronome without asking whether that one
    // plays; if it is paused too, the caller gets a phase that stands still.
    const Metronome& chosen = (type < METRONOME_TYPE_COUNT && m_metronomes[type].m_playing)
                                  ? m_metronomes[type]
                                  : m_metronomes[METRONOME_TYPE_DEFAULT];
    return chosen.getBarPercentage(offset, scale, offsetInBeats);
}

const Metronome* MetronomeManager::getMetronome(MetronomeType type) const
{
    return type < METRONOME_TYPE_COUNT ? &m_metronomes[type] : nullptr;
}

QAN_IMPLEMENT_SERIALIZE(MetronomeManager_Template)

void MetronomeManager_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_MEMBER(m_defaultBPM);
}

IRTTIObject* MetronomeManager_Template::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) MetronomeManager_Template();
}

} // namespace QAN
