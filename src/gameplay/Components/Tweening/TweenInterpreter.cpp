/*
 * Turns the metronome's bar phase into a time within the set and evaluates the steps from the
 * beginning up to that time. Nothing carries over between evaluations except the offset, so jumps
 * in either direction work alike.
 */
#include "gameplay/Components/Tweening/TweenInterpreter.h"

#include "engine/singleton/Singletons.h"
#include "engine/sound/MetronomeManager.h"
#include "gameplay/Components/Tweening/TweenInstructionSet_Template.h"
#include "gameplay/Components/Tweening/TweenInstruction_Template.h"

namespace QAN
{

f32 TweenInterpreter::getBarPercentage(f32 offset) const
{
    const MetronomeManager* metronomes = Singletons::get()->m_MetronomeManager;
    if (!metronomes || !m_instructionSet)
        return 0.0f;
    return metronomes->getBarPercentage(offset, m_instructionSet->m_syncRatio, 0, METRONOME_TYPE_DEFAULT);
}

void TweenInterpreter::initSync()
{
    if (m_instructionSet)
        jumpToTime(m_syncOffset * m_instructionSet->getDuration());
}

void TweenInterpreter::computeSyncOffset()
{
    // Adds what the phase lacks to a whole: at phase 0.3 the offset grows by 0.7. It adds to the
    // present offset, so a repeated call shifts it again.
    m_syncOffset += 1.0f - getBarPercentage(0.0f);
}

void TweenInterpreter::update(f32 /*dt*/)
{
    if (m_instructionSet)
        jumpToTime(getBarPercentage(m_syncOffset) * m_instructionSet->getDuration());
}

void TweenInterpreter::jumpToTime(f32 time)
{
    TweenCoordinates c;
    // An empty or refused set plays nothing: the coordinates stay at rest.
    if (m_instructionSet && m_instructionSet->isPlayable())
    {
        f32 r = time;
        const auto& steps = m_instructionSet->m_instructions;
        for (u32 i = 0; i < steps.size(); ++i)
        {
            const TweenInstruction_Template* step = steps[i];
            if (!step)
                continue;
            const f32 duration = step->getDuration();
            // With steps of 1 and 2 seconds, time 1.5 ends the first and plays the second at 0.5 /
            // 2 = 0.25. A time beyond the last step leaves the end state of them all.
            if (r > duration)
            {
                step->executeEnd(c);
                r -= duration;
            }
            else
            {
                step->execute(r / duration, c);
                break;
            }
        }
    }
    m_currentCoordinates = c;
}

} // namespace QAN
