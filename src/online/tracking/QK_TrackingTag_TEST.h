#pragma once

#include "online/tracking/TrackingTagsClasses.h"

namespace QAN
{

// A tag for checking the tracking chain end to end.
class QK_TrackingTag_TEST : public QK_TrackingTag
{
public:
    QK_TrackingTag_TEST();

    static const char* getTagName() { return "__TEST__"; }
    const char* getName() const override { return getTagName(); }
    u32 getVersion() const override { return 1; }

    TrackingTagAttrib_Int32* m_SESSIONORDERID;
    TrackingTagAttrib_Int32* m_ATTRIB001;
    TrackingTagAttrib_Int32* m_ATTRIB002;
    TrackingTagAttrib_Int32* m_ATTRIB003;
};

} // namespace QAN
