#pragma once

#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "engine/localisation/LocalisationTemplate.h"

namespace QAN
{

class ArchiveMemory;

// A text shown to the player: a localised line when an id is set, else the
// literal default text. Once an id is set the default is never a fallback, so
// a missing line shows as its marker instead of hiding behind stale text.
class SmartLocId
{
public:
    SmartLocId() = default;
    explicit SmartLocId(const String8& text) : m_defaultText(text) {}
    SmartLocId(const SmartLocId&) = default;
    SmartLocId& operator=(const SmartLocId&) = default;

    String8 getText() const;

    // Cooked form: default text, then the id's u32 value.
    void serialize(ArchiveMemory& archive);
    // The same form as an object of cooked data.
    QAN_DECLARE_SERIALIZE()

    String8 m_defaultText;
    LocalisationId m_locId;
};

} // namespace QAN
