#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

// One news item: when it was written (calendar seconds), its category and
// its texts.
class NewsMessage : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(NewsMessage, IRTTIObject)

public:
    NewsMessage() = default;
    ~NewsMessage() override = default;

    s32 m_timestamp = 0;
    StringID m_categoryID;
    String8 m_title;
    String8 m_body;
};

} // namespace QAN
