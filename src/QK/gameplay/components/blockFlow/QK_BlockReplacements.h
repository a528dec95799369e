#pragma once

#include "QK/gameplay/components/blockFlow/QK_BlockDescriptor.h"
#include "core/container/vector.h"

namespace QAN
{

// A block played by default and the blocks that may replace it.
class QK_BlockReplacements
{
public:
    QAN_DECLARE_SERIALIZE()

    QK_BlockDescriptor m_baseBlock;
    vector<QK_BlockDescriptor> m_altBlocks;
};

} // namespace QAN
