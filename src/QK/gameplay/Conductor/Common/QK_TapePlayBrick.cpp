/*
 * Plays a labelled tape from a tape case over the brick's span. setup comes first, since without a
 * case and label the brick methods do nothing. prepareBrick notes the length and chains the loop,
 * startBrick plays and may seek, updateBrick feeds custom-clock tapes, and stopBrick stops the
 * tape only if m_stopTape is set.
 */
#include "QK/gameplay/Conductor/Common/QK_TapePlayBrick.h"

#include "engine/musicband/Conductor.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapeClock.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

namespace QK_TapePlayBrickImpl
{
// Shared by all bricks, so a new source or seed affects every later random seek.
QK_TapePlayBrick::RandomSource s_source = nullptr;
void* s_context = nullptr;
u32 s_state = 1;
} // namespace QK_TapePlayBrickImpl

void QK_TapePlayBrick::setRandomSource(RandomSource source, void* context)
{
    QK_TapePlayBrickImpl::s_source = source;
    QK_TapePlayBrickImpl::s_context = context;
}

void QK_TapePlayBrick::seedRandom(u32 seed)
{
    QK_TapePlayBrickImpl::s_state = seed;
}

u32 QK_TapePlayBrick::nextRandom()
{
    using namespace QK_TapePlayBrickImpl;
    if (s_source)
        return s_source(s_context);
    // The classic C library generator: 15 bits a draw.
    s_state = s_state * 1103515245u + 12345u;
    // From state 1 the next state is 1103527590, and the draw is 16838.
    return (s_state / 65536u) % 32768u;
}

void QK_TapePlayBrick::setup(TapeCase_Component* tapeCase, const String8& label, int randomSeek, int loop)
{
    m_tapeCase = tapeCase;
    m_label = label;
    m_randomSeek = randomSeek;
    m_loop = loop;
}

void QK_TapePlayBrick::prepareBrick(const BrickDescriptor& descriptor, MusicScoreType, const void*)
{
    if (!m_tapeCase || m_label.isEmpty())
        return;
    // Stored before the loop test, because updateBrick needs it for bricks that do not loop too.
    m_duration = descriptor.m_duration;
    Conductor* conductor = Conductor::getptr();
    if (!m_loop || m_loopChained || !conductor)
        return;
    m_loopChained = true;
    BlockDescriptor block;
    block.m_autoRemove = true;
    const u32 blockId = conductor->addBlock(MusicScoreType_Gameplay, block);
    BrickDescriptor next;
    // A brick at beat 32 lasting 16 puts its copy at 48; the copy chains the one at 64 when it is
    // prepared in turn.
    next.m_absoluteStartBeat = descriptor.m_absoluteStartBeat + descriptor.m_duration;
    next.m_duration = descriptor.m_duration;
    next.m_localStartBeat = 0;
    next.m_prefetchDuration = 8;
    if (QK_TapePlayBrick* copy = conductor->addBrick<QK_TapePlayBrick>(MusicScoreType_Gameplay, blockId, next))
        copy->setup(m_tapeCase, m_label, m_randomSeek, m_loop);
}

void QK_TapePlayBrick::startBrick()
{
    if (!m_tapeCase || m_label.isEmpty())
        return;
    const Tape* tape = m_tapeCase->getTape(m_label);
    // An unknown label counts as the engine clock, so play is still called with it, but the seek
    // below is skipped.
    const TapeClock clock = tape ? tape->getTapeClock() : TapeClock_Engine;
    if (clock == TapeClock_ConductorGameplay)
        m_tapeCase->playOnBrick(m_label, MusicScoreType_Gameplay);
    else if (clock == TapeClock_ConductorMenu)
        m_tapeCase->playOnBrick(m_label, MusicScoreType_Menu);
    else
        m_tapeCase->play(m_label);
    if (!m_randomSeek || !tape)
        return;
    // A tape shorter than two ticks has no middle half to pick from.
    const s32 duration = tape->getDuration();
    if (duration < 2)
        return;
    // A duration of 100 gives 25 plus 0 to 49, so 25 to 74. The check above keeps duration / 2 at
    // 1 or more, so the modulo never divides by zero.
    if (TapePlayer* player = m_tapeCase->getTapePlayer(tape))
        player->seek(f64(duration / 4 + s32(nextRandom() % u32(duration / 2))));
}

bool QK_TapePlayBrick::customRatio(f32 localBeat, s32 duration, f32& ratio)
{
    // Written as a negated range so that a NaN beat is refused as well.
    if (duration <= 0 || !(localBeat > 0.0f && localBeat < f32(duration)))
        return false;
    ratio = localBeat / f32(duration);
    // Float rounding must not reach either end.
    return ratio > 0.0f && ratio < 1.0f;
}

void QK_TapePlayBrick::updateBrick(f32 localBeat)
{
    if (!m_tapeCase || m_label.isEmpty())
        return;
    const Conductor* conductor = Conductor::getptr();
    if (!conductor || !conductor->isPlaying(MusicScoreType_Gameplay))
        return;
    f32 ratio = 0.0f;
    if (!customRatio(localBeat, m_duration, ratio))
        return;
    const Tape* tape = m_tapeCase->getTape(m_label);
    if (tape && tape->getTapeClock() == TapeClock_Custom)
        m_tapeCase->m_customProgressionRatio = ratio;
}

void QK_TapePlayBrick::stopBrick()
{
    if (m_tapeCase && !m_label.isEmpty() && m_stopTape)
        m_tapeCase->stop(m_label);
}

} // namespace QAN
