#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"

namespace QANTest
{

// A flow node that counts the times it is switched on.
class CountingNode : public QAN::QK_GM_FlowNode
{
public:
    explicit CountingNode(const char* name) : QAN::QK_GM_FlowNode(name, nullptr) {}
    bool activate(int on, QAN::QK_GM_FlowNode* from) override
    {
        activations += on ? 1 : 0;
        return QAN::QK_GM_FlowNode::activate(on, from);
    }
    int activations = 0;
};

} // namespace QANTest
