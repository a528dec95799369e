/*
 * Keeps a record per clip slot and runs enumeration, loading, saving and deleting as a state
 * machine over the save adapter. A start call checks the request and sets m_state and
 * m_currentSlot; update then runs the matching step once the adapter is idle, and that step reads
 * the adapter's last error and buffer. An enumeration has to finish before a load, save or delete
 * is accepted. Failures pass through EState_ErrorResponse, which ProcessError turns back into
 * idle.
 */
#include "QK/gameplay/Managers/QK_UGC_SaveManager.h"

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Endian.h"
#include "core/file/File.h"
#include "core/file/PersistentFileMemory.h"
#include "core/file/RWFile.h"
#include "engine/singleton/Singletons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace QAN
{

namespace
{

using Error = Adapter_Savegame::ErrorCode;

// The most video a slot holds: the clip slots' share of the save storage.
u32 ugcMaxVideoBytes()
{
    // Without a save manager the limit is 0x800000 bytes, or 8 MiB. StartSaving cuts the video to
    // this limit and ProcessEnumLoad rejects a larger size, so both have to use the same value or
    // a clip just saved would read back as damaged.
    return QK_SaveManager::getptr() ? QK_SaveManager::getptr()->getMaxSaveSize(1) : 0x800000u;
}

} // namespace

// Fills exactly 24 bytes, so the buffer must hold at least Metadata::BYTES. The id goes high half
// first: 0x0000000100000002 becomes 00 00 00 01 00 00 00 02. decode reads the same offsets, so the
// two change together, and clips already stored depend on the layout.
void QK_UGC_SaveManager::Metadata::encode(u8* out) const
{
    Endian::storeBig32(out, u32(contentId >> 32));
    Endian::storeBig32(out + 4, u32(contentId));
    Endian::storeBig32(out + 8, songId);
    Endian::storeBig32(out + 12, thumbnailSize);
    Endian::storeBig32(out + 16, videoSize);
    Endian::storeBig32(out + 20, 0);
}

QK_UGC_SaveManager::Metadata QK_UGC_SaveManager::Metadata::decode(const u8* in)
{
    Metadata data;
    data.contentId = (u64(Endian::loadBig32(in)) << 32) | Endian::loadBig32(in + 4);
    data.songId = Endian::loadBig32(in + 8);
    data.thumbnailSize = Endian::loadBig32(in + 12);
    data.videoSize = Endian::loadBig32(in + 16);
    return data;
}

QK_UGC_SaveManager::QK_UGC_SaveManager(u32 slotCount) : m_slotCount(slotCount) {}

Adapter_Savegame* QK_UGC_SaveManager::adapter() const
{
    Singletons* singletons = Singletons::get();
    return singletons ? singletons->m_Adapter_Savegame : nullptr;
}

// Drops the callback, so setCallback has to come after this call. Before it the state is
// EState_Uninitialised, which isBusy counts as busy, and the start calls are refused.
void QK_UGC_SaveManager::init()
{
    m_state = EState_Idle;
    m_player = 0;
    m_currentSlot = 0;
    m_callback = nullptr;
    m_content.assign(m_slotCount, Content());
    m_data.clear();
}

void QK_UGC_SaveManager::term()
{
    m_state = EState_Uninitialised;
    m_content.clear();
    m_data.clear();
}

// The error state counts as busy too: after a failure, requests are refused until update has run
// ProcessError.
bool QK_UGC_SaveManager::isBusy() const
{
    const Adapter_Savegame* saves = adapter();
    return m_state != EState_Idle || (saves && saves->getMainState() != Adapter_Savegame::State_Idle);
}

bool QK_UGC_SaveManager::hasSpaceToSave(u32 slot) const
{
    const Adapter_Savegame* saves = adapter();
    return saves && saves->hasFreeSpace(slot + 1, nullptr);
}

String8 QK_UGC_SaveManager::temporaryPath() const
{
    if (const SystemAdapter* system = SystemAdapter::getptr())
        return String8(system->getTemporaryStoragePath());
    return PersistentFileMemory::getPrivateFolder();
}

// The name is appended straight to the folder text, so that text must already end in a separator.
// Slot 3 gives the folder followed by slot3.jpg; a result longer than 255 characters is cut.
Path QK_UGC_SaveManager::thumbnailPath(u32 slot) const
{
    char name[256];
    std::snprintf(name, sizeof(name), "%sslot%d.jpg", temporaryPath().cStr(), int(slot));
    return Path(name);
}

// The name is fixed, so each load replaces the video of the one before.
Path QK_UGC_SaveManager::getLastLoadedContentPath() const
{
    String8 text = temporaryPath();
    text += "temp.webm";
    return Path(text);
}

Error QK_UGC_SaveManager::fail(Error error)
{
    m_state = EState_ErrorResponse;
    return error;
}

// The busy test comes first because callers treat it differently: they return it without calling
// fail, which would overwrite the state of the operation still running. The index test also
// protects the m_content accesses that follow in the callers.
Error QK_UGC_SaveManager::checkRequest(u32 slot) const
{
    if (isBusy())
        return Adapter_Savegame::Error_AlreadySaving;
    if (!m_haveEnumerated)
        return Adapter_Savegame::Error_LoadSave_NoDevice;
    if (slot >= m_content.size())
        return Adapter_Savegame::Error_Internal;
    return Adapter_Savegame::Error_Ok;
}

Error QK_UGC_SaveManager::startEnumeration(u32 player)
{
    Adapter_Savegame* saves = adapter();
    if (isBusy() || !saves)
        return Adapter_Savegame::Error_AlreadySaving;
    // Old records and their temporary files go before the adapter is asked, so even a refused
    // enumeration leaves the slots empty and not enumerated.
    ClearContent();
    m_player = player;
    const Error result = saves->startSavegameEnumerationUpdate(player);
    if (result != Adapter_Savegame::Error_Ok)
        return fail(result);
    m_currentSlot = 0;
    m_state = EState_Enumerating;
    return result;
}

Error QK_UGC_SaveManager::startLoad(u32 slot)
{
    Error check = checkRequest(slot);
    if (check == Adapter_Savegame::Error_Ok && m_content[slot].empty)
        check = Adapter_Savegame::Error_SavegameNotFound;
    if (check == Adapter_Savegame::Error_Ok && m_content[slot].corrupt)
        check = Adapter_Savegame::Error_IncorrectSavegameFormat;
    if (check == Adapter_Savegame::Error_AlreadySaving)
        return check;
    if (check != Adapter_Savegame::Error_Ok)
        return fail(check);
    m_currentSlot = slot;
    const Content& content = m_content[slot];
    // The load begins behind the head, at byte 25 (24 of metadata and 1 of thumbnail), and takes
    // the video size read during enumeration. The adapter's buffer then holds nothing but the
    // video.
    const Error result = adapter()->startLoad(m_player, slot + 1, content.baseName, HEAD_BYTES, content.data.videoSize);
    if (result != Adapter_Savegame::Error_Ok)
        return fail(result);
    m_state = EState_Loading;
    return result;
}

// Records the request and touches no file; StartSaving reads the video and the thumbnail in a
// later update, so both files have to stay in place until then. A clip already in the slot is
// replaced without a question. The old thumbnail path stays in the record for ProcessSave to
// delete.
Error QK_UGC_SaveManager::startSave(u32 slot, const String8& baseName, const String8& displayName, const Path& video,
                                    const Path& thumb, u64 contentId, u32 songId)
{
    const Error check = checkRequest(slot);
    if (check == Adapter_Savegame::Error_AlreadySaving)
        return check;
    if (check != Adapter_Savegame::Error_Ok)
        return fail(check);
    Content& content = m_content[slot];
    content.data = Metadata();
    content.data.contentId = contentId;
    content.data.songId = songId;
    content.baseName = baseName;
    content.displayName = displayName;
    content.corrupt = false;
    content.empty = false;
    m_video = video;
    m_thumb = thumb;
    m_currentSlot = slot;
    m_state = EState_StartSaving;
    return Adapter_Savegame::Error_Ok;
}

Error QK_UGC_SaveManager::startDelete(u32 slot)
{
    const Error check = checkRequest(slot);
    if (check == Adapter_Savegame::Error_AlreadySaving)
        return check;
    if (check != Adapter_Savegame::Error_Ok)
        return fail(check);
    // The record is left as it is until ProcessDelete sees success, so a refused or failed delete
    // keeps the clip listed.
    m_currentSlot = slot;
    const Error result = adapter()->startDelete(m_player, slot + 1);
    if (result != Adapter_Savegame::Error_Ok)
        return fail(result);
    m_state = EState_Deleting;
    return result;
}

// The result tells whether the slot is undamaged, not whether it holds a clip: an empty slot
// returns true with empty set. For a damaged slot the outputs are still filled, and for an index
// out of range they get the defaults.
bool QK_UGC_SaveManager::getContentInfo(u32 slot, String8& displayName, Path& thumbnail, u64& contentId, u32& songId,
                                        bool& empty) const
{
    if (slot >= m_content.size())
    {
        displayName = String8();
        thumbnail = Path();
        contentId = ~0ull;
        songId = 0xFFFFFFFFu;
        empty = true;
        return false;
    }
    const Content& content = m_content[slot];
    displayName = content.displayName;
    thumbnail = content.thumbnail;
    contentId = u32(content.data.contentId);
    songId = content.data.songId;
    empty = content.empty;
    return !content.corrupt;
}

// Ids are matched on their low 32 bits, the same half that getContentInfo hands out, so an id
// obtained there finds its slot again. Among duplicates the lowest slot wins.
bool QK_UGC_SaveManager::getContentIndex(u64 contentId, u32& slot) const
{
    for (u32 i = 0; i < m_content.size(); ++i)
    {
        const Content& content = m_content[i];
        if (!content.empty && !content.corrupt && u32(content.data.contentId) == u32(contentId))
        {
            slot = i;
            return true;
        }
    }
    return false;
}

bool QK_UGC_SaveManager::getContentInfo(u64 contentId, String8& displayName, Path& thumbnail, u32& songId,
                                        bool& empty) const
{
    u32 slot = 0;
    u64 id = 0;
    // When no slot matches, the second call is skipped and the caller's outputs keep their old
    // values.
    return getContentIndex(contentId, slot) && getContentInfo(slot, displayName, thumbnail, id, songId, empty);
}

void QK_UGC_SaveManager::NotifyCallback(u32 slot)
{
    if (!m_callback || slot >= m_content.size())
        return;
    const Content& content = m_content[slot];
    m_callback(slot, content.displayName, content.thumbnail, content.data.contentId, content.data.songId,
               content.corrupt);
}

bool QK_UGC_SaveManager::SaveFile(const Path& path, const void* data, u32 size) const
{
    // Whatever lay under the name goes first; the new file must be ours.
    PersistentFileMemory::deleteFile(path);
    RWFile* file = PersistentFileMemory::getFile(path, FILE_ACCESS_CREATE | FILE_ACCESS_WRITE | FILE_ACCESS_EXCLUSIVE);
    if (!file)
        return false;
    u32 written = 0;
    // A short write counts as failure. A size of zero skips the write and succeeds, leaving an
    // empty file.
    const bool ok = size == 0 || (file->write(data, size, &written) && written == size);
    PersistentFileMemory::closeFile(file);
    return ok;
}

bool QK_UGC_SaveManager::ReadFile(const Path& path, u32 limit, std::vector<u8>& out)
{
    out.clear();
    if (path.isEmpty())
        return false;
    RWFile* file = PersistentFileMemory::getFile(path, FILE_ACCESS_READ);
    if (!file)
        return false;
    const s64 available = file->getAvailableData();
    // The clamp also turns a negative size into zero. With a limit of 1, a 5000-byte file yields
    // one byte. A failed read leaves the vector empty but still returns true, since the file could
    // be opened.
    out.resize(size_t(std::clamp<s64>(available, 0, s64(limit))));
    u32 got = 0;
    if (!out.empty() && !file->read(out.data(), u32(out.size()), &got))
        got = 0;
    out.resize(got);
    PersistentFileMemory::closeFile(file);
    return true;
}

void QK_UGC_SaveManager::resetSlot(u32 slot)
{
    if (slot < m_content.size())
        m_content[slot] = Content();
}

void QK_UGC_SaveManager::ClearContent()
{
    for (Content& content : m_content)
    {
        if (!content.thumbnail.isEmpty())
            PersistentFileMemory::deleteFile(content.thumbnail);
        content = Content();
    }
    PersistentFileMemory::deleteFile(getLastLoadedContentPath());
    m_haveEnumerated = 0;
}

// Runs at most one step per call, and none while the adapter is working, so the steps can read the
// adapter's result without checking that it is finished.
void QK_UGC_SaveManager::update()
{
    const Adapter_Savegame* saves = adapter();
    if (!saves || saves->getMainState() != Adapter_Savegame::State_Idle)
        return;
    switch (m_state)
    {
    case EState_Enumerating:
        EnumerateContent();
        break;
    case EState_EnumLoading:
        ProcessEnumLoad();
        break;
    case EState_Loading:
        ProcessLoad();
        break;
    case EState_StartSaving:
        StartSaving();
        break;
    case EState_Saving:
        ProcessSave();
        break;
    case EState_Deleting:
        ProcessDelete();
        break;
    case EState_ErrorResponse:
        ProcessError();
        break;
    default:
        break;
    }
}

// Handles one slot per call. A slot with a clip goes to EState_EnumLoading, and ProcessEnumLoad
// comes back here with the next index. Empty slots are passed over without a callback; damaged
// ones are reported.
void QK_UGC_SaveManager::EnumerateContent()
{
    if (m_currentSlot >= m_content.size())
    {
        m_haveEnumerated = 1;
        m_result = Adapter_Savegame::Error_Ok;
        m_state = EState_Idle;
        return;
    }
    Content& content = m_content[m_currentSlot];
    content.empty = true;
    content.corrupt = false;
    int isEmpty = 0;
    if (!adapter()->getEnumeratedContent(m_player, m_currentSlot + 1, content.baseName, content.displayName, isEmpty))
    {
        content.corrupt = true;
        NotifyCallback(m_currentSlot);
        ++m_currentSlot;
        return;
    }
    if (isEmpty)
    {
        ++m_currentSlot;
        return;
    }
    content.empty = false;
    // Reads just the 25-byte head, enough for the ids, sizes and thumbnail without loading the
    // video. A missing device or a forbidden player ends the whole enumeration, while another
    // error marks this slot damaged and moves on.
    const Error result = adapter()->startLoad(m_player, m_currentSlot + 1, content.baseName, 0, HEAD_BYTES);
    if (result == Adapter_Savegame::Error_Ok)
        m_state = EState_EnumLoading;
    else if (result == Adapter_Savegame::Error_LoadOrSaveForbiddenForPlayer ||
             result == Adapter_Savegame::Error_LoadSave_NoDevice)
    {
        m_result = result;
        m_state = EState_ErrorResponse;
    }
    else
    {
        content.corrupt = true;
        NotifyCallback(m_currentSlot);
        ++m_currentSlot;
    }
}

void QK_UGC_SaveManager::ProcessEnumLoad()
{
    Adapter_Savegame* saves = adapter();
    m_result = saves->m_lastLoadSaveError;
    Content& content = m_content[m_currentSlot];
    const std::vector<u8>& head = saves->m_currentSavegame;
    // A head of another length is refused here, since decode reads fixed offsets and checks no
    // size.
    if (m_result == Adapter_Savegame::Error_Ok && head.size() == HEAD_BYTES)
    {
        const Metadata data = Metadata::decode(head.data());
        // Sizes the slot could never hold mark it damaged.
        if (data.thumbnailSize > THUMBNAIL_BYTES || data.videoSize > ugcMaxVideoBytes())
            content.corrupt = true;
        else
        {
            content.data = data;
            content.corrupt = false;
            content.thumbnail = thumbnailPath(m_currentSlot);
            SaveFile(content.thumbnail, head.data() + Metadata::BYTES, data.thumbnailSize);
        }
    }
    else if (m_result == Adapter_Savegame::Error_LoadOrSaveForbiddenForPlayer ||
             m_result == Adapter_Savegame::Error_LoadSave_NoDevice)
    {
        // Returns without advancing or notifying; ProcessError then clears the slots already read.
        m_state = EState_ErrorResponse;
        return;
    }
    else
        content.corrupt = true;
    NotifyCallback(m_currentSlot);
    ++m_currentSlot;
    m_state = EState_Enumerating;
}

void QK_UGC_SaveManager::ProcessLoad()
{
    Adapter_Savegame* saves = adapter();
    m_result = saves->m_lastLoadSaveError;
    if (m_result != Adapter_Savegame::Error_Ok)
    {
        m_state = EState_ErrorResponse;
        return;
    }
    SaveFile(getLastLoadedContentPath(), saves->m_currentSavegame.data(), u32(saves->m_currentSavegame.size()));
    m_state = EState_Idle;
}

// Lays out the slot as metadata, thumbnail byte, then video: a 1000-byte video makes 1025 bytes. A
// file that cannot be opened gives a size of zero and does not stop the save.
void QK_UGC_SaveManager::StartSaving()
{
    m_data.assign(HEAD_BYTES, 0);
    Content& content = m_content[m_currentSlot];
    std::vector<u8> bytes;
    if (ReadFile(m_thumb, THUMBNAIL_BYTES, bytes))
    {
        // Fits because ReadFile was limited to THUMBNAIL_BYTES, the size of this array.
        std::memcpy(m_thumbnail, bytes.data(), bytes.size());
        content.data.thumbnailSize = u32(bytes.size());
    }
    else
    {
        content.data.thumbnailSize = 0;
        m_thumbnail[0] = 0;
    }
    if (ReadFile(m_video, ugcMaxVideoBytes(), bytes))
    {
        m_data.resize(HEAD_BYTES + bytes.size());
        if (!bytes.empty())
            std::memcpy(m_data.data() + HEAD_BYTES, bytes.data(), bytes.size());
        content.data.videoSize = u32(bytes.size());
    }
    else
        content.data.videoSize = 0;
    // Encoding waits until both sizes are known. It fills bytes 0 to 23, and the thumbnail byte
    // goes in behind them.
    content.data.encode(m_data.data());
    m_data[Metadata::BYTES] = m_thumbnail[0];
    const Error result = adapter()->startSave(m_player, m_currentSlot + 1, content.baseName, content.displayName,
                                              m_data.data(), u32(m_data.size()), 0);
    if (result == Adapter_Savegame::Error_Ok)
    {
        m_state = EState_Saving;
        return;
    }
    m_result = result;
    resetSlot(m_currentSlot);
    m_state = EState_ErrorResponse;
}

// The old thumbnail is deleted whether or not the save worked. After a failure the slot is reset
// and counts as empty, and the callback still fires, with the default ids and no damage flag.
void QK_UGC_SaveManager::ProcessSave()
{
    Content& content = m_content[m_currentSlot];
    if (!content.thumbnail.isEmpty())
        PersistentFileMemory::deleteFile(content.thumbnail);
    m_result = adapter()->m_lastLoadSaveError;
    if (m_result == Adapter_Savegame::Error_Ok)
    {
        if (content.data.thumbnailSize != 0)
        {
            content.thumbnail = thumbnailPath(m_currentSlot);
            SaveFile(content.thumbnail, m_thumbnail, content.data.thumbnailSize);
        }
        else
            content.thumbnail = Path();
        m_state = EState_Idle;
    }
    else
    {
        resetSlot(m_currentSlot);
        m_state = EState_ErrorResponse;
    }
    NotifyCallback(m_currentSlot);
    m_data.clear();
}

void QK_UGC_SaveManager::ProcessDelete()
{
    m_result = adapter()->m_lastLoadSaveError;
    if (m_result != Adapter_Savegame::Error_Ok)
    {
        m_state = EState_ErrorResponse;
        return;
    }
    if (!m_content[m_currentSlot].thumbnail.isEmpty())
        PersistentFileMemory::deleteFile(m_content[m_currentSlot].thumbnail);
    // Comes after the thumbnail is deleted, because the reset wipes the path needed for that.
    resetSlot(m_currentSlot);
    m_state = EState_Idle;
}

void QK_UGC_SaveManager::ProcessError()
{
    // Without the device, or without the right to it, the slots must be
    // enumerated again.
    if (m_result == Adapter_Savegame::Error_LoadSave_NoDevice ||
        m_result == Adapter_Savegame::Error_LoadOrSaveForbiddenForPlayer)
        ClearContent();
    // Other errors keep the enumerated records, so a new request can follow at once. m_result is
    // left for getResult.
    m_state = EState_Idle;
}

} // namespace QAN
