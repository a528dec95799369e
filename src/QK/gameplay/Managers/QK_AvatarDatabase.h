#pragma once

#include "QK/gameplay/Managers/QK_AvatarDatabaseEntryList.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescTemplate.h"
#include "core/container/map.h"
#include "core/file/Path.h"
#include "core/system/OSMutex.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

class Actor;
class ArchiveMemory;
class QK_AvatarDatabaseEntry;
class QK_AvatarDescComponent;
class World;

// Which origins a list asks for (bits).
enum AvatarVersion : s32
{
    AvatarVersion_Sku = 1,
    AvatarVersion_Dlc = 2,
    AvatarVersion_Any = 3,
};

// The game-wide catalogue of player avatars. The on-disc avatars come from
// one scene loaded into a world of the database's own; songs bring further
// avatars, spawned into the same world. Descriptors register as their actors
// finish loading; an avatar whose actor goes keeps its entry (and status) in
// the released map until it comes back. The statuses are kept in the save.
class QK_AvatarDatabase : public EventBroadcaster, public ISavable
{
public:
    static constexpr u64 NO_AVATAR_ID = 0x00000000FFFFFFFFull;
    static constexpr u32 RECORD_VERSION = 1;
    // Bytes of one {u64 id, u32 status} pair in the record.
    static constexpr u32 RECORD_PAIR_BYTES = 12;

    static QK_AvatarDatabase* s_instance;
    static void create();
    static void destroy();

    QK_AvatarDatabase();
    ~QK_AvatarDatabase() override;

    void onEvent(Event*) override {}
    // Releases everything, then loads the scene (if any) into a new world.
    virtual void init(const Path& scenePath, int edition);
    void release();
    // 1 once the world exists and its scene has loaded.
    int isReady() const;

    int registerAvatarDesc(const QK_AvatarDescComponent* component);
    int unregisterAvatarDesc(const QK_AvatarDescComponent* component);
    int spawnAvatarDesc(const Path& actorPath);
    int unspawnAvatarDesc(const Path& actorPath);

    // The on-disc entry, else the song-spawned one, else null.
    QK_AvatarDatabaseEntry* getAvatarDbEntry(u64 id) const;
    void fillAvatarEntryList(QK_AvatarDatabaseEntryList& list, AvatarVersion version, int append, int sort,
                             AvatarStatus filter) const;
    void setAvatarStatus(u64 id, AvatarStatus status);
    // Every registered avatar of that song; nothing for an empty name.
    void setAvatarStatus(const String8& songName, AvatarStatus status);

    static u64 makeAvatarUniqueID(u32 avatarId, int edition) { return u64(u32(edition)) << 32 | u64(avatarId); }
    u64 makeCurrentQKAvatarUniqueID(u32 avatarId) const { return makeAvatarUniqueID(avatarId, m_QKVersion); }
    int getEdition() const { return m_QKVersion; }
    World* getWorld() const { return m_databaseWorld; }
    const QK_AvatarDatabaseEntryList& getSkuEntryList() const { return m_skuEntryList; }
    const QK_AvatarDatabaseEntryList& getDlcEntryList() const { return m_dlcEntryList; }
    // The song-spawned list, for addDescEntryToEntryList.
    QK_AvatarDatabaseEntryList& getDlcEntryList() { return m_dlcEntryList; }
    u32 getReleasedEntryCount() const { return m_releasedEntries.size(); }

    int isAvatarDescDuplicated(const QK_AvatarDescComponent* component);
    int addDescEntryToEntryList(QK_AvatarDatabaseEntryList& list, const QK_AvatarDescComponent* component, int isDlc);
    void addEntryToReleasedList(QK_AvatarDatabaseEntry* entry);
    // Entries without a descriptor sort last.
    static int CompareAvatarEntry(QK_AvatarDatabaseEntry* a, QK_AvatarDatabaseEntry* b);

    int onSaving(ArchiveMemory* archive) override;
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override;

private:
    int m_QKVersion = -1;
    World* m_databaseWorld = nullptr;
    QK_AvatarDatabaseEntryList m_skuEntryList;
    map<Path, Actor*> m_dlcActors;
    QK_AvatarDatabaseEntryList m_dlcEntryList;
    map<u64, QK_AvatarDatabaseEntry*> m_releasedEntries;
    OSMutex m_cs;
};

} // namespace QAN
