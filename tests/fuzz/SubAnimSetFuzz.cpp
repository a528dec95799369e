// Fuzz entry point of the cooked sub-animation sets: the same bytes read as
// a set template and as a set's instance data, each in the plain form and in
// the form with size words (skipped, the record sizes being another
// layout's). Whatever the bytes, every read must stay inside them and end
// cleanly or in the serializer's sticky error, and a set bound to a template
// that read cleanly must answer its name queries.
//
// The seed corpus is made by datacook from short sources:
//   datacook subanimset SOURCE tests/fuzz/corpus/sub_anim_set/template
//   datacook subanimset --lip SOURCE tests/fuzz/corpus/sub_anim_set/template.lip
//   datacook subanimset --instance SOURCE tests/fuzz/corpus/sub_anim_set/instance

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/animation/SubAnimSet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

template <typename T>
bool readSet(T& object, const uint8_t* data, size_t size, bool sizeWords)
{
    QAN::ArchiveMemory archive(data, static_cast<u32>(size));
    QAN::CSerializerObjectBinary reader;
    if (sizeWords)
        reader.m_properties |= QAN::CSerializerObject::Property_ObjectSizeWord;
    reader.Init(&archive, 0);
    if (sizeWords)
    {
        u32 block = 0;
        reader.Serialize(nullptr, block);
    }
    object.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
    return !reader.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    for (bool sizeWords : {false, true})
    {
        QAN::SubAnimSet_Template tpl;
        if (readSet(tpl, data, size, sizeWords))
        {
            tpl.postSerialize(nullptr);
            QAN::SubAnimSet set;
            set.setTemplate(&tpl);
            if (set.getSubAnimCount() != tpl.m_subAnimList.size())
                abort();
            for (const QAN::SubAnim_Template& entry : tpl.m_subAnimList)
                if (set.getSubAnimIndex(entry.m_friendlyName) < 0)
                    abort();
        }
        QAN::SubAnimSet instance;
        readSet(instance, data, size, sizeWords);
    }
    return 0;
}
