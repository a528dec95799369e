// Fuzz entry point of the bundle reader: the input is a whole bundle file.
// Whatever the bytes, decoding the boot header and file table stays inside
// them and either fails or yields a table whose every copy lies inside the
// file; reading each copy back (inflating compressed ones) then stays inside
// the file too, and a success gives exactly the entry's uncompressed size.
//
// Seeds in corpus/bundle_header are written by the packing tool from small
// directories (a = "alpha\n", b = 600 bytes "ab" repeated, c = "copy"):
//   bundlepack pack dir plain_copies.ipk --copies=c:3 --engine-signature=7
//   bundlepack pack dir compressed.ipk --compress=b --copies=c@0,100,200
//   bundlepack pack empty_dir empty.ipk

#include "core/file/FileMemoryShared.h"
#include "engine/file/BundleEntryReader.h"
#include "engine/file/SharableBundleHeader.h"

#include <cstdint>
#include <cstdlib>

using namespace QAN;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    FileMemoryShared file(size);
    if (size && !file.writeStream(0, data, u32(size)))
        abort();
    SharableBundleHeader table;
    if (!table.readFromBundle(file))
    {
        if (!table.m_mapFiles.m_files.empty())
            abort(); // a failed read keeps nothing
        return 0;
    }
    if (table.m_FilesStart < 44 || table.m_FilesStart > size)
        abort();
    for (const auto& element : table.m_mapFiles.m_files)
    {
        const FileHeaderRuntimeLight& entry = element.second;
        for (u32 i = 0; i < entry.getCopyCount(); ++i)
        {
            if (i && entry.getPosition(i) < entry.getPosition(i - 1))
                abort();
            if (table.m_FilesStart + entry.getPosition(i) + entry.getStoredSize() > size)
                abort();
            vector<u8> bytes;
            const bool read = BundleEntryReader::read(file, table.m_FilesStart, entry, i, bytes);
            if (read ? bytes.size() != entry.m_OriginalSize : bytes.size() != 0)
                abort();
        }
    }
    return 0;
}
