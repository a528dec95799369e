// Fuzz entry point of the alias table reader: the input is a whole
// "common.alias8" file. Whatever the bytes, the reader stays inside them; a
// table it accepts writes back (at its own version) to bytes that read again
// into the same number of aliases.
//
// Seeds in corpus/alias_table are written by the data cooking tool:
//   datacook alias tools/datacook/data/common.alias8.txt common.alias8
//   datacook alias tools/datacook/samples/version0.alias.txt version0.alias8

#include "core/archive/ArchiveMemory.h"
#include "engine/scene/AliasManager.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::ArchiveMemory in(data, uint32_t(size));
    QAN::aliasContainer table;
    if (!table.serialize(in))
    {
        if (table.size() != 0)
            abort();
        return 0;
    }
    QAN::ArchiveMemory out;
    if (!table.serialize(out, table.getVersion()))
        abort();
    QAN::ArchiveMemory back(out.getData(), out.getSize());
    QAN::aliasContainer again;
    if (!again.serialize(back) || again.size() != table.size())
        abort();
    return 0;
}
