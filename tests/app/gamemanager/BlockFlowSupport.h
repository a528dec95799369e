#pragma once
// Block flows written in a line per block, for the alternating-block modes'
// tests.
#include "core/Types.h"
#include "QK/gameplay/components/blockFlow/QK_BlockDescriptor.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowTemplate.h"
#include "QK/gameplay/components/blockFlow/QK_BlockReplacements.h"

#include <vector>

namespace QANTest
{

inline QAN::QK_BlockDescriptor block(const char* song, s32 first, s32 last, bool songSwitch = false)
{
    QAN::QK_BlockDescriptor b;
    b.m_songName = song;
    b.m_frstBeat = first;
    b.m_lastBeat = last;
    b.m_songSwitch = songSwitch ? 1 : 0;
    return b;
}

// One block of a flow: the main song's beats, and the alternative that
// replaces it, if any.
struct FlowBlock
{
    const char* song;
    s32 first, last;
    const char* altSong = nullptr;
    s32 altFirst = 0, altLast = 0;
    bool altSwitch = false;
};

inline void fillFlow(QAN::QK_BlockFlowTemplate& flow, const std::vector<FlowBlock>& blocks)
{
    flow.m_isMashUp = 1;
    flow.m_blockVector.clear();
    for (const FlowBlock& b : blocks)
    {
        QAN::QK_BlockReplacements& r = flow.m_blockVector.emplace_back();
        r.m_baseBlock = block(b.song, b.first, b.last);
        if (b.altSong)
            r.m_altBlocks.push_back(block(b.altSong, b.altFirst, b.altLast, b.altSwitch));
    }
}

} // namespace QANTest
