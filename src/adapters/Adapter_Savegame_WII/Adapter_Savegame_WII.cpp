/*
 * Keeps the game's saves, banner and shop file in the console's NAND home directory. At start-up
 * it either creates the set of files or checks the existing ones and reads the main save's header.
 * Saves and loads are started by one call and finished by update, which moves m_mainState along
 * while an asynchronous NAND operation reports through saveThreadRoutine. Slot 0 is the main save
 * with a fixed file size; the other slots are clips whose files are as long as their data needs.
 * One file handle, buffer and command block serve both directions, so one operation runs at a
 * time.
 */
#include "adapters/Adapter_Savegame_WII/Adapter_Savegame_WII.h"

#include "adapters/SystemAdapter_WII/SystemAdapter_TPL.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "core/file/WII/hwFile.h"
#include "core/memory/Memory.h"
#include "core/misc/CRC.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "platform/os/os.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace QAN
{

namespace
{

constexpr u8 SAVE_FILE_PERMISSION = 0x34;    // owner read and write, group read
constexpr u8 BANNER_PERMISSION = 0x3C;       // owner and group read and write
constexpr u32 NAND_ROUNDING = 32;
constexpr u32 FATAL_ERROR_POLL_MS = 10;
constexpr u16 BANNER_ICON_SPEED = 2;

// Rounds up to whole blocks: one byte takes a block, and so does a full block, while one byte more
// takes two.
u32 savegameBlocksFor(u32 bytes) { return (bytes + nand::FS_BLOCK_SIZE - 1) / nand::FS_BLOCK_SIZE; }

std::string savegameText(const String8& text) { return std::string(text.cStr(), text.getLen()); }

} // namespace

Adapter_Savegame_WII::Adapter_Savegame_WII()
{
    m_saveCanBeDuplicated = 0;
    // The banner's pictures live in a texture palette on the disc.
    m_bannerSource = &Adapter_Savegame_WII::readBannerPalette;
}

// Texture 0 is the banner picture and the ones after it are icons. The pixels are copied into the
// images, so the palette can be freed before returning.
bool Adapter_Savegame_WII::readBannerPalette(BannerImages& images)
{
    TPLPalette* palette = nullptr;
    u32 bytes = 0;
    if (!SystemAdapter_TPL::readAndAlloc(&palette, Path(BANNER_PALETTE_PATH), &bytes) ||
        !SystemAdapter_TPL::unpack(palette, bytes))
    {
        Memory::alignedFree(palette);
        return false;
    }
    SystemAdapter_TPL::Texture texture;
    bool ok = SystemAdapter_TPL::getTexture(palette, bytes, 0, texture) && texture.dataBytes == BANNER_PICTURE_BYTES;
    if (ok)
        images.picture.assign(texture.data, texture.data + texture.dataBytes);
    images.icons.clear();
    // The first index without a texture ends the loop normally, so the palette may hold fewer
    // icons than the maximum. An icon of the wrong size fails the whole read instead.
    for (u32 i = 1; ok && i <= BANNER_MAX_ICONS && SystemAdapter_TPL::getTexture(palette, bytes, i, texture); ++i)
    {
        if (texture.dataBytes != BANNER_ICON_BYTES)
        {
            ok = false;
            break;
        }
        images.icons.emplace_back(texture.data, texture.data + texture.dataBytes);
    }
    Memory::alignedFree(palette);
    if (!ok)
        QAN_LOG_WARNING("save banner: %s does not hold a 24576-byte picture and 4608-byte icons", BANNER_PALETTE_PATH);
    return ok && !images.icons.empty();
}

// A file still open here belongs to an unfinished operation, so it is discarded rather than
// closed. m_holdsNANDLock tells that a write had disabled the reset and power buttons, which must
// not stay disabled after the adapter is gone.
Adapter_Savegame_WII::~Adapter_Savegame_WII()
{
    if (m_fileInfo.impl)
        nand::discard(m_fileInfo);
    if (m_holdsNANDLock)
        if (TRCManagerAdapter* messages = trc())
            messages->enableRESETandPOWER();
}

TRCManagerAdapter* Adapter_Savegame_WII::trc() const { return TRCManagerAdapter::getptr(); }

int Adapter_Savegame_WII::init()
{
    Adapter_Savegame::init();
    setDeviceChosenFlags(1, 1);
    return 1;
}

// ---------------------------------------------------------------- paths

std::string Adapter_Savegame_WII::getPlayerSlotPath(u32 slot) const
{
    char path[nand::MAX_PATH * 2];
    std::snprintf(path, sizeof(path), "%s/%s_%d.sav", hwFile::getNANDHomeDir().cStr(),
                  m_saveFileNameWithoutDirectory.cStr(), int(slot));
    return path;
}

std::string Adapter_Savegame_WII::getPlayerTmpSlotPath(u32 slot) const
{
    // The file name must match the one getPlayerSlotPath builds: move2home is given just the
    // target directory, so the file keeps its name when it moves.
    char path[nand::MAX_PATH * 2];
    std::snprintf(path, sizeof(path), "%s/%s_%d.sav", "/tmp", m_saveFileNameWithoutDirectory.cStr(), int(slot));
    return path;
}

std::string Adapter_Savegame_WII::getBannerPath() const { return savegameText(hwFile::getNANDHomeDir()) + "/banner.bin"; }
std::string Adapter_Savegame_WII::getECPath() const { return savegameText(hwFile::getNANDHomeDir()) + "/ec.cfg"; }
std::string Adapter_Savegame_WII::getDummyECPath() const
{
    return savegameText(hwFile::getNANDHomeDir()) + "/dummy_ec.cfg";
}

// Just Result_NotFound counts as missing. A file that is there but fails to open for another
// reason is reported as existing, so prepareInit does not start creating files over it.
bool Adapter_Savegame_WII::fileExists(const std::string& path)
{
    nand::FileInfo file;
    const nand::Result result = nand::open(path, file, nand::Access_Read);
    if (result == nand::Result_Ok)
        nand::close(file);
    return result != nand::Result_NotFound;
}

// Gives 0 for a missing or unreadable file as well as for an empty one, which makes the size
// comparisons in prepareInit fail for all of these.
u32 Adapter_Savegame_WII::fileLength(const std::string& path)
{
    nand::FileInfo file;
    if (nand::open(path, file, nand::Access_Read) != nand::Result_Ok)
        return 0;
    u32 length = 0;
    if (nand::getLength(file, length) != nand::Result_Ok)
        length = 0;
    nand::close(file);
    return length;
}

bool Adapter_Savegame_WII::isECFileExists() const { return fileExists(getECPath()); }
bool Adapter_Savegame_WII::isDummyECFileExists() const { return fileExists(getDummyECPath()); }
u32 Adapter_Savegame_WII::getCurrentBannerSize() const { return fileLength(getBannerPath()); }
u32 Adapter_Savegame_WII::getCurrentSlotSize(u32 slot) const { return fileLength(getPlayerSlotPath(slot)); }

bool Adapter_Savegame_WII::move2home(const std::string& tmpPath) const
{
    return nand::move(tmpPath, savegameText(hwFile::getNANDHomeDir())) == nand::Result_Ok;
}

bool Adapter_Savegame_WII::move2tmp(const std::string& homePath) const
{
    return nand::move(homePath, "/tmp") == nand::Result_Ok;
}

// ---------------------------------------------------------------- sizes

u32 Adapter_Savegame_WII::buffSize() const
{
    // Largest data size for slot 0: the configured size rounded up to 32 bytes, less the header. A
    // configured 1000 becomes 1024 before the header is taken off. A size that cannot hold the
    // header gives 0 instead of wrapping round.
    const u32 rounded = (m_chooseDevice_MinFreeSize[0] + NAND_ROUNDING - 1) / NAND_ROUNDING * NAND_ROUNDING;
    return rounded > getHeaderSize() ? rounded - getHeaderSize() : 0;
}

void Adapter_Savegame_WII::preparebuff()
{
    // m_workingBytes must be set before this call. The zero fill matters for the main save, where
    // the space after the data is written to the file too.
    m_workingbuff.assign(m_workingBytes, 0);
}

void Adapter_Savegame_WII::data2buff(const void* data, u32 size)
{
    // m_workingheader must be complete and the buffer at least as long as the header, since the
    // room for data is found by subtracting one from the other. Data beyond that room is cut off.
    writeSaveHeader(m_workingheader, m_workingbuff.data());
    if (data && size)
        std::memcpy(m_workingbuff.data() + getHeaderSize(), data,
                    std::min<size_t>(size, m_workingbuff.size() - getHeaderSize()));
}

// ---------------------------------------------------------------- start-up

void Adapter_Savegame_WII::prepareInit(u32* maxDataSize, u32 minSlots, u32 codeCRC, const String8& baseName,
                                       const String8& displayName)
{
    Adapter_Savegame::prepareInit(maxDataSize, minSlots, codeCRC, baseName, displayName);
    m_saveFileNameWithoutDirectory = baseName;
    // The banner is the last file init_createAllFiles makes, so its absence means that creation
    // never finished, and the whole set is made again.
    if (!fileExists(getBannerPath()))
        init_createAllFiles();
    else
    {
        const bool slotOk = getCurrentSlotSize(0) == m_chooseDevice_MinFreeSize[0];
        const bool bannerOk = getCurrentBannerSize() == EXPECTED_BANNER_BYTES;
        // True when exactly one of the two files exists. Both together, or neither, marks the set
        // as inconsistent.
        const bool ecOk = isECFileExists() != isDummyECFileExists();
        if (!slotOk || !bannerOk || !ecOk)
        {
            disableSaveSystem();
            // Remembers that the files themselves were refused, so preLoad keeps the save system
            // off until recreate_files succeeds.
            m_internalDisable = 1;
            if (TRCManagerAdapter* messages = trc())
                messages->addMessage(Sav_ReadFiles);
        }
    }
    if (canUseSaveSystem())
        read_headers();
}

void Adapter_Savegame_WII::wait_forDVDDiscError() const
{
    // Blocks the caller while a fatal error is shown. The message manager is fetched anew in each
    // round, so the wait also ends if it goes away.
    while (const TRCManagerAdapter* messages = trc())
    {
        if (!messages->isAFatalErrorRunning())
            break;
        os::sleepMilliseconds(FATAL_ERROR_POLL_MS);
    }
}

// Creates the files of a first start: main save, shop placeholder, then banner. The pictures are
// fetched and checked before anything is written or the buttons are disabled, so a bad palette
// leaves the NAND untouched.
int Adapter_Savegame_WII::init_createAllFiles()
{
    BannerImages images;
    if (!m_bannerSource || !m_bannerSource(images) || images.picture.size() != BANNER_PICTURE_BYTES ||
        images.icons.empty())
    {
        disableSaveSystem();
        return 0;
    }
    if (images.icons.size() > BANNER_MAX_ICONS)
        images.icons.resize(BANNER_MAX_ICONS);
    wait_forDVDDiscError();
    TRCManagerAdapter* messages = trc();
    if (messages)
        messages->disableRESETandPOWER();
    // The icons plus the banner picture, which is how init_checkSize counts them.
    const u32 textures = u32(images.icons.size()) + 1;
    // A step runs only if those before it succeeded. The space check must come first and the
    // banner last, because prepareInit takes the banner's presence as proof that the rest was
    // made.
    if (init_checkSize(textures) && init_createFiles() && init_createEC() && init_createBanner(images))
        enableSaveSystem();
    else
    {
        disableSaveSystem();
        m_internalDisable = 1;
    }
    if (messages)
        messages->enableRESETandPOWER();
    return canUseSaveSystem();
}

// Adds up the blocks of the three files to be created. Each size is rounded up by itself, as files
// do not share a block. For 3 textures the banner is counted as BANNER_FIRST_ICON plus two icons,
// the size buildBanner produces.
int Adapter_Savegame_WII::init_checkSize(u32 textureCount)
{
    const u32 bannerBytes = (textureCount - 1) * BANNER_ICON_BYTES + BANNER_FIRST_ICON;
    const u32 blocks =
        savegameBlocksFor(bannerBytes) + savegameBlocksFor(EC_RESERVED_BYTES) + savegameBlocksFor(m_chooseDevice_MinFreeSize[0]);
    TRCManagerAdapter* messages = trc();
    if (messages)
        return messages->checkSpaceDisk(Sav_CheckSpace, blocks, 3);
    return hwFile::checkAvailableSpace(blocks, 3, nullptr) ? 1 : 0;
}

// Builds the file under its temporary path and moves it home only after it was written and closed,
// so the home directory never receives a partly written file. Returns 1 on success and 0 on
// failure.
int Adapter_Savegame_WII::writeNewFile(const std::string& tmpPath, u8 permission, const u8* bytes, u32 size,
                                       ErrorContext context)
{
    TRCManagerAdapter* messages = trc();
    int result = nand::create(tmpPath, permission, 0);
    // An existing temporary file is accepted, so one left by an interrupted attempt does not block
    // a new one.
    if (result != nand::Result_Ok && result != nand::Result_Exists)
    {
        if (messages && !messages->checkIOError(context, result))
            messages->addMessage(context);
        return 0;
    }
    nand::FileInfo file;
    result = nand::open(tmpPath, file, nand::Access_Write);
    if (result == nand::Result_Ok)
    {
        result = nand::write(file, bytes, size);
        // write gives a byte count or a negative error. After a full write the variable is reused
        // for the result of close, so a failure to close counts as a failed file too.
        if (result == s32(size))
            result = nand::close(file);
        else
        {
            // A short write is a failed one: the half file never replaces anything.
            nand::discard(file);
            if (result >= 0)
                result = nand::Result_Unknown;
        }
    }
    if (result != nand::Result_Ok)
    {
        // The temporary file is removed whichever step failed. The general message is added only
        // when checkIOError has not dealt with the error.
        nand::remove(tmpPath);
        if (messages && !messages->checkIOError(context, result))
            messages->addMessage(context);
        return 0;
    }
    return move2home(tmpPath) ? 1 : 0;
}

int Adapter_Savegame_WII::init_createFiles()
{
    // The file is made at its full configured size from the start, because prepareInit later
    // compares the length for equality. A size too small for the header area is refused before the
    // header is written into it.
    std::vector<u8> image(m_chooseDevice_MinFreeSize[0], 0);
    if (image.size() < SAVE_DATA_OFFSET)
        return 0;
    SaveHeader header;
    std::strcpy(header.displayedName, "empty");
    header.emptySave = 1;
    writeSaveHeader(header, image.data());
    return writeNewFile(getPlayerTmpSlotPath(0), SAVE_FILE_PERMISSION, image.data(), u32(image.size()),
                        Sav_InitCreatingFiles);
}

int Adapter_Savegame_WII::init_createEC()
{
    // With the real file present no placeholder is made, which keeps the rule that just one of the
    // two exists.
    if (isECFileExists())
        return 1;
    const u8 zeros[DUMMY_EC_BYTES] = {};
    return writeNewFile(getDummyTmpECPath(), SAVE_FILE_PERMISSION, zeros, DUMMY_EC_BYTES, Sav_InitCreatingFiles);
}

// Lays out the banner in memory: header, picture, then the icons in a row from BANNER_FIRST_ICON.
// Pictures shorter than their place leave zeros behind them, and longer ones are cut.
std::vector<u8> Adapter_Savegame_WII::buildBanner(const BannerImages& images) const
{
    const u32 icons = std::min<u32>(u32(images.icons.size()), BANNER_MAX_ICONS);
    std::vector<u8> banner(BANNER_FIRST_ICON + icons * BANNER_ICON_BYTES, 0);
    nand::initBanner(banner.data(), m_saveCanBeDuplicated ? 0 : 1, u"QK", u"QK");
    std::memcpy(banner.data() + nand::BANNER_HEADER_SIZE, images.picture.data(),
                std::min<size_t>(images.picture.size(), BANNER_PICTURE_BYTES));
    u16 speeds = 0;
    for (u32 i = 0; i < icons; ++i)
    {
        std::memcpy(banner.data() + BANNER_FIRST_ICON + i * BANNER_ICON_BYTES, images.icons[i].data(),
                    std::min<size_t>(images.icons[i].size(), BANNER_ICON_BYTES));
        // Two bits per icon, the first icon in the lowest pair. Three icons at speed 2 give 2 + 8
        // + 32 = 42, or 0x2A.
        speeds = u16(speeds | (BANNER_ICON_SPEED << (2 * i)));
    }
    // The two bits after the last icon end the animation.
    if (icons < BANNER_MAX_ICONS)
        speeds = u16(speeds & ~(3u << (2 * icons)));
    // Stored high byte first whatever the processor's byte order: 0x002A becomes 0x00, 0x2A.
    banner[8] = u8(speeds >> 8);
    banner[9] = u8(speeds);
    return banner;
}

int Adapter_Savegame_WII::init_createBanner(const BannerImages& images)
{
    const std::vector<u8> banner = buildBanner(images);
    return writeNewFile(getTmpBannerPath(), BANNER_PERMISSION, banner.data(), u32(banner.size()),
                        Sav_InitCreatingBanner);
}

// Starts over with an empty main save. Dropping m_refusedSaveKept lets startSave write slot 0
// again, and read_headers replaces the header held in memory with that of the new file. If that
// header cannot be read, the save system is switched off again.
int Adapter_Savegame_WII::recreate_files()
{
    if (!init_createAllFiles())
        return 0;
    m_refusedSaveKept = 0;
    enableSaveSystem();
    m_internalDisable = 0;
    return read_headers();
}

// Reads just the header, without checking the data behind it. Returns 0 when the file cannot be
// opened or is shorter than a header.
int Adapter_Savegame_WII::readHeader(u32 slot, SaveHeader& header)
{
    nand::FileInfo file;
    if (nand::open(getPlayerSlotPath(slot), file, nand::Access_Read) != nand::Result_Ok)
        return 0;
    u8 area[SAVE_DATA_OFFSET];
    const s32 got = nand::read(file, area, getHeaderSize());
    nand::close(file);
    if (got < s32(getHeaderSize()))
        return 0;
    readSaveHeader(area, header);
    // A zero code CRC on either side matches anything; two different non-zero values do not. The
    // header is already filled in when this test refuses it.
    return header.CodeCRC == m_codeCRC || header.CodeCRC == 0 || m_codeCRC == 0 ? 1 : 0;
}

// Reads slot 0 alone, so the list holds one entry or none. That is why the tests of a slot against
// the list's size elsewhere in this class single out the main save. Failing to read it switches
// the save system off.
int Adapter_Savegame_WII::read_headers()
{
    m_filteredDeviceContent.clear();
    SaveHeader header;
    if (readHeader(0, header))
        m_filteredDeviceContent.push_back(header);
    if (m_filteredDeviceContent.size() == 1)
        return 1;
    disableSaveSystem();
    m_internalDisable = 1;
    if (TRCManagerAdapter* messages = trc())
        messages->addMessage(Sav_ReadFiles);
    return 0;
}

void Adapter_Savegame_WII::preLoad(u32, u32, int)
{
    if (!canUseSaveSystem())
        return;
    if (m_internalDisable)
        disableSaveSystem();
    else
        read_headers();
}

// A slot without a header in the list, such as a clip slot, is reported as empty.
int Adapter_Savegame_WII::getLastLoadedDataIsEmpty(u32 slot) const
{
    return slot < m_filteredDeviceContent.size() ? int(m_filteredDeviceContent[slot].emptySave) : 1;
}

Adapter_Savegame::ErrorCode Adapter_Savegame_WII::startSavegameEnumerationUpdate(u32 player)
{
    return Adapter_Savegame::startSavegameEnumerationUpdate(player);
}

int Adapter_Savegame_WII::getEnumeratedContent(u32, u32 slot, String8& displayName, String8& other, int& empty)
{
    if (slot != 0)
    {
        // A clip slot: its save name and the description its header holds;
        // a slot never saved is empty, one whose header cannot be read is
        // not there.
        displayName = m_saveFileNameWithoutDirectory;
        if (!fileExists(getPlayerSlotPath(slot)))
        {
            other = String8();
            empty = 1;
            return 1;
        }
        SaveHeader header;
        nand::FileInfo file;
        u8 area[SAVE_DATA_OFFSET];
        if (nand::open(getPlayerSlotPath(slot), file, nand::Access_Read) != nand::Result_Ok)
            return 0;
        const s32 got = nand::read(file, area, getHeaderSize());
        nand::close(file);
        // The name must end within its field before it is used as a string; without a zero byte
        // there, reading it would run past the field.
        if (got != s32(getHeaderSize()) || !std::memchr(area, 0, sizeof(header.displayedName)))
            return 0;
        readSaveHeader(area, header);
        other = header.displayedName;
        empty = int(header.emptySave);
        return 1;
    }
    // Reached for slot 0 when no header was read. For the main save the other text is left as the
    // caller passed it.
    if (slot >= m_filteredDeviceContent.size())
    {
        displayName = "empty";
        empty = 1;
        return 1;
    }
    displayName = m_filteredDeviceContent[slot].displayedName;
    empty = int(m_filteredDeviceContent[slot].emptySave);
    return 1;
}

// ---------------------------------------------------------------- save and load

void Adapter_Savegame_WII::setMainState(MainState state)
{
    Adapter_Savegame::setMainState(state);
    // Each state counts its own frames: the handlers act only after more than FRAMES_BEFORE_ACTION
    // updates in a state.
    m_frameSinceLastStateChange = 0;
}

// Checks the request, opens the slot's file and builds its image in memory. The write itself is
// started later, from update. The data is copied before returning, so the caller's buffer is free
// for reuse at once.
Adapter_Savegame::ErrorCode Adapter_Savegame_WII::startSave(u32, u32 slot, const String8&, const String8& displayName,
                                                            const void* data, u32 size, int)
{
    if (!canUseSaveSystem())
        return Error_Internal;
    // An open handle counts as busy as well as a running state, since m_fileInfo can hold one
    // file.
    if (m_mainState != State_Idle || m_fileInfo.impl)
        return Error_AlreadySaving;
    if (size > (slot == 0 ? buffSize() : CLIP_SLOT_MAX_DATA))
        return Error_InsufficientSpace;
    // The main save on the NAND could not be loaded and was kept. It is not overwritten until
    // recreate_files has run.
    if (slot == 0 && m_refusedSaveKept)
        return Error_IncorrectSavegameFormat;
    m_contentEnumeration_PlayerIndex = slot;
    // A clip slot's file is made when first saved, and holds just its data.
    if (slot != 0)
    {
        const nand::Result created = nand::create(getPlayerSlotPath(slot), SAVE_FILE_PERMISSION, 0);
        if (created != nand::Result_Ok && created != nand::Result_Exists)
            return created == nand::Result_NoSpace || created == nand::Result_TooManyFiles ? Error_InsufficientSpace
                                                                                        : Error_LoadSave_IOError;
    }
    if (nand::open(getPlayerSlotPath(slot), m_fileInfo, nand::Access_Write) != nand::Result_Ok)
    {
        setMainState(State_Idle);
        return Error_SavegameNotFound;
    }
    // The main save is written at full length whatever the data's size, so the file keeps the
    // fixed size checked at start-up. A clip takes the header plus its data.
    m_workingBytes = slot == 0 ? totalSize() : getHeaderSize() + size;
    m_workingheader = SaveHeader();
    // Copies one character less than the field holds, leaving its last byte as the fresh header
    // has it.
    std::strncpy(m_workingheader.displayedName, displayName.cStr(), sizeof(m_workingheader.displayedName) - 1);
    m_workingheader.emptySave = size == 0 ? 1 : 0;
    m_workingheader.dataSize = size;
    m_workingheader.CodeCRC = m_codeCRC;
    // The game gives the main save's check value; a clip's is the adapter's own.
    m_workingheader.DataCRC = slot == 0 ? m_dataCRC : CRC::compute32(static_cast<const u8*>(data), int(size));
    m_currentSavegame.resize(size);
    preparebuff();
    data2buff(data, size);
    m_isSaving = 1;
    setMainState(Save_CreatingContent);
    return Error_Ok;
}

// Opens the slot and starts reading its image; update judges the result. The offset and size apply
// to clip slots, while the main save is delivered whole.
Adapter_Savegame::ErrorCode Adapter_Savegame_WII::startLoad(u32, u32 slot, const String8&, u32 offset, u32 size)
{
    if (!canUseSaveSystem())
        return Error_Internal;
    if (m_mainState != State_Idle || m_fileInfo.impl)
        return Error_AlreadySaving;
    m_contentEnumeration_PlayerIndex = slot;
    // Refuses a main save whose known header carries another code CRC. As in readHeader, zero on
    // either side passes.
    if (m_codeCRC != 0 && slot < m_filteredDeviceContent.size() && m_filteredDeviceContent[slot].CodeCRC != 0 &&
        m_filteredDeviceContent[slot].CodeCRC != m_codeCRC)
        return Error_LoadSave_IOError;
    if (nand::open(getPlayerSlotPath(slot), m_fileInfo, nand::Access_Read) != nand::Result_Ok)
        return Error_SavegameNotFound;
    m_commandBlock.userData = this;
    m_workingBytes = totalSize();
    m_loadOffset = 0;
    m_loadSize = ~0u;
    if (slot != 0)
    {
        // A clip slot is read whole (its check value covers all of it); the
        // caller gets the part it asked for.
        u32 length = 0;
        nand::getLength(m_fileInfo, length);
        // Limits the buffer to the largest clip startSave would write, however long the file is.
        // If the length cannot be read it stays 0, and the image check then decides.
        m_workingBytes = std::min(length, getHeaderSize() + CLIP_SLOT_MAX_DATA);
        m_loadOffset = offset;
        m_loadSize = size;
    }
    preparebuff();
    // Must be set before the read starts: the callback may run before readAsync returns, and its
    // Op_Ended would be overwritten by a later Op_Running.
    m_opState = Op_Running;
    // The whole image, header included: the load is judged by what it reads,
    // not by a header read earlier.
    if (nand::readAsync(m_fileInfo, m_workingbuff.data(), m_workingBytes, &saveThreadRoutine, &m_commandBlock) !=
        nand::Result_Ok)
    {
        // Undoes the steps taken so far, so that the next request does not find the adapter busy.
        m_opState = Op_Idle;
        nand::close(m_fileInfo);
        setMainState(State_Idle);
        return Error_SavegameNotFound;
    }
    m_isLoading = 1;
    m_lastLoadSaveError = Error_Ok;
    setMainState(EnumeratingContent);
    return Error_Ok;
}

// Completion callback for reads and writes alike; the command block's userData leads back to the
// adapter. The result is a byte count or a negative error, and judging it is left to update.
void Adapter_Savegame_WII::saveThreadRoutine(s32 result, nand::CommandBlock* block)
{
    Adapter_Savegame_WII* self = static_cast<Adapter_Savegame_WII*>(block->userData);
    // Stored before the state, because the handlers read m_lastError once they see Op_Ended. The
    // other order could hand them the result of an earlier operation.
    self->m_lastError = result;
    self->m_opState = Op_Ended;
}

// Advances the pending operation by at most one step per call. A save passes from
// Save_CreatingContent to Save_WritingFile and back to idle; a load goes from EnumeratingContent
// to idle. Nothing moves while the save system is disabled.
int Adapter_Savegame_WII::update()
{
    if (!canUseSaveSystem())
        return 0;
    ++m_frameSinceLastStateChange;
    switch (m_mainState)
    {
    case ChooseDevice_PostedShowSelector:
    case ChooseDevice_ShowingSelector:
        setMainState(State_Idle);
        break;
    case EnumeratingContent:
        handle_AsynchronousContentEnumeration();
        break;
    case Save_CreatingContent:
        handle_Save_CreateContent();
        break;
    case Save_WritingFile:
        handle_WritingSaveFile();
        break;
    default:
        break;
    }
    return 1;
}

// Starts the write that startSave prepared. The working buffer must stay untouched until the write
// has ended, since the operation reads from it.
void Adapter_Savegame_WII::handle_Save_CreateContent()
{
    if (m_frameSinceLastStateChange <= FRAMES_BEFORE_ACTION)
        return;
    wait_forDVDDiscError();
    TRCManagerAdapter* messages = trc();
    if (messages)
        messages->disableRESETandPOWER();
    // Tells the destructor that the buttons are disabled and have to be enabled again if the write
    // never gets to finish.
    m_holdsNANDLock = true;
    m_commandBlock.userData = this;
    m_opState = Op_Running;
    const nand::Result started =
        nand::writeAsync(m_fileInfo, m_workingbuff.data(), m_workingBytes, &saveThreadRoutine, &m_commandBlock);
    // The write never started, so no callback will come and everything is undone here. The file is
    // discarded, not closed, so the old copy stays in place.
    if (started != nand::Result_Ok)
    {
        setMainState(State_Idle);
        m_opState = Op_Idle;
        nand::discard(m_fileInfo);
        m_isSaving = 0;
        m_holdsNANDLock = false;
        if (messages)
            messages->enableRESETandPOWER();
        reportSaveFailure(started);
        return;
    }
    setMainState(Save_WritingFile);
}

void Adapter_Savegame_WII::handle_WritingSaveFile()
{
    if (m_frameSinceLastStateChange <= FRAMES_BEFORE_ACTION || m_opState.load() != Op_Ended)
        return;
    setMainState(State_Idle);
    s32 result = m_lastError.load();
    // Only a complete write is closed, which lets the new copy take the old one's place. A count
    // that falls short is turned into Result_Unknown, since a non-negative value would not read as
    // an error.
    if (result == s32(m_workingBytes))
        result = nand::close(m_fileInfo);
    else
    {
        nand::discard(m_fileInfo);
        if (result >= 0)
            result = nand::Result_Unknown;
    }
    m_isSaving = 0;
    m_holdsNANDLock = false;
    if (TRCManagerAdapter* messages = trc())
        messages->enableRESETandPOWER();
    if (result != nand::Result_Ok)
    {
        reportSaveFailure(result);
        return;
    }
    // The header in memory changes only after the file is safely closed, so it keeps describing
    // the copy on the NAND. Clip slots are outside the list and skip this.
    if (m_contentEnumeration_PlayerIndex < m_filteredDeviceContent.size())
        m_filteredDeviceContent[m_contentEnumeration_PlayerIndex] = m_workingheader;
}

// Shows the player why a save failed. For lack of room the space check comes first, and if it
// reports failure no second message follows. Without a message manager nothing is shown.
void Adapter_Savegame_WII::reportSaveFailure(s32 result)
{
    TRCManagerAdapter* messages = trc();
    if (!messages)
        return;
    if (result == nand::Result_NoSpace || result == nand::Result_TooManyFiles)
    {
        // The new copy needs room beside the old one until it replaces it.
        if (!messages->checkSpaceDisk(Sav_CheckSpace, savegameBlocksFor(totalSize()), 1))
            return;
    }
    int judged = result;
    messages->checkIOError(Sav_ErrorDuringSave, judged);
    messages->addMessage(Sav_ErrorDuringSave);
}

void Adapter_Savegame_WII::reportDamagedSave()
{
    m_currentSavegame.clear();
    m_lastLoadSaveError = Error_IncorrectSavegameFormat;
    if (TRCManagerAdapter* messages = trc())
        messages->addMessage(Sav_ReadFiles);
}

// Loads the copy that the last save replaced. It is read into a buffer of its own and swapped in
// only after it has passed the full check, so a failed attempt leaves m_workingbuff as it was. It
// expects an image of the main save's full size.
bool Adapter_Savegame_WII::readPreviousCopy(u32 slot, SaveHeader& header)
{
    nand::FileInfo file;
    if (nand::openPrevious(getPlayerSlotPath(slot), file) != nand::Result_Ok)
        return false;
    std::vector<u8> image(totalSize(), 0);
    const s32 got = nand::read(file, image.data(), totalSize());
    nand::close(file);
    if (got != s32(totalSize()) || checkSaveImage(image.data(), image.size(), buffSize(), header) != SaveImageCheck::Ok)
        return false;
    m_workingbuff.swap(image);
    return true;
}

// Publishes an image that is already in m_workingbuff. The header must have passed checkSaveImage,
// because its dataSize is used here without another check against the buffer.
void Adapter_Savegame_WII::takeLoadedImage(u32 slot, const SaveHeader& header)
{
    if (slot < m_filteredDeviceContent.size())
        m_filteredDeviceContent[slot] = header;
    const u8* data = m_workingbuff.data() + getHeaderSize();
    // An empty save yields no bytes, whatever size its header gives.
    m_currentSavegame.assign(data, data + (header.emptySave ? 0 : header.dataSize));
    m_loadedDataCRC = header.DataCRC;
    m_loadedDisplayName = header.displayedName;
}

// Checks the whole clip, then cuts out the part startLoad was asked for. A negative result means
// the read failed; otherwise it is the number of bytes read, and so the length of the image.
void Adapter_Savegame_WII::loadClipSlot(int result)
{
    SaveHeader header;
    if (result < 0 || checkSaveImage(m_workingbuff.data(), u32(result), CLIP_SLOT_MAX_DATA, header) != SaveImageCheck::Ok)
    {
        // A damaged clip is that slot's business: no system message.
        m_currentSavegame.clear();
        m_lastLoadSaveError = result < 0 ? Error_LoadSave_IOError : Error_IncorrectSavegameFormat;
        return;
    }
    const u32 held = header.emptySave ? 0 : header.dataSize;
    const u32 begin = std::min(m_loadOffset, held);
    // With 100 bytes held, offset 80 and size 50 give bytes 80 to 100, and offset 200 gives
    // nothing. The sum is made in 64 bits because a size near the 32-bit limit would wrap: 80 plus
    // 0xFFFFFFFF would become 79.
    const u32 end = u32(std::min<u64>(u64(begin) + m_loadSize, held));
    const u8* data = m_workingbuff.data() + getHeaderSize();
    m_currentSavegame.assign(data + begin, data + end);
    m_loadedDataCRC = header.DataCRC;
    m_loadedDisplayName = header.displayedName;
}

// Finishes a load. Clip slots go to loadClipSlot. The main save is taken from the file just read,
// failing that from its previous copy, and if neither is intact the load ends with an error and a
// message.
void Adapter_Savegame_WII::handle_AsynchronousContentEnumeration()
{
    if (m_frameSinceLastStateChange <= FRAMES_BEFORE_ACTION || m_opState.load() < Op_Ended)
        return;
    setMainState(State_Idle);
    // Closed before the image is judged, since readPreviousCopy opens the same path again.
    nand::close(m_fileInfo);
    m_isLoading = 0;
    const u32 slot = m_contentEnumeration_PlayerIndex;
    int result = m_lastError.load();
    SaveHeader header;
    if (slot != 0)
    {
        loadClipSlot(result);
        return;
    }
    // The main save must come back at its full size; a shorter read is treated like a damaged one.
    if (result >= 0 && u32(result) == totalSize() &&
        checkSaveImage(m_workingbuff.data(), u32(result), buffSize(), header) == SaveImageCheck::Ok)
    {
        takeLoadedImage(slot, header);
        return;
    }
    // The file did not read back whole: the copy its last save replaced is
    // the player's last good save.
    if (readPreviousCopy(slot, header))
    {
        QAN_LOG_WARNING("save: slot %u did not read back intact; its previous copy is loaded", unsigned(slot));
        takeLoadedImage(slot, header);
        return;
    }
    // From here startSave refuses slot 0, so the unreadable save is not overwritten by a new game.
    if (slot == 0)
        m_refusedSaveKept = 1;
    // A failed read and a readable but damaged image give the caller different errors.
    if (result < 0)
    {
        m_currentSavegame.clear();
        m_lastLoadSaveError = Error_LoadSave_IOError;
        TRCManagerAdapter* messages = trc();
        if (messages && !messages->checkIOError(Sav_ReadFiles, result))
            messages->addMessage(Sav_ReadFiles);
        return;
    }
    reportDamagedSave();
}

// ---------------------------------------------------------------- shop and other titles

void Adapter_Savegame_WII::onBeforeOnlineStoreInit()
{
    // Moves the placeholder out of the home directory, so that the shop does not find it beside
    // its own file. onAfterOnlineStoreInit has to follow.
    if (isDummyECFileExists())
        move2tmp(getDummyECPath());
}

void Adapter_Savegame_WII::onAfterOnlineStoreInit()
{
    // If the shop made no file of its own, the placeholder returns home. Either way one of the two
    // is there for the check in prepareInit at the next start.
    if (!isECFileExists() && fileExists(getDummyTmpECPath()))
        move2home(getDummyTmpECPath());
}

// Writes each character as two hex digits and pads short codes with zeros at the front: "WXYZ"
// gives "5758595a" and "WX" gives "00005758". Codes longer than four characters are not cut.
std::string Adapter_Savegame_WII::nintendoHumanReadableGamecodeToHexaGameCode(const String8& gameCode)
{
    std::string hex;
    for (u32 i = gameCode.getLen(); i < 4; ++i)
        hex += "00";
    for (u32 i = 0; i < gameCode.getLen(); ++i)
    {
        char digits[3];
        // The cast to u8 keeps characters above 0x7F from being sign-extended, which would print
        // more than two digits.
        std::snprintf(digits, sizeof(digits), "%02x", unsigned(u8(gameCode[i])));
        hex += digits;
    }
    return hex;
}

std::string Adapter_Savegame_WII::getOtherTitleSaveGamePath(const std::string& hexCode)
{
    return "/title/00010000/" + hexCode;
}

// Tells whether another title has a directory on this console, by listing it. The answer is
// remembered per code, so a title installed or removed later is not noticed by this adapter.
int Adapter_Savegame_WII::checkOtherTitleSavePresence(const String8& gameCode)
{
    const std::string code = savegameText(gameCode);
    if (std::all_of(code.begin(), code.end(), [](char c) { return std::isxdigit(u8(c)) != 0; }))
        return 0;
    const auto cached = m_cachedOtherTitleSavePresence.find(code);
    if (cached != m_cachedOtherTitleSavePresence.end())
        return cached->second;
    std::vector<std::string> names;
    const nand::Result result =
        nand::listDir(getOtherTitleSaveGamePath(nintendoHumanReadableGamecodeToHexaGameCode(gameCode)), names);
    // Just these two results mean absent. Other errors count as present, because a directory that
    // refuses to be listed can still be there.
    const int present = result == nand::Result_NotFound || result == nand::Result_Invalid ? 0 : 1;
    m_cachedOtherTitleSavePresence[code] = present;
    return present;
}

} // namespace QAN
