/*
 * Sets up the attributes of the test tag: the session order and three integers, all added with the
 * same arguments apart from the name.
 */
#include "online/tracking/QK_TrackingTag_TEST.h"

namespace QAN
{

QK_TrackingTag_TEST::QK_TrackingTag_TEST()
{
    m_SESSIONORDERID = addAttrib<TrackingTagAttrib_Int32>("SESSIONORDERID", 5, 0, nullptr);
    m_ATTRIB001 = addAttrib<TrackingTagAttrib_Int32>("ATTRIB001", 5, 0, nullptr);
    m_ATTRIB002 = addAttrib<TrackingTagAttrib_Int32>("ATTRIB002", 5, 0, nullptr);
    m_ATTRIB003 = addAttrib<TrackingTagAttrib_Int32>("ATTRIB003", 5, 0, nullptr);
}

} // namespace QAN
