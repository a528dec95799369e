// Fuzz entry point of the cached catalogue: the first byte picks what the
// rest is. 0: a "catalog.cat" text: the reader stays inside the bytes, keeps
// at most 511 entries and terminates every title and artist. 1: a save
// record: a record refused changes nothing; one taken is written back and
// loads again to the same bytes.

#include "core/archive/ArchiveMemory.h"
#include "online/shop/QK_CachedCatalog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

std::vector<uint8_t> saved(QAN::QK_CachedCatalog& catalog)
{
    QAN::ArchiveMemory archive;
    catalog.onSaving(&archive);
    return std::vector<uint8_t>(archive.getData(), archive.getData() + archive.getSize());
}

void checkEntries(const QAN::QK_CachedCatalog& catalog)
{
    if (catalog.getSize() > QAN::QK_CachedCatalog::MAX_ENTRIES || catalog.getSize() != catalog.entries().size())
        abort();
    for (const QAN::QK_CachedCatalogEntry& entry : catalog.entries())
        if (memchr(entry.m_title, 0, sizeof(entry.m_title)) == nullptr ||
            memchr(entry.m_artist, 0, sizeof(entry.m_artist)) == nullptr)
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x20000)
        return 0;
    const uint8_t mode = data[0] % 2;
    ++data;
    --size;
    QAN::QK_CachedCatalog catalog;
    if (mode == 0)
    {
        // An exact copy on the heap: a read past the end is caught.
        std::vector<char> text(data, data + size);
        if (!catalog.readFromText(text.data(), static_cast<u32>(text.size())))
            abort();
        checkEntries(catalog);
        return 0;
    }
    const std::vector<uint8_t> before = saved(catalog);
    QAN::ArchiveMemory archive(data, static_cast<u32>(size));
    if (!catalog.onLoading(&archive))
    {
        if (saved(catalog) != before)
            abort();
        return 0;
    }
    checkEntries(catalog);
    const std::vector<uint8_t> first = saved(catalog);
    QAN::QK_CachedCatalog again;
    QAN::ArchiveMemory reread(first.data(), static_cast<u32>(first.size()));
    if (!again.onLoading(&reread) || saved(again) != first)
        abort();
    return 0;
}
