#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"

#include <vector>

namespace QAN
{

// The player's recorded dance clips, one per numbered slot of the console's
// save storage beside the main save (clip slot i is the adapter's slot
// i + 1). A small state machine over the save adapter: a call starts an
// operation, update finishes it once the adapter is idle. Thumbnails of the
// enumerated clips and the last loaded video are files in the run's
// temporary folder, for the menus and the video player.
class QK_UGC_SaveManager : public TemplateSingleton<QK_UGC_SaveManager>
{
public:
    enum EState : s32
    {
        EState_Uninitialised = 0,
        EState_Idle = 1,
        EState_Enumerating = 2,
        EState_EnumLoading = 3,
        EState_Loading = 4,
        EState_StartSaving = 5,
        EState_Saving = 6,
        EState_Deleting = 7,
        EState_ErrorResponse = 8,
    };

    // The head of a slot's data: ids and sizes, big-endian, then 4 padding
    // bytes, the thumbnail byte and the video.
    struct Metadata
    {
        static constexpr u32 BYTES = 24;
        u64 contentId = ~0ull;
        u32 songId = 0xFFFFFFFFu;
        u32 thumbnailSize = 0;
        u32 videoSize = 0;

        void encode(u8* out) const;
        static Metadata decode(const u8* in);
    };

    struct Content
    {
        Metadata data;
        String8 baseName;
        String8 displayName;
        Path thumbnail;
        bool corrupt = false;
        bool empty = true;
    };

    using NotifyFunction = void (*)(u32 slot, const String8& displayName, const Path& thumbnail, u64 contentId,
                                    u32 songId, bool corrupt);

    // Bytes a slot's head takes: the metadata and the thumbnail buffer.
    static constexpr u32 THUMBNAIL_BYTES = 1;
    static constexpr u32 HEAD_BYTES = Metadata::BYTES + THUMBNAIL_BYTES;

    // The game has no clip slot; a platform that records clips gives its count.
    explicit QK_UGC_SaveManager(u32 slotCount = 0);
    ~QK_UGC_SaveManager() override = default;

    void init();
    void term();
    void update();
    bool isBusy() const;
    bool hasSpaceToSave(u32 slot) const;

    Adapter_Savegame::ErrorCode startEnumeration(u32 player);
    Adapter_Savegame::ErrorCode startLoad(u32 slot);
    Adapter_Savegame::ErrorCode startSave(u32 slot, const String8& baseName, const String8& displayName,
                                          const Path& video, const Path& thumb, u64 contentId, u32 songId);
    Adapter_Savegame::ErrorCode startDelete(u32 slot);

    bool getContentInfo(u32 slot, String8& displayName, Path& thumbnail, u64& contentId, u32& songId,
                        bool& empty) const;
    bool getContentIndex(u64 contentId, u32& slot) const;
    bool getContentInfo(u64 contentId, String8& displayName, Path& thumbnail, u32& songId, bool& empty) const;
    Path getLastLoadedContentPath() const;

    EState getState() const { return m_state; }
    Adapter_Savegame::ErrorCode getResult() const { return m_result; }
    bool haveEnumerated() const { return m_haveEnumerated != 0; }
    u32 getSlotCount() const { return u32(m_content.size()); }
    void setCallback(NotifyFunction callback) { m_callback = callback; }

private:
    Adapter_Savegame* adapter() const;
    // The common checks of the start calls: busy, enumerated, index.
    Adapter_Savegame::ErrorCode checkRequest(u32 slot) const;
    Adapter_Savegame::ErrorCode fail(Adapter_Savegame::ErrorCode error);
    String8 temporaryPath() const;
    Path thumbnailPath(u32 slot) const;
    void NotifyCallback(u32 slot);
    bool SaveFile(const Path& path, const void* data, u32 size) const;
    // Up to `limit` bytes of a file into `out`; false when it cannot be opened.
    static bool ReadFile(const Path& path, u32 limit, std::vector<u8>& out);
    void ClearContent();
    void resetSlot(u32 slot);

    void EnumerateContent();
    void ProcessEnumLoad();
    void ProcessLoad();
    void StartSaving();
    void ProcessSave();
    void ProcessDelete();
    void ProcessError();

    EState m_state = EState_Uninitialised;
    u32 m_player = 0xFFFFFFFFu;
    u32 m_currentSlot = 0xFFFFFFFFu;
    Path m_video;
    Path m_thumb;
    Adapter_Savegame::ErrorCode m_result = Adapter_Savegame::Error_Ok;
    std::vector<Content> m_content;
    std::vector<u8> m_data;
    u8 m_thumbnail[THUMBNAIL_BYTES] = {};
    NotifyFunction m_callback = nullptr;
    s32 m_haveEnumerated = 0;
    u32 m_slotCount = 0;
};

} // namespace QAN
