#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModuleEvent.h"

namespace QAN
{

// The block and sequence marks of the alternating-block modes, sent by
// event-launcher bricks at the start and stop of a block or of a run of
// blocks. Their fields live for the broadcast only: none is serialised.

// A block begins; `m_blockNumber` counts the blocks of its sequence.
class QK_GameModuleEvent_PartyMaster_BeginBlock : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_PartyMaster_BeginBlock, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_PartyMaster_BeginBlock() = default;
    u32 m_blockNumber = 0;
};

class QK_GameModuleEvent_PartyMaster_EndBlock : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_PartyMaster_EndBlock, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_PartyMaster_EndBlock() = default;
    u32 m_blockNumber = 0;
};

// A sequence of `m_blockMaxNumber` blocks begins.
class QK_GameModuleEvent_PartyMaster_BeginSequence : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_PartyMaster_BeginSequence, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_PartyMaster_BeginSequence() = default;
    u32 m_sequenceNumber = 0;
    u32 m_blockMaxNumber = 0;
};

class QK_GameModuleEvent_PartyMaster_EndSequence : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_PartyMaster_EndSequence, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_PartyMaster_EndSequence() = default;
    u32 m_sequenceNumber = 0;
};

} // namespace QAN
