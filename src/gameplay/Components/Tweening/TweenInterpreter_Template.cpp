/*
 * Reads a list of tween sets, prepares them for playback and finds one by name with a linear
 * search.
 */
#include "gameplay/Components/Tweening/TweenInterpreter_Template.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(TweenInterpreter_Template)

void TweenInterpreter_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if ((flags & 0x1) && !(serializer->m_properties & CSerializerObject::Property_NoPostLoad))
        m_instructionSets.clear();
    QAN_SERIALIZE_CONTAINER(m_instructionSets);
}

void TweenInterpreter_Template::onTemplateLoaded()
{
    // Needed before playback: this computes the durations, and a set whose duration is still 0
    // plays nothing.
    for (u32 i = 0; i < m_instructionSets.size(); ++i)
        m_instructionSets[i].onTemplateLoaded();
}

u32 TweenInterpreter_Template::getSetIndex(const StringID& name) const
{
    for (u32 i = 0; i < m_instructionSets.size(); ++i)
        if (m_instructionSets[i].m_name == name)
            return i;
    // Callers must test for this value before indexing the list.
    return InvalidIndex;
}

} // namespace QAN
