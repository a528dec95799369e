#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"

namespace QAN
{

// Which of a module's flow nodes are live when the module starts with this
// configuration.
class QK_GameModuleStartupConfig : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModuleStartupConfig, IRTTIObject)

public:
    // Each index at most once.
    void addActiveNodeAtstart(u32 nodeIndex)
    {
        if (m_nodesAtStart.find(nodeIndex) < 0)
            m_nodesAtStart.push_back(nodeIndex);
    }
    bool hasNode(u32 nodeIndex) const { return m_nodesAtStart.find(nodeIndex) >= 0; }

    vector<u32> m_nodesAtStart;
};

} // namespace QAN
