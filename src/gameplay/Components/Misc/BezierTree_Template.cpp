/*
 * Reads, loads and unloads the data that the branches of one tree share, and owns the component
 * templates listed in it. Reading checks the sample count and link mode as they arrive and reports
 * bad values to the serializer. Loading passes the resource container to the component templates
 * and then prepares the tween sets.
 */
#include "gameplay/Components/Misc/BezierTree_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "gameplay/Components/Misc/BezierBranchComponent.h"

namespace QAN
{

BezierTree_Template::~BezierTree_Template()
{
    for (BezierBranchComponent_Template*& t : m_branchComponents)
    {
        deleteCategory(t);
        t = nullptr;
    }
}

QAN_IMPLEMENT_SERIALIZE(BezierTree_Template)

void BezierTree_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_sampleCount);
    // 1024 passes and 1025 is rejected; writing leaves the value unchecked.
    if (serializer->isReading() && m_sampleCount > MaxSampleCount)
        serializer->rejectValue("Bezier tree: more than 1024 samples per edge");
    QAN_SERIALIZE_MEMBER(m_widthForAABB);
    QAN_SERIALIZE_MEMBER(m_linkMainBranch);
    if (serializer->isReading() && u32(m_linkMainBranch) > LinkMode_TagOnly)
        serializer->rejectValue("Bezier tree: link mode is not 0, 1 or 2");
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_branchComponents, BezierBranchComponent_Template::getFactory());
    QAN_SERIALIZE_OBJECT(m_tweenInterpreter);
    QAN_SERIALIZE_MEMBER(m_lengthCursorInput);
}

bool BezierTree_Template::onTemplateLoaded(ResourceContainer* resources)
{
    bool ok = true;
    // The call stands left of && so that a template still loads after an earlier one failed; null
    // entries do not count as failures.
    for (BezierBranchComponent_Template* t : m_branchComponents)
        if (t)
            ok = t->onTemplateLoaded(resources) && ok;
    m_tweenInterpreter.onTemplateLoaded();
    return ok;
}

void BezierTree_Template::onTemplateDelete(ResourceContainer* resources)
{
    for (BezierBranchComponent_Template* t : m_branchComponents)
        if (t)
            t->onTemplateDelete(resources);
}

} // namespace QAN
