#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimResourcePackage.h"
#include "engine/animation/SubAnim_Template.h"

namespace QAN
{

class ResourceContainer;

// One bank id replaced by another.
class IdRedirect
{
public:
    QAN_DECLARE_SERIALIZE()

    StringID m_src;
    StringID m_dst;
};

// A named swap of texture banks.
class BankIdChange
{
public:
    QAN_DECLARE_SERIALIZE()

    // The lookup map from the cooked list; a repeated source keeps its last
    // destination.
    void computeData();
    // Replaces `id` by its destination when it is a source of the swap.
    bool processId(StringID& id) const;
    void onTemplateDelete();

    StringID m_name;
    vector<IdRedirect> m_idRedirect;
    KeyArray<u32> m_stateId2Id;
};

// The cooked half of a character's animations, shared by every actor made
// from the owning component template: the named animations, the bank swaps
// and the template's files.
class SubAnimSet_Template
{
public:
    QAN_DECLARE_SERIALIZE()

    // After the owning template is loaded: requests skeleton and tracks and
    // builds the name maps (markers to be resolved again).
    void postSerialize(ResourceContainer* container);
    void onTemplateDelete();
    // Applies the first swap of `changes` that maps `id` (one redirection).
    bool processBankIdChange(SafeArray<u32> changes, StringID& id) const;

    vector<SubAnim_Template> m_subAnimList;
    vector<BankIdChange> m_bankIdChangeList;
    AnimResourcePackage m_animResourcePackage;
    KeyArray<int> m_nameToSubAnim;
    KeyArray<int> m_nameToBankIdChange;
    // Written by whichever actor resolves first; shared by all.
    mutable u32 m_markerResolved = 0;
};

} // namespace QAN
