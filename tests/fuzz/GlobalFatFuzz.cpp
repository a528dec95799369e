// Fuzz entry point of the global file table reader: the input is a whole
// table file, decoded as a downloaded content's table ("dlc/3/"). Whatever
// the bytes, decoding stays inside them; a decoded table answers, for every
// file it lists, either nothing or a bundle path made of the table's
// directory and a bundle name that is one safe component.
//
// Seeds in corpus/global_fat are written by the packing tool from the
// bundles of corpus/bundle_header:
//   bundlepack fat two_bundles.gf --engine-signature=7 plain_copies.ipk compressed.ipk
//   bundlepack fat one_bundle.gf empty.ipk

#include "core/archive/ArchiveMemory.h"
#include "core/file/FileMemoryShared.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/file/Fat/FatBase.h"

#include <cstdint>
#include <cstdlib>

using namespace QAN;

namespace
{
// A path carrying a given id: an archived path keeps its stored id.
Path pathWithId(StringID id)
{
    ArchiveMemory out(false);
    u32 directoryLength = 0;
    u32 baseLength = 1;
    char name = 'f';
    u32 stored = id.getId();
    u32 flags = 0;
    out.serialize(directoryLength);
    out.serialize(baseLength);
    out.serializeBuffer(&name, 1);
    out.serialize(stored);
    out.serialize(flags);
    ArchiveMemory in(out.getData(), out.getSize());
    Path path;
    path.serialize(in);
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    FileMemoryShared file(size);
    if (size && !file.writeStream(0, data, u32(size)))
        abort();
    FatBase table;
    const Path tablePath("dlc/3/secure_fat.gf");
    if (!table.load(file, tablePath, 0, 0))
        return 0;
    if (!table.isFat(tablePath))
        abort();
    const Path root = tablePath.getDirectory();
    for (const auto& element : table.getFiles())
    {
        const Path found = table.findBundleContaining(pathWithId(element.first));
        if (found.isEmpty())
            continue;
        if (found.getDirEntry() != root.getDirEntry() || !FatBase::isValidBundleName(String8(found.getBasename())))
            abort();
    }
    return 0;
}
