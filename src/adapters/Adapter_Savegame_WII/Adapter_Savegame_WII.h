#pragma once

#include "adapters/Adapter_Savegame_WII/SaveImage.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/trc/TRCTypes.h"
#include "platform/nand/nand.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace QAN
{

class TRCManagerAdapter;

// The console's save adapter: the one save file, the save banner and the
// shop library's placeholder in the title's internal-memory home. Writes go
// to a temporary copy that replaces the file only once every byte landed,
// so a crash, a power cut or a failing chip leaves the previous save whole;
// every failure reaches the player through the system-message adapter,
// whose internal-memory lock is held around each write.
class Adapter_Savegame_WII : public Adapter_Savegame
{
public:
    enum OperationAsyncState : s32
    {
        Op_Idle = 0,
        Op_Running = 1,
        Op_Ended = 2,
        Op_EndedWithError = 3,
    };

    // The pictures of the save banner: the banner itself and up to eight
    // icons, in the console's texture layout.
    struct BannerImages
    {
        std::vector<u8> picture;              // BANNER_PICTURE_BYTES
        std::vector<std::vector<u8>> icons;   // BANNER_ICON_BYTES each
    };
    // Fills the images; false when they cannot be had (saving then stays off).
    using BannerSource = std::function<bool(BannerImages&)>;

    // The disc's banner palette: texture 0 the picture, textures 1.. the icons.
    static constexpr const char* BANNER_PALETTE_PATH = "nand/nand.tpl";
    // The default banner source: the pictures from that palette; false when
    // it is missing, damaged or its images have other sizes.
    static bool readBannerPalette(BannerImages& images);
    static constexpr u32 BANNER_PICTURE_BYTES = 0x6000;
    static constexpr u32 BANNER_ICON_BYTES = 0x1200;
    static constexpr u32 BANNER_FIRST_ICON = 0x60A0;
    static constexpr u32 BANNER_MAX_ICONS = 8;
    static constexpr u32 EXPECTED_BANNER_BYTES = 0x72A0;  // one icon
    static constexpr u32 DUMMY_EC_BYTES = 82;
    static constexpr u32 EC_RESERVED_BYTES = 50;
    // The most data a clip slot (slots 1 and up) holds.
    static constexpr u32 CLIP_SLOT_MAX_DATA = 0x800000;
    // Frames a state is left alone before its handler acts.
    static constexpr int FRAMES_BEFORE_ACTION = 10;

    Adapter_Savegame_WII();
    ~Adapter_Savegame_WII() override;

    int init() override;
    ErrorCode startSavegameEnumerationUpdate(u32 player) override;
    ErrorCode startSave(u32 player, u32 slot, const String8& baseName, const String8& displayName, const void* data,
                        u32 size, int warnIfOverwrite) override;
    // The main save (slot 0) is read whole; a clip slot gives `size` bytes of
    // its data from `offset` (fewer where its data ends).
    ErrorCode startLoad(u32 player, u32 slot, const String8& baseName, u32 offset, u32 size) override;
    int getEnumeratedContent(u32 player, u32 slot, String8& displayName, String8& other, int& empty) override;
    int update() override;
    void preLoad(u32 player, u32 slot, int) override;
    void prepareInit(u32* maxDataSize, u32 minSlots, u32 codeCRC, const String8& baseName,
                     const String8& displayName) override;
    u32 getFreeSpace(const char*) const override { return ~0u; }
    bool hasFreeSpace(u32, const char*) const override { return true; }
    int checkOtherTitleSavePresence(const String8& gameCode) override;
    void setMainState(MainState state) override;
    int recreate_files() override;
    void onBeforeOnlineStoreInit() override;
    void onAfterOnlineStoreInit() override;
    int getLastLoadedDataIsEmpty(u32 slot) const override;

    // Where the banner's pictures come from; the default reads the disc's
    // banner palette.
    void setBannerSource(BannerSource source) { m_bannerSource = std::move(source); }
    // The banner file's bytes for the images (header, picture, icons).
    std::vector<u8> buildBanner(const BannerImages& images) const;

    u32 buffSize() const;
    u32 totalSize() const { return getHeaderSize() + buffSize(); }
    bool isInternallyDisabled() const { return m_internalDisable != 0; }
    bool isRefusedSaveKept() const { return m_refusedSaveKept != 0; }
    OperationAsyncState getOpState() const { return m_opState.load(); }
    const std::vector<SaveHeader>& getHeaders() const { return m_filteredDeviceContent; }

    std::string getPlayerSlotPath(u32 slot) const;
    std::string getPlayerTmpSlotPath(u32 slot) const;
    std::string getBannerPath() const;
    static std::string getTmpBannerPath() { return "/tmp/banner.bin"; }
    std::string getECPath() const;
    std::string getDummyECPath() const;
    static std::string getDummyTmpECPath() { return "/tmp/dummy_ec.cfg"; }

    static std::string nintendoHumanReadableGamecodeToHexaGameCode(const String8& gameCode);
    static std::string getOtherTitleSaveGamePath(const std::string& hexCode);

    // Completion of the asynchronous read and write, on the internal-memory
    // worker.
    static void saveThreadRoutine(s32 result, nand::CommandBlock* block);

private:
    int init_createAllFiles();
    int init_checkSize(u32 textureCount);
    int init_createFiles();
    int init_createEC();
    int init_createBanner(const BannerImages& images);
    int read_headers();
    int readHeader(u32 slot, SaveHeader& header);
    bool isECFileExists() const;
    bool isDummyECFileExists() const;
    u32 getCurrentBannerSize() const;
    u32 getCurrentSlotSize(u32 slot) const;
    void preparebuff();
    void data2buff(const void* data, u32 size);
    // Writes a whole new file through "/tmp" and moves it home; 0 on any
    // failure (raised through `context`), and nothing is left behind.
    int writeNewFile(const std::string& tmpPath, u8 permission, const u8* bytes, u32 size, ErrorContext context);
    bool move2home(const std::string& tmpPath) const;
    bool move2tmp(const std::string& homePath) const;
    void handle_AsynchronousContentEnumeration();
    void handle_Save_CreateContent();
    void handle_WritingSaveFile();
    // Tells the player why the save did not land; the previous save stays.
    void reportSaveFailure(s32 result);
    void reportDamagedSave();
    // The copy the slot's last save replaced, read whole and checked; false
    // when there is none or it is damaged too.
    bool readPreviousCopy(u32 slot, SaveHeader& header);
    // Ends the read of a clip slot: the part of its data the caller asked for.
    void loadClipSlot(int result);
    // Hands a checked image's data to the game.
    void takeLoadedImage(u32 slot, const SaveHeader& header);
    void wait_forDVDDiscError() const;
    TRCManagerAdapter* trc() const;
    static bool fileExists(const std::string& path);
    static u32 fileLength(const std::string& path);

    std::atomic<s32> m_lastError{0};
    nand::CommandBlock m_commandBlock;
    nand::FileInfo m_fileInfo;
    u32 m_choseDevice_PlayerIndex = 0;
    u32 m_contentEnumeration_PlayerIndex = 0;
    std::vector<SaveHeader> m_filteredDeviceContent;
    std::atomic<OperationAsyncState> m_opState{Op_Idle};
    int m_frameSinceLastStateChange = 0;
    String8 m_loadSaveBaseName;
    int m_wasEnumerated = 0;
    std::vector<u8> m_workingbuff;
    SaveHeader m_workingheader;
    int m_internalDisable = 0;
    String8 m_saveFileNameWithoutDirectory;
    std::map<std::string, int> m_cachedOtherTitleSavePresence;
    BannerSource m_bannerSource;
    bool m_holdsNANDLock = false;
    // Both copies of the main save failed their checks: the refused file is
    // kept as it is (no save lands on it) until the player rebuilds the files.
    int m_refusedSaveKept = 0;
    // Bytes of the file the running read or write moves (header area included).
    u32 m_workingBytes = 0;
    // The part of a clip slot's data the running load hands over.
    u32 m_loadOffset = 0;
    u32 m_loadSize = ~0u;
};

} // namespace QAN
