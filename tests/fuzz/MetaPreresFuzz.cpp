// Fuzz entry point of the map preload table reader ("MapList.metapreres"):
// any bytes either load into a table whose every resource index names a
// resource, or are refused with the table left as it was; usage counting
// over a loaded table stays inside its vector.
// Seeds in corpus/meta_preres follow the table's layout (big-endian u32
// counts, texts as length and bytes, paths as directory, name, id, flags):
//   empty:     python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('>II',0,0))"
//   two_maps:  one map "a" (id 1) using resources 0 and 1, one map "b" (id 2)
//              using resource 1, resources "x/p.png" type 2 and "q.tpl" type 1:
//     python3 -c "import struct,sys; s=lambda t: struct.pack('>I',len(t))+t;
//       m=lambda n,i,ix: s(n)+struct.pack('>II',i,len(ix))+b''.join(struct.pack('>I',x) for x in ix);
//       r=lambda d,b,t: s(d)+s(b)+struct.pack('>III',0,0,t);
//       sys.stdout.buffer.write(struct.pack('>I',2)+m(b'a',1,[0,1])+m(b'b',2,[1])+struct.pack('>I',2)+r(b'x/',b'p.png',2)+r(b'',b'q.tpl',1))"
//   bad_index: two_maps with the index of map "b" set to 2.

#include "engine/resources/MetaPreres.h"

#include "core/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFFu)
        return 0;
    QAN::LogSilencer silencer;
    QAN::MetaPreres table;
    if (!table.loadFromBuffer(data, static_cast<u32>(size)))
    {
        if (table.mapList.size() != 0 || table.resourceList.size() != 0)
            std::abort();
        return 0;
    }
    if (!table.isValid())
        std::abort();
    QAN::vector<QAN::StringID> maps;
    for (const QAN::MetaPreres::MapInfo& map : table.mapList)
        maps.push_back(map.mapNameID);
    QAN::vector<u32> usage;
    table.getResourceUsage(maps, usage);
    if (usage.size() != table.resourceList.size())
        std::abort();
    return 0;
}
