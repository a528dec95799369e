/*
 * Holds the animation entries, bank swaps and resources that the actors of one template share.
 * postSerialize has to run after loading, since it builds the name maps that SubAnimSet searches.
 * A swap replaces one bank id by another through a map built from its redirect list.
 */
#include "engine/animation/SubAnimSet_Template.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(IdRedirect)

void IdRedirect::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_src);
    QAN_SERIALIZE_MEMBER(m_dst);
}

QAN_IMPLEMENT_SERIALIZE(BankIdChange)

void BankIdChange::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_CONTAINER(m_idRedirect);
}

// Has to run again after a change to m_idRedirect, because processId reads just the map.
void BankIdChange::computeData()
{
    m_stateId2Id.clear();
    for (const IdRedirect& redirect : m_idRedirect)
        m_stateId2Id.set(redirect.m_src.getId(), redirect.m_dst.getId());
}

// One lookup, with no chaining: given A to B and B to C, A becomes B. An id without a redirect is
// left unchanged.
bool BankIdChange::processId(StringID& id) const
{
    const s32 at = m_stateId2Id.find(id.getId());
    if (at < 0)
        return false;
    id = StringID(m_stateId2Id.getAt(u32(at)));
    return true;
}

void BankIdChange::onTemplateDelete() { m_stateId2Id = KeyArray<u32>(); }

QAN_IMPLEMENT_SERIALIZE(SubAnimSet_Template)

void SubAnimSet_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_subAnimList);
    QAN_SERIALIZE_CONTAINER(m_bankIdChangeList);
    QAN_SERIALIZE_OBJECT(m_animResourcePackage);
}

void SubAnimSet_Template::postSerialize(ResourceContainer* container)
{
    m_animResourcePackage.fillSkeletonAndAnimResources(container);
    // Makes the next SubAnimSet::resolveMarkers fill the freshly loaded entries.
    m_markerResolved = 0;
    m_nameToSubAnim.clear();
    for (u32 i = 0; i < m_subAnimList.size(); ++i)
        m_nameToSubAnim.set(m_subAnimList[i].m_friendlyName.getId(), int(i));
    m_nameToBankIdChange.clear();
    for (u32 i = 0; i < m_bankIdChangeList.size(); ++i)
    {
        m_nameToBankIdChange.set(m_bankIdChangeList[i].m_name.getId(), int(i));
        m_bankIdChangeList[i].computeData();
    }
}

void SubAnimSet_Template::onTemplateDelete()
{
    m_animResourcePackage.m_nameToTrack = KeyArray<ResourceID>();
    m_nameToSubAnim = KeyArray<int>();
    m_nameToBankIdChange = KeyArray<int>();
    for (BankIdChange& change : m_bankIdChangeList)
        change.onTemplateDelete();
}

// The first active swap that knows the id wins and later ones are not applied to its result;
// indices outside the list are skipped.
bool SubAnimSet_Template::processBankIdChange(SafeArray<u32> changes, StringID& id) const
{
    for (u32 index : changes)
        if (index < m_bankIdChangeList.size() && m_bankIdChangeList[index].processId(id))
            return true;
    return false;
}

} // namespace QAN
