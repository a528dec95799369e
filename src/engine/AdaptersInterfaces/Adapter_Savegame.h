#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

#include <functional>
#include <vector>

namespace QAN
{

// The game's one save record: the platform-independent interface and the
// state every platform shares. Start operations answer an ErrorCode; the
// work itself runs through update, one operation at a time.
class Adapter_Savegame
{
public:
    enum MainState : s32
    {
        State_Idle = 0,
        ChooseDevice_PostedShowSelector = 1,
        ChooseDevice_ShowingSelector = 2,
        EnumeratingContent = 3,
        Save_CreatingContent = 4,
        Save_WritingFile = 5,
        Load_WaitingBeforeIdle = 6,
    };

    enum ErrorCode : s32
    {
        Error_Ok = 0,
        Error_LoadOrSaveForbiddenForPlayer = 1,
        Error_Internal = 2,
        Error_CouldNotEnumerate = 3,
        Error_SavegameNotFound = 4,
        Error_IncorrectSavegameFormat = 5,
        Error_LoadSave_NoDevice = 6,
        Error_LoadSave_IOError = 7,
        Error_CancelledSaving = 8,
        Error_AlreadySaving = 9,
        Error_InsufficientSpace = 10,
        Error_NoImplemented = 11,
    };

    // A queued save request; its data is owned and freed with the adapter.
    struct sNextSaveInformation
    {
        int m_waitedNextSave = 0;
        u32 m_playerIndex = 0;
        String8 m_baseName;
        String8 m_displayName;
        void* m_data = nullptr;
        u32 m_dataSize = 0;
        int m_warnIfOverwriteForNewGame = 0;
    };

    Adapter_Savegame() = default;
    virtual ~Adapter_Savegame();
    Adapter_Savegame(const Adapter_Savegame&) = delete;
    Adapter_Savegame& operator=(const Adapter_Savegame&) = delete;

    virtual int init();
    virtual void term() {}
    virtual int isBusy() const { return 0; }
    virtual ErrorCode startSavegameEnumerationUpdate(u32 player);
    virtual ErrorCode startSavegameEnumerationUpdateOnEveryDevice(u32 player);
    virtual ErrorCode startSave(u32 player, u32 slot, const String8& baseName, const String8& displayName,
                                const void* data, u32 size, int warnIfOverwrite);
    virtual ErrorCode startLoad(u32 player, u32 slot, const String8& baseName, u32, u32);
    virtual ErrorCode startDelete(u32, u32) { return Error_NoImplemented; }
    virtual int hasDeviceChosen() const { return 1; }
    virtual int getEnumeratedContent(u32 player, u32 slot, String8& displayName, String8& other, int& empty);
    virtual u32 getHeaderSize() const { return 160; }
    virtual int update();
    virtual void preLoad(u32, u32, int) {}
    virtual int isOperationCancelled() const { return 0; }
    void setCurrentOperationCompleteCallback(std::function<void()> callback)
    {
        m_currentOperationCompleteCallback = std::move(callback);
    }
    virtual void prepareInit(u32* maxDataSize, u32 minSlots, u32 codeCRC, const String8& baseName,
                             const String8& displayName);
    virtual int isSaveAllowed() const { return 1; }
    virtual int IsSaveProcessEnable() const { return canUseSaveSystem(); }
    virtual u32 getFreeSpace(const char* path) const;
    virtual bool hasFreeSpace(u32 sizeIndex, const char* path) const;
    virtual int checkOtherTitleSavePresence(const String8&) { return 0; }
    virtual void setMainState(MainState state) { m_mainState = state; }
    virtual int canUseSaveSystem() const;

    // What the console's save boxes ask for: rebuild damaged save files
    // (answers whether saving works again), or play on without saving.
    virtual int recreate_files() { return 0; }
    // The shop library's configuration file needs its room while the shop
    // starts; the save system gives it back afterwards.
    virtual void onBeforeOnlineStoreInit() {}
    virtual void onAfterOnlineStoreInit() {}
    // Whether slot's last read header says the save holds no data.
    virtual int getLastLoadedDataIsEmpty(u32) const { return 1; }

    void enableSaveSystem();
    void disableSaveSystem();
    void DoNotUseSaveSystem(int definitively);
    void setDeviceChosenFlags(int chosen, int chosenAsNone);
    bool isInitialised() const { return m_initialized != 0; }
    MainState getMainState() const { return m_mainState; }

    std::vector<sNextSaveInformation> m_nextSaveInformation;
    MainState m_mainState = State_Idle;
    int m_storageDeviceIsChosen = 0;
    int m_storageDeviceIsChosenAsNone = 0;
    int m_isSaving = 0;
    int m_isLoading = 0;
    int m_initialized = 0;
    int m_saveCanBeDuplicated = 1;
    ErrorCode m_lastLoadSaveError = Error_Ok;
    u32 m_chooseDevice_MinFreeSize[1] = {0};
    u32 m_minSlotsRequired = 0;
    std::vector<u8> m_currentSavegame;
    std::function<void()> m_currentOperationCompleteCallback;
    std::function<void(int)> m_enableStatutCallback;
    int m_canSaveLoad = 1;
    int m_operationCancelled = 0;
    u32 m_dataCRC = 0;
    u32 m_codeCRC = 0;
    // What the header of the last loaded save said: its data's check value
    // and the name it was written under (the product tag for the main save),
    // so the game can judge the data it is handed.
    u32 m_loadedDataCRC = 0;
    String8 m_loadedDisplayName;
    int m_disableSystemDefinitively = 0;
};

} // namespace QAN
