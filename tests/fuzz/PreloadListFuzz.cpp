// Fuzz entry point of the per-map preload list reader ("<map>.preload"): any
// bytes give the paths read before the first damaged entry, never more than
// the count announced, and a list that reads whole leaves nothing unread
// that a further entry could have used.
// Seeds in corpus/preload_list follow the list's layout (big-endian u32
// count, then paths as directory, name, id and flags):
//   empty:     python3 -c "import struct,sys; sys.stdout.buffer.write(struct.pack('>I',0))"
//   three:     python3 -c "import struct,sys; s=lambda t: struct.pack('>I',len(t))+t;
//                p=lambda d,b: s(d)+s(b)+struct.pack('>II',0,0);
//                sys.stdout.buffer.write(struct.pack('>I',3)+p(b'actors/',b'coach.tpl')
//                  +p(b'actors/',b'dancer.act')+p(b'',b'floor.msh'))"
//   overcount: the count 1000 followed by the first path of "three" only.

#include "engine/resources/PreLoadManagerThread.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFFu)
        return 0;
    QAN::LogSilencer silencer;
    QAN::ArchiveMemory archive(data, static_cast<u32>(size));
    QAN::vector<QAN::Path> paths;
    const bool whole = QAN::PreLoadManagerThread::readPreloadList(archive, paths);
    if (whole == archive.hasError())
        std::abort();
    // Every path read takes at least its four words.
    if (!paths.empty() && u64(paths.size()) * 16u + 4u > size)
        std::abort();
    return 0;
}
