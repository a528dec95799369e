#include "online/shop/QK_CachedCatalog.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/File.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/strings/StringID.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace QAN
{

QK_CachedCatalog::QK_CachedCatalog()
{
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(StringID("QK_CachedCatalog").getId(), this);
}

QK_CachedCatalog::~QK_CachedCatalog() = default;

QK_CachedCatalogEntry& QK_CachedCatalogEntry::operator=(const QK_CachedCatalogEntry& other)
{
    if (this == &other)
        return *this;
    m_pid = other.m_pid;
    m_dlcType = other.m_dlcType;
    m_dlcFlags = other.m_dlcFlags;
    m_dlcDifficulty = other.m_dlcDifficulty;
    m_songGameMode = other.m_songGameMode;
    m_songGameModeSubFlags = other.m_songGameModeSubFlags;
    m_songDifficulty = other.m_songDifficulty;
    // The source may hold 40 bytes without an end: copy what it holds, cut.
    char artist[TEXT_CHARS + 1] = {};
    char title[TEXT_CHARS + 1] = {};
    std::memcpy(artist, other.m_artist, TEXT_CHARS);
    std::memcpy(title, other.m_title, TEXT_CHARS);
    copyText(m_artist, artist);
    copyText(m_title, title);
    return *this;
}

void QK_CachedCatalogEntry::copyText(char (&out)[TEXT_CHARS], const char* text)
{
    std::memset(out, 0, sizeof(out));
    if (!text)
        return;
    const size_t n = ::strnlen(text, TEXT_CHARS - 1);
    std::memcpy(out, text, n);
}

const QK_CachedCatalogEntry* QK_CachedCatalog::getProduct(u32 index) const
{
    return index < m_catalog.size() ? &m_catalog[index] : nullptr;
}

namespace
{

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Walks the elements of the text: an element ends at a tab or a line feed
// (whitespace after it is skipped) or at the end of the text. Never reads
// past `end`.
class Elements
{
public:
    Elements(const char* text, const char* end) : m_pos(text), m_end(end) {}
    bool atEnd() const { return m_pos >= m_end || *m_pos == '\0'; }
    std::string next()
    {
        const char* start = m_pos;
        while (m_pos < m_end && *m_pos != '\t' && *m_pos != '\n' && *m_pos != '\0')
            ++m_pos;
        std::string element(start, m_pos);
        if (m_pos < m_end && *m_pos == '\0')
        {
            m_pos = m_end; // a zero byte ends the text
            return element;
        }
        if (m_pos < m_end)
            ++m_pos;
        while (m_pos < m_end && isSpace(*m_pos))
            ++m_pos;
        return element;
    }

private:
    const char* m_pos;
    const char* m_end;
};

void copyCut(char (&out)[QK_CachedCatalogEntry::TEXT_CHARS], const std::string& text)
{
    QK_CachedCatalogEntry::copyText(out, text.c_str());
}

} // namespace

bool QK_CachedCatalog::readFromText(const char* text, u32 size)
{
    if (!text)
        return false;
    Elements elements(text, text + size);
    s32 count = 0;
    {
        const std::string first = elements.next();
        count = std::atoi(first.c_str());
    }
    if (count < 0)
        count = 0;
    // More songs than the title can hold is not a catalogue of this title;
    // the entries present are read, up to the last content.
    if (static_cast<u32>(count) > MAX_ENTRIES)
        count = static_cast<s32>(MAX_ENTRIES);
    std::vector<QK_CachedCatalogEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (s32 k = 0; k < count && !elements.atEnd(); ++k)
    {
        QK_CachedCatalogEntry entry(static_cast<u32>(k + 1));
        copyCut(entry.m_title, elements.next());
        copyCut(entry.m_artist, elements.next());
        const s32 packed = std::atoi(elements.next().c_str());
        entry.m_dlcType = packed & 0xFF;
        entry.m_dlcFlags = (packed >> 8) & 0xFF;
        entry.m_dlcDifficulty = (packed >> 16) & 0xFF;
        s32 mode = 0;
        QK_ConnectionManager_Wii::RemapOnlineDLCInfoToGameplayInfo(entry.m_dlcType, entry.m_dlcFlags,
                                                                   entry.m_dlcDifficulty, mode,
                                                                   entry.m_songGameModeSubFlags,
                                                                   entry.m_songDifficulty);
        entry.m_songGameMode = static_cast<SongGameMode>(mode);
        entries.push_back(entry);
    }
    m_catalog = std::move(entries);
    m_isPopulated = 1;
    m_size = static_cast<u32>(m_catalog.size());
    return true;
}

bool QK_CachedCatalog::readFromFile(File* file)
{
    if (!file)
        return false;
    // The file comes from a content that may have been restored from a
    // card: one far larger than 511 songs can take is not read at all.
    const Path path(CATALOG_FILENAME);
    if (!file->open(path, FILE_ACCESS_READ, 0))
        return false;
    const u64 length = file->getLength();
    file->close();
    if (length > MAX_TEXT_BYTES)
        return false;
    void* buffer = nullptr;
    u32 size = 0;
    const bool read = file->fileToBuffer(path, buffer, size, 0, 0);
    bool ok = false;
    if (read)
        ok = readFromText(static_cast<const char*>(buffer), size);
    if (buffer)
        Memory::alignedFree(buffer);
    return ok;
}

namespace
{

void serializeText(ArchiveMemory* archive, char (&text)[40])
{
    for (char& c : text)
        archive->serialize(c);
    text[sizeof(text) - 1] = '\0';
}

void serializeEntry(ArchiveMemory* archive, QK_CachedCatalogEntry& entry)
{
    archive->serialize(entry.m_pid);
    archive->serialize(entry.m_dlcType);
    archive->serialize(entry.m_dlcFlags);
    archive->serialize(entry.m_dlcDifficulty);
    s32 mode = entry.m_songGameMode;
    archive->serialize(mode);
    entry.m_songGameMode = static_cast<SongGameMode>(mode);
    archive->serialize(entry.m_songGameModeSubFlags);
    archive->serialize(entry.m_songDifficulty);
    serializeText(archive, entry.m_artist);
    serializeText(archive, entry.m_title);
}

} // namespace

// {version, count, count entries of 108 bytes}, big-endian field by field.
// Every entry is written: the list is never cut, nor is the object changed.
int QK_CachedCatalog::onSaving(ArchiveMemory* archive)
{
    const u32 count = static_cast<u32>(m_catalog.size()) < MAX_ENTRIES ? static_cast<u32>(m_catalog.size())
                                                                        : MAX_ENTRIES;
    s32 version = m_version;
    u32 written = count;
    archive->serialize(version);
    archive->serialize(written);
    for (u32 k = 0; k < count; ++k)
    {
        QK_CachedCatalogEntry entry = m_catalog[k];
        serializeEntry(archive, entry);
    }
    return archive->hasError() ? 0 : 1;
}

// Records of earlier saves held at most 40 entries whatever their count said;
// the entries present are the payload's length after the two words, so both
// kinds load. A payload that is not a whole number of entries, or holds
// fewer than its count (beyond the old cap), is refused and nothing changes.
int QK_CachedCatalog::onLoading(ArchiveMemory* archive)
{
    s32 version = -1;
    u32 count = 0;
    archive->serialize(version);
    archive->serialize(count);
    if (archive->hasError())
        return 0;
    const u32 left = archive->getBytesLeft();
    if (left % ENTRY_BYTES != 0)
        return 0;
    const u32 present = left / ENTRY_BYTES;
    u32 expected = count < MAX_ENTRIES ? count : MAX_ENTRIES;
    if (present < expected)
    {
        if (present != OLD_MAX_ENTRIES)
            return 0;
        expected = OLD_MAX_ENTRIES;
    }
    if (present > expected)
        return 0;
    std::vector<QK_CachedCatalogEntry> entries(expected);
    for (QK_CachedCatalogEntry& entry : entries)
        serializeEntry(archive, entry);
    if (archive->hasError())
        return 0;
    // A record cut to the old cap lists only part of the songs: forgetting
    // where it came from makes the next catalogue update read it again.
    m_version = expected < (count < MAX_ENTRIES ? count : MAX_ENTRIES) ? -1 : version;
    m_catalog = std::move(entries);
    m_size = static_cast<u32>(m_catalog.size());
    m_isPopulated = 1;
    return 1;
}

} // namespace QAN
