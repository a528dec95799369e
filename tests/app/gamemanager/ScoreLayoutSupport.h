#pragma once

// The gameplay score as text, for tests of the bricks that modes lay out.

#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/Conductor/Common/QK_TapePlayBrick.h"
#include "QK/gameplay/Conductor/Common/QK_VideoFadeBrick.h"
#include "QK/gameplay/Conductor/Common/QK_VideoModifierBrick.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_HarlequinBrick.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "engine/musicband/Block.h"
#include "engine/musicband/Brick.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/MusicScore.h"
#include "engine/musicband/VexoBrick.h"

#include <string>
#include <vector>

namespace QANTest
{

// What an event launcher sends: the block and sequence marks with their
// numbers, the party master's choice events, the map transition's end.
inline std::string launchedEvent(const QAN::Event* event)
{
    using namespace QAN;
    if (!event)
        return "-";
    if (const auto* e = DynamicCast<QK_GameModuleEvent_PartyMaster_BeginBlock>(event))
        return "begin-block " + std::to_string(e->m_blockNumber);
    if (const auto* e = DynamicCast<QK_GameModuleEvent_PartyMaster_EndBlock>(event))
        return "end-block " + std::to_string(e->m_blockNumber);
    if (const auto* e = DynamicCast<QK_GameModuleEvent_PartyMaster_BeginSequence>(event))
        return "begin-sequence " + std::to_string(e->m_sequenceNumber) + "/" + std::to_string(e->m_blockMaxNumber);
    if (const auto* e = DynamicCast<QK_GameModuleEvent_PartyMaster_EndSequence>(event))
        return "end-sequence " + std::to_string(e->m_sequenceNumber);
    if (const auto* e = DynamicCast<QK_GameModuleEvent_PartyMaster_BeginChoice>(event))
        return "begin-choice " + std::to_string(e->m_absoluteBeat) + "+" + std::to_string(e->m_duration);
    if (DynamicCast<QK_GameModuleEvent_PartyMaster_EndChoice>(event))
        return "end-choice";
    if (DynamicCast<QK_GameModuleEvent_PartyMaster_NoChoice>(event))
        return "no-choice";
    if (const auto* e = DynamicCast<QK_GameModuleEvent_PartyMaster_SetChoice>(event))
        return "set-choice " + std::to_string(e->m_choice);
    if (DynamicCast<QK_GameModuleEvent_PartyMaster_HideNextMove>(event))
        return "hide-next-move";
    if (DynamicCast<QK_GameModuleEvent_PartyMaster_lastChoice>(event))
        return "last-choice";
    if (DynamicCast<QK_GameModuleEvent_PartyMaster_SendAnim>(event))
        return "send-anim";
    if (const auto* e = DynamicCast<QK_UIEventBase>(event))
        return e->m_Tag == QK_UIEventBase::s_TranstionEndMap ? "transition-end" : "ui";
    return "other";
}

// Every brick of the gameplay score, block by block: its name (a timeline
// brick's with its item type, a video's with its channel, a modifier's and
// a fade's with their channel and values, a harlequin brick's with its type
// and song, a launcher's with its start and stop events, a tape's with its
// label) and its beats (absolute, local, duration, prefetch).
inline std::vector<std::string> scoreLayout(const QAN::Conductor& conductor)
{
    using namespace QAN;
    std::vector<std::string> out;
    const MusicScore* score = conductor.getScore(MusicScoreType_Gameplay);
    for (const Block* block : score->getBlocks())
        for (const Brick* brick : block->getBricks())
        {
            const ConductorBrick* impl = brick->getImplementation();
            std::string name = impl->getBrickName().cStr();
            if (const auto* timeline = dynamic_cast<const QK_TimelineBrick*>(impl))
                name += " " + std::to_string(u32(timeline->getType()));
            if (const auto* video = dynamic_cast<const VexoBrick*>(impl))
                name += std::string(" ") + video->getChannelID().cStr();
            if (const auto* modifier = dynamic_cast<const QK_VideoModifierBrick*>(impl))
                name += std::string(" ") + modifier->m_channelId.cStr() + " " + std::to_string(modifier->m_renderQuadRatio);
            if (const auto* fade = dynamic_cast<const QK_VideoFadeBrick*>(impl))
                name += std::string(" ") + fade->m_channelId.cStr() + " " + std::to_string(fade->m_AlphaStart) + ">" +
                        std::to_string(fade->m_AlphaStop);
            if (const auto* herald = dynamic_cast<const QK_HarlequinBrick*>(impl))
                name += " " + std::to_string(u32(herald->m_brickType)) + " " + herald->getBrickInfos().cStr();
            if (const auto* launcher = dynamic_cast<const QK_EventLauncherBrick*>(impl))
                name += " " + launchedEvent(launcher->getEvent(OnStart)) + " | " + launchedEvent(launcher->getEvent(OnStop));
            if (const auto* tape = dynamic_cast<const QK_TapePlayBrick*>(impl))
                name += std::string(" ") + tape->m_label.cStr();
            const BrickDescriptor& d = brick->getDescriptor();
            out.push_back(name + " @" + std::to_string(d.m_absoluteStartBeat) + "," + std::to_string(d.m_localStartBeat) +
                          "," + std::to_string(d.m_duration) + "," + std::to_string(d.m_prefetchDuration));
        }
    return out;
}

} // namespace QANTest
