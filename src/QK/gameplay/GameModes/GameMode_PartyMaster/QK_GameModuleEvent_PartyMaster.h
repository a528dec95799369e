#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModuleEvent.h"
#include "core/strings/String8.h"

namespace QAN
{

class ObjectFactory;

// The party-master events that event lists may name, into an events factory.
void registerPartyMasterEvents(ObjectFactory& factory);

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

// The choice events of the party-master mode, between its conductor
// bricks, its gameplay state and the party master's remote screen. Like the
// marks above they are sent and heard at once, their fields never
// serialised.

#define QK_DECLARE_PARTYMASTER_SIGNAL(ClassName)                                   \
    class ClassName : public QK_GameModuleEvent                                    \
    {                                                                              \
        QAN_DECLARE_EVENT(ClassName, QK_GameModuleEvent)                           \
                                                                                   \
    public:                                                                        \
        ClassName() = default;                                                     \
    };

// A coming block's preview coach was added on channel `m_previewSlot`.
class QK_GameModuleEvent_PartyMaster_PreparePreview : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_PartyMaster_PreparePreview, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_PartyMaster_PreparePreview() = default;
    QK_GameModuleEvent_PartyMaster_PreparePreview(QK_GameModule* module, QK_GameScreen* screen)
    {
        m_gameModule = module;
        m_gameScreen = screen;
    }
    void setDanceStepName(const String8& name) { m_danceStepName = name; }
    void setPreviewName(const String8& name) { m_previewName = name; }

    u32 m_previewSlot = 0;
    int m_absoluteBeat = 0;
    int m_duration = 0;
    u32 m_qkVersion = 0;
    int m_isSongSwitch = 0;
    String8 m_danceStepName;
    String8 m_previewName;
};

// The choice window of the next block opens for `m_duration` beats.
class QK_GameModuleEvent_PartyMaster_BeginChoice : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_PartyMaster_BeginChoice, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_PartyMaster_BeginChoice() = default;
    int m_absoluteBeat = 0;
    int m_duration = 0;
};

// A block with nothing to choose begins.
class QK_GameModuleEvent_PartyMaster_NoChoice : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_PartyMaster_NoChoice, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_PartyMaster_NoChoice() = default;
    int m_absoluteBeat = 0;
    int m_duration = 0;
};

// The coach of the next block: a candidate slot 0 to 3, or -1 for the main
// coach.
class QK_GameModuleEvent_PartyMaster_SetChoice : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_PartyMaster_SetChoice, QK_GameModuleEvent)

public:
    static constexpr int NO_CHOICE = -1;

    QK_GameModuleEvent_PartyMaster_SetChoice() = default;
    QK_GameModuleEvent_PartyMaster_SetChoice(QK_GameModule* module, QK_GameScreen* screen)
    {
        m_gameModule = module;
        m_gameScreen = screen;
    }
    int m_choice = NO_CHOICE;
};

// The party master's pick on the remote screen (a position 0 to 3), sent by
// the choice panel the master validated.
class QK_GameModuleEvent_PartyMaster_InputChoice : public QK_GameModuleEvent_PartyMaster_SetChoice
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_PartyMaster_InputChoice, QK_GameModuleEvent_PartyMaster_SetChoice)

public:
    QK_GameModuleEvent_PartyMaster_InputChoice() = default;
};

// The choice window closes.
QK_DECLARE_PARTYMASTER_SIGNAL(QK_GameModuleEvent_PartyMaster_EndChoice)
// Two beats before a block ends: the next-move widget goes.
QK_DECLARE_PARTYMASTER_SIGNAL(QK_GameModuleEvent_PartyMaster_HideNextMove)
// The map's last choice is behind.
QK_DECLARE_PARTYMASTER_SIGNAL(QK_GameModuleEvent_PartyMaster_lastChoice)
// The music starts, and ends.
QK_DECLARE_PARTYMASTER_SIGNAL(QK_GameModuleEvent_PartyMaster_StartMap)
QK_DECLARE_PARTYMASTER_SIGNAL(QK_GameModuleEvent_PartyMaster_EndMap)
// The last beat of a choice window: the picked panel leaves.
QK_DECLARE_PARTYMASTER_SIGNAL(QK_GameModuleEvent_PartyMaster_SendAnim)
// Known to the factories; nothing sends or hears it.
QK_DECLARE_PARTYMASTER_SIGNAL(QK_GameModuleEvent_PartyMaster_IsReady)

#undef QK_DECLARE_PARTYMASTER_SIGNAL

} // namespace QAN
