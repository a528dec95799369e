/*
 * Implements saving and text output for the single-value attributes. Each serialize handles both
 * directions through one call, with the archive deciding whether the value is read or written.
 */
#include "online/tracking/TrackingTagAttrib_Int32.h"

#include "core/archive/ArchiveMemory.h"
#include "online/tracking/TrackingSerializer.h"

namespace QAN
{

TrackingTagAttrib_Int32& TrackingTagAttrib_Int32::operator+=(int amount)
{
    // Counters wrap as the console's 32-bit ints did, without the undefined
    // behaviour of a signed overflow.
    m_value = s32(u32(m_value) + u32(amount));
    // Adding 0 also marks the attribute given, so its 0 is sent instead of the default text.
    m_isSet = 1;
    return *this;
}

void TrackingTagAttrib_Int32::serialize(ArchiveMemory& archive) { archive.serialize(m_value); }

// The cast selects the int overload exactly, whatever type s32 stands for.
void TrackingTagAttrib_Int32::innerSerializeValue(String8& out) { QK_TrackingSerializer::serialize(out, int(m_value)); }

void TrackingTagAttrib_Bool::innerSerializeValue(String8& out) { QK_TrackingSerializer::serialize(out, m_value != 0); }

void TrackingTagAttrib_String8::serialize(ArchiveMemory& archive) { m_value.serialize(archive); }

void TrackingTagAttrib_LocalisationId::serialize(ArchiveMemory& archive) { archive.serialize(m_value.value); }

void TrackingTagAttrib_LocalisationId::innerSerializeValue(String8& out) { QK_TrackingSerializer::serialize(out, m_value); }

void TrackingTagAttrib_U64ID::serialize(ArchiveMemory& archive)
{
    // The archive takes its argument by reference, so a local of the exact type is passed and
    // copied back, which is what stores a loaded value.
    unsigned long long value = m_value;
    archive.serialize(value);
    m_value = value;
}

void TrackingTagAttrib_U64ID::innerSerializeValue(String8& out)
{
    // The id 0x0000000100000002 gives "1-2", and 5 gives "0-5": neither half is padded.
    out.setTextFormat("%u-%u", u32(m_value >> 32), u32(m_value));
}

} // namespace QAN
