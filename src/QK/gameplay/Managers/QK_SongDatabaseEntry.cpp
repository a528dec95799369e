/*
 * Links songs to their albums and finds a song's length by loading its audio scene and reading the
 * music track in it. The descriptor drives most of this, so setSongDesc() comes first;
 * updateAlbumsReferences() can then be repeated until it returns true, and update() until a length
 * is known. A negative m_duration means not measured yet, while 0 ends the measurement without a
 * usable length. Links are plain pointers held on both sides.
 */
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"

#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/memory/Memory.h"
#include "engine/musicband/Conductor.h"
#include "engine/sound/musictrack/MusicTrackData.h"

namespace QAN
{

QK_SongDatabaseEntry::~QK_SongDatabaseEntry()
{
    release();
}

const QK_SongDescTemplate* QK_SongDatabaseEntry::getDescriptor() const
{
    return m_songDesc ? m_songDesc->getTemplate() : nullptr;
}

u32 QK_SongDatabaseEntry::getGameModesFlags() const
{
    const QK_SongDescTemplate* desc = getDescriptor();
    return desc ? desc->getGameModesFlags() : 0;
}

const QK_SongDescTemplate::GameModeDesc* QK_SongDatabaseEntry::getGameModeDesc(SongGameMode mode) const
{
    const QK_SongDescTemplate* desc = getDescriptor();
    return desc ? desc->getGameModeDesc(mode) : nullptr;
}

void QK_SongDatabaseEntry::setGameModeStatus(SongGameMode mode, SongGameModeStatus status)
{
    // The range test comes first so that the shift stays defined; mode 3, for example, needs flag
    // 8. Without a descriptor the flags are 0 and the status keeps its value.
    if (u32(mode) < SongGameMode_Max && (getGameModesFlags() & (1u << u32(mode))))
        m_gameModesStatus[mode] = status;
}

u32 QK_SongDatabaseEntry::getPlayCount(SongGameMode mode) const
{
    return getGameModeStatus(mode) == SGM_Status_Available ? m_playCounts[mode] : 0;
}

void QK_SongDatabaseEntry::setPlayCount(SongGameMode mode, u32 count)
{
    if (getGameModeStatus(mode) == SGM_Status_Available)
        m_playCounts[mode] = count;
}

void QK_SongDatabaseEntry::incPlayCount(SongGameMode mode, u32 n)
{
    if (getGameModeStatus(mode) == SGM_Status_Available)
        m_playCounts[mode] += n;
}

QK_ScenesBatch* QK_SongDatabaseEntry::getAudioScenesBatch(u32 i) const
{
    if (m_albums.empty())
        return m_audioScenesBatch;
    // An index past the last falls back to album 0: with two albums, i = 5 reads m_albums[0]. A
    // null slot gives no batch.
    const QK_SongDatabaseEntry* album = m_albums[i < m_albums.size() ? i : 0];
    return album ? album->getAudioScenesBatch(0) : nullptr;
}

f32 QK_SongDatabaseEntry::getDuration(u32 i) const
{
    if (m_albums.empty())
        return m_duration;
    const QK_SongDatabaseEntry* album = m_albums[i < m_albums.size() ? i : 0];
    return album ? album->getDuration(0) : -1.0f;
}

bool QK_SongDatabaseEntry::isRelatedToAlbum(u64 uniqueId) const
{
    for (const QK_SongDatabaseEntry* album : m_albums)
    {
        const QK_SongDescTemplate* desc = album ? album->getDescriptor() : nullptr;
        if (desc && desc->getUniqueSongID() == uniqueId)
            return true;
    }
    return false;
}

bool QK_SongDatabaseEntry::addChild(QK_SongDatabaseEntry* child)
{
    if (hasAlbums() || child == this || !child || m_childs.holds(child))
        return false;
    m_childs.push_back(child);
    return true;
}

bool QK_SongDatabaseEntry::removeFromLinks()
{
    // removeChild() and removeAlbum() change the partner's list, not the one being walked, so the
    // loops stay valid; the own lists are cleared only afterwards.
    for (QK_SongDatabaseEntry* album : m_albums)
        if (album)
            album->removeChild(this);
    m_albums.clear();
    for (QK_SongDatabaseEntry* child : m_childs)
        if (child)
            child->removeAlbum(this);
    m_childs.clear();
    return true;
}

bool QK_SongDatabaseEntry::updateAlbumsReferences()
{
    const QK_SongDescTemplate* desc = getDescriptor();
    QK_SongDatabase* database = QK_SongDatabase::getptr();
    if (!desc || !database)
        return false;
    if (desc->m_relatedAlbums.empty())
    {
        database->addAlbum(this);
        m_attachTryCount = 0;
        return true;
    }
    // A song of albums plays its albums' audio: its own batch is not needed.
    if (m_duration >= 0.0f)
        releaseAudioSceneBatch();
    if (m_albums.size() >= desc->m_relatedAlbums.size())
    {
        m_attachTryCount = 0;
        return true;
    }
    ++m_attachTryCount;
    for (const String8& name : desc->m_relatedAlbums)
    {
        // An album not found now is looked up again on the next call. addChild() is false for an
        // album that already holds this entry, so a repeated pass adds no second link.
        QK_SongDatabaseEntry* album = database->getSongEntry(name, SongGameMode_Max, SongVersion_Any, -1);
        if (album && album->addChild(this))
            m_albums.push_back(album);
    }
    return m_albums.size() >= desc->m_relatedAlbums.size();
}

bool QK_SongDatabaseEntry::update()
{
    // Work starts only at full availability and stops once a length is known; with albums, that is
    // the first album's length.
    if (m_availability != 1.0f || getDuration(0) >= 0.0f)
        return false;
    if (!m_audioScenesBatch)
    {
        if (hasAlbums())
            m_duration = 0.0f;
        else
        {
            m_audioScenesBatch = new (MemoryId::mId_GameplayMisc) QK_ScenesBatch(View::MASKID_NONE, 0);
            m_audioScenesBatch->m_autoActivate = 0;
        }
        return false;
    }
    switch (m_audioScenesBatch->checkLoadings())
    {
    case EGSLoadingStatus_None:
    {
        QK_SongDatabase* database = QK_SongDatabase::getptr();
        const Path path = database ? database->getFullPath(this, "audio", nullptr) : Path();
        // An empty path changes nothing, so the next call asks for it again.
        if (path.isEmpty())
            return true;
        // A scene that cannot be added sets the length to 0, which makes the first test of
        // update() return early from then on.
        if (m_audioScenesBatch->addScene(path))
            m_audioScenesBatch->load();
        else
            m_duration = 0.0f;
        return true;
    }
    case EGSLoadingStatus_Loaded:
    {
        const Conductor* conductor = Conductor::getptr();
        const ObjectRef scene = m_audioScenesBatch->getSceneUID();
        const MusicTrackData* track =
                conductor && scene.isValid() ? conductor->getSceneData<MusicTrackData>(scene) : nullptr;
        // The structure's duration is in beats and is converted to time. A missing conductor,
        // scene or track gives 0, so the measurement still ends.
        m_duration = track ? track->m_structure.convertBeatToTime(f32(track->m_structure.getDuration())) : 0.0f;
        return false;
    }
    default:
        return false;
    }
}

void QK_SongDatabaseEntry::setSongDesc(QK_SongDescComponent* desc)
{
    // Assigned before the loops because getGameModeDesc() reads through it. Resetting the statuses
    // keeps modes that the new descriptor lacks from holding an old status.
    m_songDesc = desc;
    for (SongGameModeStatus& status : m_gameModesStatus)
        status = SGM_Status_Unavailable;
    for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
        if (const QK_SongDescTemplate::GameModeDesc* modeDesc = getGameModeDesc(SongGameMode(mode)))
            m_gameModesStatus[mode] = modeDesc->m_status;
}

void QK_SongDatabaseEntry::release()
{
    releaseAudioSceneBatch();
    m_albums.clear();
    m_childs.clear();
    m_songDesc = nullptr;
    // Back to not measured, so a song that returns gets its length read again.
    m_duration = -1.0f;
}

void QK_SongDatabaseEntry::releaseAudioSceneBatch()
{
    if (!m_audioScenesBatch)
        return;
    m_audioScenesBatch->release(1);
    deleteCategory(m_audioScenesBatch);
    // Cleared so that a second call, such as the destructor's after an explicit release(), stops
    // at the test above.
    m_audioScenesBatch = nullptr;
}

} // namespace QAN
