// Fuzz entry point of the song timeline reader: the input is read as a
// cooked timeline file (an actor template holding the timeline) without size
// words and in load-in-place form, then loaded as the game loads it (linked,
// split, sorted, coaches cached) and deleted. Whatever the bytes, the reader
// stays inside them and gives either a timeline whose lists are no longer
// than the bytes could hold, or nothing.
//
// Seeds in corpus/timeline_reader are written by the timeline cooker from
// tools/timelinecook/samples/song.timeline.txt:
//   timelinecook cook song.timeline.txt song.bin
//   timelinecook cook --lip song.timeline.txt song.lip

#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"

#include "TimelineCook.h"

#include <cstdint>
#include <cstdlib>

namespace
{

void checkBounded(const QAN::QK_Timeline_Template& t, size_t size)
{
    const uint64_t items = uint64_t(t.getNbPictoClip()) + t.getNbMoveClip(QAN::MoveType_HandOnly) +
                           t.getNbMoveClip(QAN::MoveType_FullBody) + t.getNbLyricClip() + t.m_blocks.size() +
                           t.getNbLayer() + t.m_modelMoves.size() + t.m_kinectModelMoves.size() +
                           t.m_BlockModelMoves.size() + t.m_ModelPicto.size();
    if (items * 4 > size)
        abort();
    if (t.getNbBlockGoldmove() + t.getNbBlockKaraoke() > t.m_blocks.size())
        abort();
    for (QAN::TimelineBlock* block : t.m_blocks)
        if (uint64_t(block->getNbParameters()) * 4 > size)
            abort();
    if (t.getNbCoachs() > 6)
        abort();
    for (uint32_t i = 0; i < t.getNbMoveClip(QAN::MoveType_HandOnly); ++i)
        if (t.getMoveClip(QAN::MoveType_HandOnly, int(i))->m_coachId >= QAN::COACH_COUNT)
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    for (QANTools::TimelineForm form : {QANTools::TimelineForm::Cooked, QANTools::TimelineForm::CookedLoadInPlace})
    {
        QANTools::TimelineFile file = QANTools::readTimeline(data, uint32_t(size), form);
        if (file.timeline)
            checkBounded(*file.timeline, size);
        QANTools::destroyTimelineFile(file);
    }
    return 0;
}
