#pragma once

// Bought songs between internal memory and the SD card: the storage layer
// over the contents library. Free functions with module-wide state; every
// public call is made on the main thread, the card watcher runs on a thread
// of its own and the library's transfers on the library's thread.
//
// Contents are indexed 0 to 511 (0 the title's base content, i the song of
// catalogue product i - 1); sizes are in FS blocks of 16,384 bytes.
// Operations answer a storage code (DLC_Code): 0 for success.

#include "core/Types.h"

namespace QAN
{

enum DLC_Code : s32
{
    DLC_OK = 0,
    DLC_ERR_UNKNOWN = 1,
    DLC_ERR_NOTITLE = 2,
    DLC_ERR_BUSY = 3,
    DLC_ERR_NOBACKUP = 4,
    DLC_ERR_SD_FULL = 5,
    DLC_ERR_NOCARD = 6,
    DLC_ERR_WRITEPROTECTED = 7,
    DLC_ERR_CONTENT_CORRUPTED = 8,
    DLC_ERR_SD_CORRUPTED = 10,
    DLC_ERR_NOTHING = 11,
    DLC_ERR_INCOMPATIBLE = 12,
    DLC_ERR_NAND_BLOCKS = 13,
    DLC_ERR_INVALID_CONTENT = 15,
    DLC_ERR_NAND_INODES = 16,
    DLC_ERR_BANNER_CORRUPTED = 20,
    DLC_ERR_BACKUP_FAILED = 22,
    DLC_ERR_CATALOG_INVALID = 24,
    DLC_ERR_NAND_CORRUPTED = 25,
};

enum DLC_Context : u32
{
    DLC_CTX_NONE = 0,
    DLC_CTX_DOWNLOAD_2SD = 4,
    DLC_CTX_SD_ARCHIVES = 12,
};

enum DLC_RestoreType : s32
{
    DLC_cpyNandCache = 0,
    DLC_cpyNand = 1,
    DLC_movNand = 2,
};

enum eTransferState : s32
{
    TRANSFER_NONE = 0,
    TRANSFER_COPY2SD = 1,
    TRANSFER_COPY2NAND = 2,
    TRANSFER_COPY2CACHE = 3,
    TRANSFER_MOVE2SD = 4,
    TRANSFER_MOVE2NAND = 5,
    TRANSFER_FINALIZING = 6,
    TRANSFER_FINALIZING_0 = 7,
    TRANSFER_FINALIZE = 8,
};

inline constexpr u32 DLC_MAX_CONTENTS = 512;
inline constexpr s32 DLC_SIZE_UNKNOWN = -1000;
inline constexpr u32 DLC_WORK_AREA_SIZE = 22144;
inline constexpr u32 DLC_THREAD_STACK_SIZE = 16384;
inline constexpr u32 DLC_BACKUP_BUFFER_SIZE = 166400;
inline constexpr u32 DLC_RESTORE_BUFFER_SIZE = 187424;

// What the layer asks of the rest of the console while it holds internal
// memory: the HOME button, RESET and POWER off during transfers, the remotes
// off when internal memory is corrupted. The game installs them; unset ones
// are skipped.
struct DLC_ConsoleHooks
{
    void (*disableHomeButton)() = nullptr;
    void (*enableHomeButton)() = nullptr;
    void (*disableResetAndPower)() = nullptr;
    void (*enableResetAndPower)() = nullptr;
    void (*disableRemotes)() = nullptr;
};
void DLC_SetConsoleHooks(const DLC_ConsoleHooks& hooks);
// The same hooks serve the shop front while a purchase changes money or storage.
const DLC_ConsoleHooks& DLC_GetConsoleHooks();

using DLC_CardCallback = void* (*)(void* param, s32 inserted);

// Bring-up and events.
s32 DLC_ECInit();
bool DLC_ExtInit();
// Stops the watcher and the library and forgets everything (host only: the
// console never brings the layer down; tests and shutdown do).
void DLC_ExtShutdown();
void DLC_SetCallback(DLC_CardCallback callback, void* param);
void DLC_Update();
s32 DLC_SetContext(u32 context);
u32 DLC_GetContext();

// Card state.
bool DLC_SDIsInsertedNow();
bool DLC_SDIsInserted();
bool DLC_SDIsPresent();
bool DLC_SDIsWriteProtected();
s32 DLC_SDValid();
u32 DLC_ExtGetFreeSDFSBlocks();

// Contents.
s32 DLC_ExtGetCount(bool force);
u32 DLC_ExtGetIDs(u32* ids, u32 max);
bool DLC_ExtExistContent(u32 index);
s32 DLC_ExtValidContent(u32 index);
bool DLC_ExtIsOutofDate(u32 index);
s32 DLC_GetSDFSBlocks(u32 index);
s32 DLC_GetFSBlocks(u32 index);
s32 DLC_RestoreGetFSBlocks(u32 index, u32* inodes, u32* blocks);
bool DLC_GetCheck(u32 index);
s32 DLC_CheckSize(u32 blocks, u32 inodes, bool toCache);
s32 DLC_CNTSDCardGetAvailableBlocks();
s32 DLC_CNTSDNANDCheck(u32 blocks, u32 inodes, u32* answer);
s32 DLC_CNTSDGetUserAvailableArea(u32* usedBlocks, u32* usedInodes, u32* freeBlocks, u32* freeInodes);
void InvalidateContentSize(u32 index);
void InvalidateAllContentSize();
void InvalidateAllSDContentSize();
s32 DLC_ConvertErrorCode(s32 result, u32 index);

// Transfers and the internal-memory cache.
s32 DLC_ExtRestore(u32 index, DLC_RestoreType type);
s32 DLC_ExtIsExternalizable(u32 index);
s32 DLC_ExtExternalize(u32 index, s32 mode);
s32 DLC_ExtSDErase(u32 index);
bool DLC_NANDErase(u32 index);
bool DLC_ExtIsTransfer();
eTransferState DLC_GetTransferState();
f32 DLC_ExtTransferProgess();
bool DLC_ExtCancelTransfer(bool clearCache);
s32 DLC_ExtGetLastTransferResult();
s32 DLC_ExtPrepareContents(u64 titleId, u32 index);
bool DLC_IsContentIDInCache(s32 index);
void DLC_ExtCleanCache();
s32 DLC_ExtCleanContents(u32 index);
void DLC_ClearCache();
s32 DLC_GetLastErrorArg();
s32 DLC_GetLastContentID();
void DLC_ClearLastErrorInfos();

// The recursive I/O lock over every library call; NANDLoadLock also turns
// the HOME button off until NANDLoadUnlock.
void STD_IOCNTLock();
s32 STD_IOCNTUnlock();
void NANDLoadLock();
void NANDLoadUnlock();

// Host, tests: the settling time of the watcher after a card event (one
// second of console time by default).
void DLC_SetWatcherDelay(s64 ticks);

} // namespace QAN
