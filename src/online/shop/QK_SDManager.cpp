/*
 * Runs song moves and catalogue updates as a state machine that Update advances, while deletions
 * act within the call itself. An operation stores its real first state in m_nextState and enters
 * State_CheckTMD_Entry; once the base content is settled between card and internal memory, control
 * passes to the stored state. Entry states start a transfer in the storage layer, Do states poll
 * it, and the outcome lands in m_result on the way back to State_Ready_Do. The card callback
 * invalidates the cached card list and base-content flag through atomics, so later calls rebuild
 * them. create must run before the static pointers are used, and destroy detaches the callback
 * before shutting the storage layer down.
 */
#include "online/shop/QK_SDManager.h"

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/singleton/Singletons.h"
#include "core/file/WII/DLCFile.h"
#include "core/memory/Memory.h"
#include "online/shop/Wii/DLC_Storage.h"
#include "platform/cnt/cntsd.h"

#include <algorithm>

namespace QAN
{

// Both pointers are set by create and null again after destroy, so users of getptr and
// getCachedCatalog have to test for null.
QK_SDManager* QK_SDManager::s_instance = nullptr;
QK_CachedCatalog* QK_SDManager::s_cachedCatalog = nullptr;

namespace
{

constexpr u32 SD_LIST_MAX = 510;

// "No backup" counts as a start too: the caller enters its Do state, which moves on as soon as it
// finds no transfer running.
bool startedOrNoBackup(s32 code) { return code == DLC_OK || code == DLC_ERR_NOBACKUP; }

// The cast gives null when the adapter is missing or of another type, which is why the hooks test
// the result.
SystemAdapter_WII* systemAdapter() { return dynamic_cast<SystemAdapter_WII*>(Singletons::get()->m_SystemAdapter); }

// While internal memory is being written the player cannot leave through
// the HOME menu, RESET or POWER; a corrupted internal memory also takes the
// remotes away.
DLC_ConsoleHooks consoleHooks()
{
    // The hooks capture nothing and look their adapter up when called, so an adapter that is
    // absent at that moment turns the hook into a no-op.
    DLC_ConsoleHooks hooks;
    hooks.disableHomeButton = [] {
        if (SystemAdapter_WII* system = systemAdapter())
            system->disableHomeButton();
    };
    hooks.enableHomeButton = [] {
        if (SystemAdapter_WII* system = systemAdapter())
            system->enableHomeButton();
    };
    hooks.disableResetAndPower = [] {
        if (TRCManagerAdapter* trc = Singletons::get()->m_TRCManagerAdapter)
            trc->disableRESETandPOWER();
    };
    hooks.enableResetAndPower = [] {
        if (TRCManagerAdapter* trc = Singletons::get()->m_TRCManagerAdapter)
            trc->enableRESETandPOWER();
    };
    hooks.disableRemotes = [] {
        if (InputAdapter* input = Singletons::get()->m_InputAdapter)
            for (u32 pad = 0; pad < 4; ++pad)
                input->setIsPadEnable(pad, false);
    };
    return hooks;
}

} // namespace

void QK_SDManager::create()
{
    if (s_instance)
        return;
    // Nothing else brings the storage layer up on this host yet; without a
    // contents library it stays down and the manager only rests ready.
    DLC_SetConsoleHooks(consoleHooks());
    DLC_ExtInit();
    s_instance = new (MemoryId::mId_Singleton) QK_SDManager();
    // The catalogue registers itself for saving in its constructor, and skips that if there is no
    // save manager yet; creating it earlier would leave it out of the save.
    s_cachedCatalog = new (MemoryId::mId_Singleton) QK_CachedCatalog();
}

void QK_SDManager::destroy()
{
    QK_SDManager* instance = s_instance;
    QK_CachedCatalog* catalog = s_cachedCatalog;
    // The statics are cleared before the objects go, so code reached during deletion gets null
    // from the getters instead of a dying object.
    s_instance = nullptr;
    s_cachedCatalog = nullptr;
    deleteCategory(instance);
    deleteCategory(catalog);
    DLC_ExtShutdown();
}

// The library keeps this raw pointer as the callback's parameter; the destructor has to withdraw
// it before the object's memory is released.
QK_SDManager::QK_SDManager() { DLC_SetCallback(&QK_SDManager::callbackStatic, this); }

QK_SDManager::~QK_SDManager() { DLC_SetCallback(nullptr, nullptr); }

void* QK_SDManager::callbackStatic(void* param, s32 inserted)
{
    if (param)
        static_cast<QK_SDManager*>(param)->_sdChangedState(inserted);
    return nullptr;
}

// Touches just the atomics, since it may run outside the main thread's flow. The list itself stays
// as it is until getSDlist sees the cleared flag, and the cleared base-content flag makes checkTMD
// fetch the base content again for the new card.
s32 QK_SDManager::_sdChangedState(s32)
{
    m_changedSinceLast = 1;
    m_SDlistPopulated = 0;
    m_TMDfromSD_internal = 0;
    return 0;
}

// Entering the pending state consumes it, so a follow-up runs once. MoveToSD, for example, leaves
// m_nextState at State_BackupToSD_Entry; ChangeState(m_nextState) later makes that current and
// puts m_nextState back to State_Ready_Do. The parameter is a copy, so clearing m_nextState does
// not alter the state being entered.
void QK_SDManager::ChangeState(State state)
{
    if (m_nextState == state)
        m_nextState = State_Ready_Do;
    m_currentState = state;
}

// Leaves m_result alone: State_Reset and State_Error both call this and then record their own
// outcome.
void QK_SDManager::reset()
{
    m_mode = mNone;
    m_progress = -1.0f;
    m_nextState = State_Ready_Do;
}

void QK_SDManager::MoveToSD(s32 index)
{
    m_processingIndex = index;
    m_mode = mMove;
    // Has to be set before the check starts, because checkTMD and the base-content states read it
    // to know where to continue.
    m_nextState = State_BackupToSD_Entry;
    ChangeState(State_CheckTMD_Entry);
}

void QK_SDManager::MoveFromSD(s32 index)
{
    m_processingIndex = index;
    m_mode = mMove;
    m_nextState = State_RetrieveFromSD_Entry;
    ChangeState(State_CheckTMD_Entry);
}

void QK_SDManager::UpdateCatalog()
{
    m_progress = -1.0f;
    m_nextState = State_UpdateCatalog_Entry;
    ChangeState(State_CheckTMD_Entry);
}

void QK_SDManager::DeleteFromNAND(s32 index)
{
    // A negative index is refused before the cast, which would turn -1 into 4294967295. Failure
    // goes through State_Error and so shows in m_result at a later Update, while success is
    // visible on return.
    if (index < 0 || DLC_NANDErase(static_cast<u32>(index)))
    {
        ChangeState(State_Error);
        return;
    }
    m_result = Result_Success;
    RefreshNANDList();
}

void QK_SDManager::DeleteFromSD(s32 index)
{
    if (index < 0 || DLC_ExtSDErase(static_cast<u32>(index)) != DLC_OK)
    {
        ChangeState(State_Error);
        return;
    }
    m_result = Result_Success;
    RefreshSDList();
}

// Does not change the state: the current Do state notices on a later Update that the transfer has
// ended and chooses what follows.
void QK_SDManager::CancelTransfer() const { DLC_ExtCancelTransfer(true); }

bool QK_SDManager::IsReady() const
{
    // A card that is inserted but not yet present counts as not ready, the same condition that
    // holds the state machine still in Update.
    return m_currentState == State_Ready_Do && (!DLC_SDIsInsertedNow() || DLC_SDIsPresent());
}

// Reading and clearing in one atomic exchange keeps a card event that arrives in between from
// being lost.
bool QK_SDManager::HasChangedSinceLastQuery() { return m_changedSinceLast.exchange(0) != 0; }

// Reports a retrieval once, then clears the flag. m_TMDfromSD_internal is separate and lasts until
// the next card event, so asking here does not cause another retrieval.
bool QK_SDManager::IsTMDfromSD()
{
    const bool was = m_TMDfromSD != 0;
    m_TMDfromSD = 0;
    return was;
}

bool QK_SDManager::IsSDInserted() const { return DLC_SDIsInsertedNow(); }
bool QK_SDManager::IsSDReady() const { return DLC_SDIsPresent(); }
bool QK_SDManager::IsSDReadOnly() const { return DLC_SDIsWriteProtected(); }
bool QK_SDManager::IsSDInvalid() const { return DLC_SDValid() == DLC_ERR_INCOMPATIBLE; }
bool QK_SDManager::IsSDCorrupt() const { return DLC_SDValid() == DLC_ERR_SD_CORRUPTED; }
bool QK_SDManager::HasCorruptedTMD() const { return DLC_ExtValidContent(0) == DLC_ERR_BANNER_CORRUPTED; }

bool QK_SDManager::HasOutdatedTMD() const
{
    // The lock spans both queries, and the single exit below makes sure it is released whatever
    // they return.
    STD_IOCNTLock();
    cnt::sd::ListCursor cursor;
    u16 index = 0;
    const s32 listed = cnt::sd::listFirst(DLCFile::getShopTitleId(), cursor, index);
    bool outdated = false;
    // An outdated code from the listing is not the answer yet; the size query on content 0
    // decides.
    if (listed == 0 || listed == cnt::sd::Sd_Outdated)
    {
        u32 inodes = 0, blocks = 0;
        outdated = DLC_RestoreGetFSBlocks(0, &inodes, &blocks) == cnt::sd::Sd_Outdated;
    }
    STD_IOCNTUnlock();
    return outdated;
}

bool QK_SDManager::IsDLCCorrupted(s32 index) const
{
    const s32 code = DLC_ExtValidContent(static_cast<u32>(index));
    return code == DLC_ERR_UNKNOWN || code == DLC_ERR_CONTENT_CORRUPTED || code == DLC_ERR_SD_CORRUPTED;
}

bool QK_SDManager::IsTMDonNand() const
{
    u32 count = 0;
    const u64 title = DLCFile::getShopTitleId();
    // The first call, with no buffer, asks for the count alone; the second fills a vector of that
    // size. The count is tested again because the second call may change it.
    if (cnt::sd::getContentInfos(title, nullptr, count) != 0 || count == 0)
        return false;
    std::vector<cnt::sd::ContentInfo> infos(count);
    if (cnt::sd::getContentInfos(title, infos.data(), count) != 0 || count == 0)
        return false;
    return infos[0].index == 0 && infos[0].flags == 3;
}

// Sizes round up and free space rounds down, so the player's figures do not promise room that is
// missing: 17 FS blocks give (17 + 7) / 8 = 3 blocks needed but 17 / 8 = 2 blocks free. Zero and
// negative values give 0.
s32 QK_SDManager::toUserBlocksUp(s32 fsBlocks) { return fsBlocks <= 0 ? 0 : (fsBlocks + 7) / 8; }
s32 QK_SDManager::toUserBlocksDown(s32 fsBlocks) { return fsBlocks <= 0 ? 0 : fsBlocks / 8; }

s32 QK_SDManager::GetFreeFSBlocksSD() const { return static_cast<s32>(DLC_ExtGetFreeSDFSBlocks()); }
s32 QK_SDManager::GetFreeBlocksSD() const { return toUserBlocksDown(GetFreeFSBlocksSD()); }

s32 QK_SDManager::GetFreeFSBlocksNAND() const
{
    u32 blocks = 0, inodes = 0;
    // A failed query reads as no free space.
    return DLC_CNTSDGetUserAvailableArea(nullptr, nullptr, &blocks, &inodes) == 0 ? static_cast<s32>(blocks) : 0;
}

s32 QK_SDManager::GetFreeInodesNAND() const
{
    u32 blocks = 0, inodes = 0;
    return DLC_CNTSDGetUserAvailableArea(nullptr, nullptr, &blocks, &inodes) == 0 ? static_cast<s32>(inodes) : 0;
}

s32 QK_SDManager::GetFreeBlocksNAND() const { return toUserBlocksDown(GetFreeFSBlocksNAND()); }

s32 QK_SDManager::GetDLCFSBlocks(s32 index) const
{
    return index < 0 ? 0 : DLC_GetFSBlocks(static_cast<u32>(index));
}

s32 QK_SDManager::GetDLCBlocks(s32 index) const { return toUserBlocksUp(GetDLCFSBlocks(index)); }

s32 QK_SDManager::GetDLCInodes(s32 index) const
{
    // Index 0, the base content, gives 0 here as negative indexes do, whereas GetDLCFSBlocks
    // passes 0 on.
    if (index <= 0)
        return 0;
    u32 inodes = 0, blocks = 0;
    return DLC_RestoreGetFSBlocks(static_cast<u32>(index), &inodes, &blocks) == 0 ? static_cast<s32>(inodes) : 0;
}

void QK_SDManager::getNANDlist(bool force)
{
    if (m_NANDlistPopulated && !force)
        return;
    m_NANDlist.clear();
    // Set before the queries, so a failure leaves an empty list that counts as current until a
    // forced refresh.
    m_NANDlistPopulated = 1;
    const u64 title = DLCFile::getShopTitleId();
    u32 count = 0;
    if (cnt::sd::getContentInfos(title, nullptr, count) != 0 || count == 0)
        return;
    std::vector<cnt::sd::ContentInfo> infos(count);
    if (cnt::sd::getContentInfos(title, infos.data(), count) != 0)
        return;
    // The first record is the TMD; a song counts once it is installed for good.
    for (u32 k = 1; k < count; ++k)
        if ((infos[k].flags & 3u) == 3u)
            m_NANDlist.push_back(infos[k].index);
}

void QK_SDManager::getSDlist(bool force)
{
    if (m_SDlistPopulated.load() && !force)
        return;
    m_SDlist.clear();
    // Set before the card is read: an event during the listing clears it again and the next call
    // rebuilds. Setting it afterwards would hide that event.
    m_SDlistPopulated = 1;
    if (!DLC_SDIsPresent())
        return;
    u32 ids[SD_LIST_MAX];
    const u32 n = DLC_ExtGetIDs(ids, SD_LIST_MAX);
    for (u32 k = 0; k < n; ++k)
        m_SDlist.push_back(static_cast<s32>(ids[k]));
}

bool QK_SDManager::IsDLConNAND(s32 index)
{
    getNANDlist(false);
    return std::find(m_NANDlist.begin(), m_NANDlist.end(), index) != m_NANDlist.end();
}

bool QK_SDManager::IsDLConSD(s32 index)
{
    getSDlist(false);
    return std::find(m_SDlist.begin(), m_SDlist.end(), index) != m_SDlist.end();
}

void QK_SDManager::appendProducts(const std::vector<s32>& list, std::vector<QK_CachedCatalogEntry>* out) const
{
    if (!out)
        return;
    // Replaces the caller's list despite the method's name. Content 5 maps to getProduct(4);
    // content beyond the catalogue is skipped, so the result can be shorter than the index list.
    out->clear();
    if (!s_cachedCatalog)
        return;
    for (const s32 index : list)
        if (index >= 1)
            if (const QK_CachedCatalogEntry* entry = s_cachedCatalog->getProduct(static_cast<u32>(index - 1)))
                out->push_back(*entry);
}

void QK_SDManager::GetQKProductListOnNAND(std::vector<QK_CachedCatalogEntry>* out)
{
    getNANDlist(false);
    appendProducts(m_NANDlist, out);
}

void QK_SDManager::GetQKProductListOnSD(std::vector<QK_CachedCatalogEntry>* out)
{
    getSDlist(false);
    appendProducts(m_SDlist, out);
}

// Without a card there is nothing to compare and the operation goes straight on. With the base
// content installed, a bad or outdated card copy is rewritten from internal memory; a good one is
// retrieved once per card event. Without it installed, a valid card copy is the one way forward.
void QK_SDManager::checkTMD()
{
    const bool onNand = IsTMDonNand();
    if (!DLC_SDIsInsertedNow())
    {
        ChangeState(m_nextState);
        return;
    }
    if (onNand)
    {
        DLC_SetContext(DLC_CTX_SD_ARCHIVES);
        const s32 code = DLC_ExtValidContent(0);
        if ((code != DLC_OK && code != DLC_ERR_NOBACKUP) || DLC_ExtIsOutofDate(0))
            ChangeState(State_BackupTMD_Entry);
        else if (!m_TMDfromSD_internal.load())
            ChangeState(State_RetrieveTMD_Entry);
        else
            ChangeState(m_nextState);
        return;
    }
    if (DLC_ExtValidContent(0) == DLC_OK)
        ChangeState(State_RetrieveTMD_Entry);
    else
        ChangeState(State_Error);
}

void QK_SDManager::Update()
{
    DLC_Update();
    // DLC_Update still runs while an inserted card is not yet present, but the current state
    // waits.
    if (DLC_SDIsInsertedNow() && !DLC_SDIsPresent())
        return;
    switch (m_currentState)
    {
    case State_Ready_Do:
        break;
    case State_CheckTMD_Entry:
        checkTMD();
        break;
    case State_BackupTMD_Entry:
    {
        const s32 code = DLC_ExtExternalize(0, 0);
        if (startedOrNoBackup(code))
            ChangeState(State_BackupTMD_Do);
        else if (m_nextState == State_UpdateCatalog_Entry)
            ChangeState(m_nextState);
        else
            ChangeState(State_Error);
        break;
    }
    case State_BackupTMD_Do:
        m_progress = DLC_ExtTransferProgess();
        if (!DLC_ExtIsTransfer())
            ChangeState(m_nextState);
        break;
    case State_RetrieveTMD_Entry:
        if (startedOrNoBackup(DLC_ExtRestore(0, DLC_cpyNand)))
            ChangeState(State_RetrieveTMD_Do);
        else
            ChangeState(State_Error);
        break;
    case State_RetrieveTMD_Do:
        m_progress = DLC_ExtTransferProgess();
        if (!DLC_ExtIsTransfer())
        {
            // The first flag is for IsTMDfromSD's caller, the second keeps checkTMD from
            // retrieving again.
            m_TMDfromSD = 1;
            m_TMDfromSD_internal = 1;
            RefreshNANDList();
            RefreshSDList();
            ChangeState(m_nextState);
        }
        break;
    case State_BackupToSD_Entry:
        if (startedOrNoBackup(DLC_ExtExternalize(static_cast<u32>(m_processingIndex), m_mode)))
            ChangeState(State_BackupToSD_Do);
        else
            ChangeState(State_Error);
        break;
    case State_RetrieveFromSD_Entry:
    {
        // MoveFromSD sets mMove, so its restore runs as DLC_movNand.
        const DLC_RestoreType type = m_mode == mCopy   ? DLC_cpyNand
                                     : m_mode == mMove ? DLC_movNand
                                                       : DLC_cpyNandCache;
        if (startedOrNoBackup(DLC_ExtRestore(static_cast<u32>(m_processingIndex), type)))
            ChangeState(State_RetrieveFromSD_Do);
        else
            ChangeState(State_Error);
        break;
    }
    case State_BackupToSD_Do:
    case State_RetrieveFromSD_Do:
        m_progress = DLC_ExtTransferProgess();
        if (!DLC_ExtIsTransfer())
        {
            // A transfer that failed (the card taken out, no room, a copy
            // that did not verify) is a failed move, never a success.
            if (DLC_ExtGetLastTransferResult() != DLC_OK)
            {
                RefreshNANDList();
                RefreshSDList();
                ChangeState(State_Error);
            }
            else
                ChangeState(State_Reset);
        }
        break;
    case State_UpdateCatalog_Entry:
    case State_UpdateCatalog_Do:
    case State_UpdateCatalog_Finish:
        // A false return overrides whatever state the call chose, so the next Update goes through
        // State_Error and records the failure.
        if (!UpdateCatalogInternal())
            ChangeState(State_Error);
        break;
    case State_Reset:
        reset();
        RefreshNANDList();
        RefreshSDList();
        m_result = Result_Success;
        ChangeState(State_Ready_Do);
        break;
    case State_Finish:
        m_result = Result_Success;
        ChangeState(State_Ready_Do);
        break;
    case State_Error:
        reset();
        m_result = Result_Failed;
        ChangeState(State_Ready_Do);
        break;
    }
}

bool QK_SDManager::UpdateCatalogInternal()
{
    switch (m_currentState)
    {
    case State_UpdateCatalog_Entry:
    {
        m_maxNAND = m_maxSD = m_maxID = -1;
        m_result = Result_Working;
        m_progress = -1.0f;
        getNANDlist(false);
        for (const s32 index : m_NANDlist)
            m_maxNAND = std::max(m_maxNAND, index);
        getSDlist(false);
        // Validity is checked just for indexes above the best so far. With 4, 9, 6 on the card, 6
        // is checked only if 9 proves invalid.
        for (const s32 index : m_SDlist)
            if (index > m_maxSD && DLC_ExtValidContent(static_cast<u32>(index)) == DLC_OK)
                m_maxSD = index;
        m_maxID = std::max(m_maxSD, m_maxNAND);
        const s32 version = s_cachedCatalog ? s_cachedCatalog->getVersion() : -1;
        // The version is the content index the catalogue was last read from, so a highest index no
        // greater than it brings nothing newer.
        if (m_maxID <= version)
        {
            ChangeState(State_Ready_Do);
            return version != -1;
        }
        if (m_maxID == -1)
        {
            ChangeState(State_Ready_Do);
            return false;
        }
        // With 7 highest in internal memory and 9 on the card, content 9 is first restored to the
        // cache. If both hold 9, the installed one is read and no transfer starts. "No backup" is
        // a failure here, since the last step needs the content itself.
        if (m_maxID == m_maxSD && m_maxID != m_maxNAND)
        {
            DLC_ExtCleanCache();
            if (DLC_ExtRestore(static_cast<u32>(m_maxSD), DLC_cpyNandCache) != DLC_OK)
                return false;
        }
        ChangeState(State_UpdateCatalog_Do);
        return true;
    }
    case State_UpdateCatalog_Do:
        if (m_maxID == m_maxNAND)
        {
            m_progress = 1.0f;
            ChangeState(State_UpdateCatalog_Finish);
            return true;
        }
        m_progress = DLC_ExtTransferProgess();
        if (DLC_ExtIsTransfer())
            return true;
        if (DLC_ExtGetLastTransferResult() != DLC_OK)
            return false;
        ChangeState(State_UpdateCatalog_Finish);
        return true;
    case State_UpdateCatalog_Finish:
    {
        bool ret = false;
        {
            // The inner block destroys the file object before the cache it may have been read from
            // is cleaned.
            DLCFile file(static_cast<u32>(m_maxID), DLCFile::dlcNAND);
            ret = s_cachedCatalog && s_cachedCatalog->readFromFile(&file);
        }
        if (ret)
        {
            // The version is set before saving because onSaving writes it with the entries; in the
            // other order the save would keep the old index.
            s_cachedCatalog->setVersion(m_maxID);
            if (QK_SaveManager* saves = QK_SaveManager::getptr())
                saves->save();
            m_result = Result_Success;
        }
        else
            m_result = Result_Failed;
        DLC_ExtCleanCache();
        ChangeState(State_Ready_Do);
        return ret;
    }
    default:
        return false;
    }
}

} // namespace QAN
