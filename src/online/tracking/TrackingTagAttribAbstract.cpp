/*
 * Holds what the attribute kinds share: construction, reset and the choice between the value's own
 * text and the default. Derived classes supply the inner methods these call.
 */
#include "online/tracking/TrackingTagAttribAbstract.h"

#include "core/strings/StringID.h"

namespace QAN
{

// A null default means there is none, whereas "" is a default that is set and sends an empty text.
TrackingTagAttribAbstract::TrackingTagAttribAbstract(const char* name, u32 serializedLength, int persistent,
                                                     const char* serializedDefault)
    : m_name(name), m_isPersistent(persistent ? 1 : 0), m_serializedLength(serializedLength),
      m_serializedDefaultIsSet(serializedDefault ? 1 : 0), m_serializedDefault(serializedDefault ? serializedDefault : "")
{
}

u32 TrackingTagAttribAbstract::getAttribTypeId() const
{
    static const u32 id = StringID("Abstract").getId();
    return id;
}

void TrackingTagAttribAbstract::reset()
{
    if (m_isPersistent)
        return;
    m_isSet = 0;
    innerReset();
}

void TrackingTagAttribAbstract::serializeValue(String8& out)
{
    // With default "0" an unset attribute sends "0"; without a default, the cleared value itself
    // is formatted.
    if (m_isSet || !m_serializedDefaultIsSet)
        innerSerializeValue(out);
    else
        out = m_serializedDefault;
}

} // namespace QAN
