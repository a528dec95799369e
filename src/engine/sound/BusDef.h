#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"

namespace QAN
{

class SoundModifier;

enum FilterType : s32
{
    FilterType_LowPass = 0,
    FilterType_HighPass = 1,
    FilterType_None = 2,
    FilterType_BandPass = 3,
    FilterType_Count = 4,
};

// One bus: where it feeds, its volume and filter, its modifiers and the
// output devices it may reach.
class BusDef
{
public:
    QAN_DECLARE_SERIALIZE()

    BusDef() = default;
    // Copies share the modifiers of the record they were copied from, which
    // keeps owning them.
    BusDef(const BusDef& other);
    BusDef& operator=(const BusDef& other);
    // A move takes the modifiers and their ownership along.
    BusDef(BusDef&& other) noexcept;
    BusDef& operator=(BusDef&& other) noexcept;
    ~BusDef();

    StringID m_name;
    vector<StringID> m_outputs;
    // Decibels; 0 is full volume.
    f32 m_volume = 0.f;
    FilterType m_filterType = FilterType_None;
    f32 m_filterFrequency = 1.f;
    f32 m_filterQ = 1.f;
    vector<SoundModifier*> m_modifiers;
    u32 m_outDevices = 0xFFFFFFFFu;

private:
    void releaseModifiers();
    // Every field; the modifiers are shared, not owned.
    void copyFields(const BusDef& other);

    // Modifiers this record read and must free (not those carved from a
    // load-in-place block, nor those of a copy).
    bool m_ownsModifiers = false;
};

} // namespace QAN
