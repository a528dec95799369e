#pragma once

#include "core/Types.h"
#include "online/shop/QK_CachedCatalog.h"

#include <atomic>
#include <vector>

namespace QAN
{

// Moves bought songs between internal memory and the SD card, one state a
// frame, over the storage layer. Before every operation but the deletions it
// makes the title's base content (the TMD) agree between internal memory
// and the card. The content-archives pages start operations once IsReady
// holds and poll the result.
class QK_SDManager
{
public:
    enum State : u32
    {
        State_Ready_Do = 0,
        State_CheckTMD_Entry = 1,
        State_BackupTMD_Entry = 2,
        State_BackupTMD_Do = 3,
        State_RetrieveTMD_Entry = 4,
        State_RetrieveTMD_Do = 5,
        State_BackupToSD_Entry = 6,
        State_BackupToSD_Do = 7,
        State_RetrieveFromSD_Entry = 8,
        State_RetrieveFromSD_Do = 9,
        State_UpdateCatalog_Entry = 10,
        State_UpdateCatalog_Do = 11,
        State_UpdateCatalog_Finish = 12,
        State_Reset = 13,
        State_Finish = 14,
        State_Error = 15,
    };
    enum BackupMode : s32
    {
        mNone = -1,
        mCopy = 0,
        mMove = 1,
    };
    enum Result : s32
    {
        Result_None = 0,
        Result_Success = 1,
        Result_Working = 2,
        Result_Failed = 3,
    };

    static void create();
    static void destroy();
    static QK_SDManager* getptr() { return s_instance; }
    static QK_CachedCatalog* getCachedCatalog() { return s_cachedCatalog; }

    QK_SDManager();
    ~QK_SDManager();

    void Update();

    void MoveToSD(s32 index);
    void MoveFromSD(s32 index);
    void UpdateCatalog();
    void DeleteFromNAND(s32 index);
    void DeleteFromSD(s32 index);
    void CancelTransfer() const;

    bool IsReady() const;
    bool HasChangedSinceLastQuery();
    bool IsTMDfromSD();
    bool IsSDInserted() const;
    bool IsSDReady() const;
    bool IsSDReadOnly() const;
    bool IsSDInvalid() const;
    bool IsSDCorrupt() const;
    bool HasCorruptedTMD() const;
    bool HasOutdatedTMD() const;
    bool IsDLCCorrupted(s32 index) const;
    bool IsTMDonNand() const;

    s32 GetFreeFSBlocksSD() const;
    s32 GetFreeBlocksSD() const;
    s32 GetFreeFSBlocksNAND() const;
    s32 GetFreeInodesNAND() const;
    s32 GetFreeBlocksNAND() const;
    s32 GetDLCFSBlocks(s32 index) const;
    s32 GetDLCBlocks(s32 index) const;
    s32 GetDLCInodes(s32 index) const;
    // FS blocks to the player's user blocks of 8, rounded up or down.
    static s32 toUserBlocksUp(s32 fsBlocks);
    static s32 toUserBlocksDown(s32 fsBlocks);

    void RefreshNANDList() { getNANDlist(true); }
    void RefreshSDList() { getSDlist(true); }
    bool IsDLConNAND(s32 index);
    bool IsDLConSD(s32 index);
    void GetQKProductListOnNAND(std::vector<QK_CachedCatalogEntry>* out);
    void GetQKProductListOnSD(std::vector<QK_CachedCatalogEntry>* out);

    State getState() const { return m_currentState; }
    Result getResult() const { return m_result; }
    f32 getProgress() const { return m_progress; }

    static void* callbackStatic(void* param, s32 inserted);

private:
    void ChangeState(State state);
    void reset();
    void checkTMD();
    bool UpdateCatalogInternal();
    void getNANDlist(bool force);
    void getSDlist(bool force);
    void appendProducts(const std::vector<s32>& list, std::vector<QK_CachedCatalogEntry>* out) const;
    s32 _sdChangedState(s32 inserted);

    State m_currentState = State_Ready_Do;
    State m_nextState = State_Ready_Do;
    s32 m_processingIndex = -1;
    BackupMode m_mode = mNone;
    f32 m_progress = -1.0f;
    Result m_result = Result_None;
    s32 m_NANDlistPopulated = 0;
    std::atomic<s32> m_SDlistPopulated{0};
    std::vector<s32> m_NANDlist;
    std::vector<s32> m_SDlist;
    // Written by the card-event callback in the library's context.
    std::atomic<s32> m_changedSinceLast{0};
    s32 m_TMDfromSD = 0;
    std::atomic<s32> m_TMDfromSD_internal{0};

    // The catalogue update's figures.
    s32 m_maxNAND = -1;
    s32 m_maxSD = -1;
    s32 m_maxID = -1;

    static QK_SDManager* s_instance;
    static QK_CachedCatalog* s_cachedCatalog;
};

} // namespace QAN
