// Fuzz entry point of the tape readers: the input is read as a cooked tape
// without size words, as a cooked tape in load-in-place form, as a tape
// blob, and as the cooked rack of a tape case. Whatever the bytes, the
// readers stay inside them and either give a tape (or rack) whose lists are
// no longer than the bytes could hold, or nothing.
//
// Seeds in corpus/tape_reader are written by the tape cooker from
// tools/tapecook/samples/allclips.tape.txt:
//   tapecook cook allclips.tape.txt allclips.bin
//   tapecook cook --lip allclips.tape.txt allclips.lip
//   tapecook cook --blob allclips.tape.txt allclips.blob
//   tapecook rack menu.rack.txt menu.rack

#include "core/Blob.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/tapes/ClipFactory.h"
#include "engine/tapes/ClipWithActor.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/components/TapeCase_Component.h"

#include "FuzzSerializable.h"

#include <cstdint>
#include <cstdlib>

namespace
{

// Every list entry took at least one tagged or cooked word of the input.
void checkBounded(const QAN::Tape& tape, size_t size)
{
    if (uint64_t(tape.getClipCount()) * 4 > size || uint64_t(tape.m_tracks.size()) * 4 > size)
        abort();
    for (uint32_t i = 0; i < tape.getClipCount(); ++i)
    {
        const auto* clip = QAN::DynamicCast<QAN::ClipWithActor>(tape.getClip(i));
        if (clip && uint64_t(clip->m_actorObjectPaths.size()) * 4 > size)
            abort();
    }
    (void)tape.getStart();
    (void)tape.getDuration();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static QAN::ObjectFactory factory("TapeClipFactory");
    if (factory.getRegisteredCount() == 0)
        QAN::registerTapeClips(factory);
    QAN::Tape::setClipFactory(&factory);
    using QAN::TemplateDatabase;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<QAN::Tape>();
    for (bool inPlace : {false, true})
    {
        QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(data, uint32_t(size), info)
                                      : TemplateDatabase::readTemplateBinary(data, uint32_t(size), info);
        if (!t)
            continue;
        checkBounded(*static_cast<QAN::Tape*>(t), size);
        TemplateDatabase::destroyTemplate(t);
    }
    QAN::Tape tape;
    QAN::Blob blob(data, uint32_t(size), true);
    if (tape.fillFromBlob(&blob))
        checkBounded(tape, size);
    else if (tape.getClipCount() != 0 || !tape.m_tracks.empty())
        abort(); // a failed read leaves nothing behind

    QAN::TapeCase_Template rack;
    QANFuzz::readSerializableInto(rack, data, uint32_t(size));
    QAN::vector<const QAN::TapeEntry*> entries;
    rack.getTapeEntries(entries);
    // Groups and entries may be framed in no bytes at all: the serializer
    // holds their counts to the bytes left plus its budget of such elements.
    const uint64_t most = size + QAN::CSerializerObject::UnbackedElementBudget;
    if (rack.m_tapeRack.size() > most || entries.size() > most)
        abort();
    for (const QAN::TapeEntry* entry : entries)
        if (entry->m_group >= rack.m_tapeRack.size())
            abort();
    return 0;
}
