// Fuzz entry point of the localisation table reader: the input is a whole
// ".lng" file. Whatever the bytes, the reader stays inside them and keeps no
// language outside the known ones; a table it accepts writes back to bytes
// that read again into the same languages and lines.
//
// Seeds in corpus/localisation_table are written by the table tool:
//   lngpack table tools/lngpack/samples/sample.txt sample.lng
// noflags.lng and partialflag.lng are sample.lng cut after its audio paths and
// two bytes into its first region flag.

#include "core/AdaptersInterfaces/QAN_LANGUAGE.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/localisation/LocalisationTemplate.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::ArchiveMemory in(data, uint32_t(size));
    QAN::Localisation_Template table;
    table.serialize(in);
    for (const auto& entry : table.m_mapDataTextByLanguages)
        if (entry.first < 0 || entry.first >= QAN_LANGUAGE_COUNT)
            abort();
    if (in.hasError())
        return 0;
    QAN::ArchiveMemory out;
    table.serialize(out);
    if (out.hasError())
        abort();
    QAN::ArchiveMemory again(out.getData(), out.getSize());
    QAN::Localisation_Template back;
    back.serialize(again);
    if (again.hasError() || back.m_mapDataTextByLanguages.size() != table.m_mapDataTextByLanguages.size())
        abort();
    for (const auto& entry : table.m_mapDataTextByLanguages)
    {
        auto other = back.m_mapDataTextByLanguages.find(entry.first);
        if (other == back.m_mapDataTextByLanguages.end() || other->second.size() != entry.second.size())
            abort();
    }
    return 0;
}
