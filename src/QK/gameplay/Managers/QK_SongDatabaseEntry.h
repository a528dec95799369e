#pragma once

#include "QK/gameplay/Managers/QK_SongDatabaseEntryRefPtrList.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Types.h"

namespace QAN
{

class Actor;
class QK_ScenesBatch;
class QK_SongDescComponent;

enum SongVersion : u32
{
    SongVersion_Sku = 1,
    SongVersion_Dlc = 2,
    SongVersion_Any = 3,
};

// What the song database keeps of one registered song: its description
// component, the pack actor that brought it, how far its data is installed,
// its length, its albums (or, for an album, its songs) and, per mode, the
// mode's status and play count. An album is an entry whose descriptor names
// no album; a song of albums takes its audio and length from them.
class QK_SongDatabaseEntry
{
public:
    QK_SongDatabaseEntry() = default;
    ~QK_SongDatabaseEntry();
    QK_SongDatabaseEntry(const QK_SongDatabaseEntry&) = delete;
    QK_SongDatabaseEntry& operator=(const QK_SongDatabaseEntry&) = delete;

    const QK_SongDescTemplate* getDescriptor() const;
    u32 getGameModesFlags() const;
    const QK_SongDescTemplate::GameModeDesc* getGameModeDesc(SongGameMode mode) const;
    SongVersion getSongVersion() const { return m_dlcActor ? SongVersion_Dlc : SongVersion_Sku; }
    SongGameModeStatus getGameModeStatus(SongGameMode mode) const
    {
        return u32(mode) < SongGameMode_Max ? m_gameModesStatus[mode] : SGM_Status_Unavailable;
    }
    // Only for a mode the song offers.
    void setGameModeStatus(SongGameMode mode, SongGameModeStatus status);
    // Counts only exist for an available mode: 0 otherwise, and not stored.
    u32 getPlayCount(SongGameMode mode) const;
    void setPlayCount(SongGameMode mode, u32 count);
    void incPlayCount(SongGameMode mode, u32 n);

    // For a song of albums, album i's (album 0 when i is past the last).
    QK_ScenesBatch* getAudioScenesBatch(u32 i) const;
    f32 getDuration(u32 i) const;
    bool hasAlbums() const { return !m_albums.empty(); }
    const QK_SongDatabaseEntryRefPtrList& getAlbums() const { return m_albums; }
    bool isRelatedToAlbum(u64 uniqueId) const;
    // Refused for an entry that has albums itself, for itself and for a child it holds.
    bool addChild(QK_SongDatabaseEntry* child);
    bool removeChild(QK_SongDatabaseEntry* child) { return m_childs.removeEntry(child); }
    bool removeAlbum(QK_SongDatabaseEntry* album) { return m_albums.removeEntry(album); }
    // Unties the entry from its albums and its songs, both ways.
    bool removeFromLinks();
    // True once linked to every album its descriptor names (at once for an album).
    bool updateAlbumsReferences();
    // The length measurement, one step a frame; true only when it has just
    // asked the audio scene to load.
    bool update();
    // Statuses start over from the descriptor's; play counts stay.
    void setSongDesc(QK_SongDescComponent* desc);
    // The description goes; statuses, counts and availability stay for a later return.
    void release();
    void releaseAudioSceneBatch();

    QK_SongDescComponent* m_songDesc = nullptr;
    Actor* m_dlcActor = nullptr;
    f32 m_availability = 0.0f;
    f32 m_duration = -1.0f;
    u32 m_attachTryCount = 0;
    QK_SongDatabaseEntryRefPtrList m_albums;
    QK_SongDatabaseEntryRefPtrList m_childs;
    QK_ScenesBatch* m_audioScenesBatch = nullptr;
    SongGameModeStatus m_gameModesStatus[SongGameMode_Max] = {};
    u32 m_playCounts[SongGameMode_Max] = {};
};

} // namespace QAN
