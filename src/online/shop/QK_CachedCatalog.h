#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/Types.h"

#include <vector>

namespace QAN
{

class ArchiveMemory;
class File;

// One bought song as the content-archives pages list it without the shop.
struct QK_CachedCatalogEntry
{
    static constexpr u32 TEXT_CHARS = 40;

    QK_CachedCatalogEntry() = default;
    explicit QK_CachedCatalogEntry(u32 pid) : m_pid(pid) {}
    // The texts come from card contents and save records, which the player
    // can alter: every copy ends them within their buffers.
    QK_CachedCatalogEntry(const QK_CachedCatalogEntry& other) { *this = other; }
    QK_CachedCatalogEntry& operator=(const QK_CachedCatalogEntry& other);
    void reset() { *this = QK_CachedCatalogEntry(); }
    // At most 39 bytes of `text` (null: none), always terminated.
    static void copyText(char (&out)[TEXT_CHARS], const char* text);

    u32 m_pid = 0; // the song's content index (1 for the first song)
    s32 m_dlcType = 0;
    s32 m_dlcFlags = 0;
    s32 m_dlcDifficulty = 0;
    SongGameMode m_songGameMode = SongGameMode_Classic;
    u32 m_songGameModeSubFlags = 0;
    s32 m_songDifficulty = 0;
    char m_artist[TEXT_CHARS] = {};
    char m_title[TEXT_CHARS] = {};
};

// The list of the shop title's songs, read from "catalog.cat" inside the
// newest song content reachable and kept in the game save, so the bought
// songs are known at start-up before any card is read. Entry k describes
// content k + 1.
class QK_CachedCatalog : public ISavable
{
public:
    static constexpr const char* CATALOG_FILENAME = "catalog.cat";
    static constexpr u32 MAX_ENTRIES = 511;  // contents 1 to 511
    static constexpr u32 ENTRY_BYTES = 108;
    static constexpr u32 OLD_MAX_ENTRIES = 40; // records of earlier saves held at most this many
    // A catalogue file of 511 entries of two 39-character texts stays far below.
    static constexpr u64 MAX_TEXT_BYTES = 256 * 1024;

    QK_CachedCatalog();
    ~QK_CachedCatalog() override;

    const QK_CachedCatalogEntry* getProduct(u32 index) const;
    // False, changing nothing, when the file cannot be read.
    bool readFromFile(File* file);
    // The same from the file's bytes (not terminated; size is exact).
    bool readFromText(const char* text, u32 size);
    void setVersion(s32 contentIndex) { m_version = contentIndex; }
    s32 getVersion() const { return m_version; }
    u32 getSize() const { return m_size; }
    bool isPopulated() const { return m_isPopulated != 0; }
    const std::vector<QK_CachedCatalogEntry>& entries() const { return m_catalog; }

    int onSaving(ArchiveMemory* archive) override;
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override { return 8 + MAX_ENTRIES * ENTRY_BYTES; }

private:
    s32 m_isPopulated = 0;
    s32 m_version = -1;
    u32 m_size = 0;
    std::vector<QK_CachedCatalogEntry> m_catalog;
};

} // namespace QAN
