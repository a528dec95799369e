/*
 * Lists the title's usable contents and maps file paths onto them. enumerateDownloadContents asks
 * the shop library for records and enters each usable one in m_aocPath under its decimal index;
 * prepareDownloadContentFile later tests the prefix, splits the path and looks the package up
 * there. A package that is not yet enumerated is therefore not found, and its path is answered
 * with false. m_cs guards the table, not m_shopLibrary, so the library must be set before another
 * thread enumerates.
 */
#include "core/file/WII/DownloadContentRouter.h"

#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/file/WII/DLCFile.h"
#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "platform/cnt/cnt.h"

#include <cstring>
#include <memory>
#include <vector>

namespace QAN
{

namespace
{
constexpr char DlcFolder[] = "dlc/";
constexpr u32 DlcFolderLength = sizeof(DlcFolder) - 1;

bool startsWith(const char* text, const char* prefix, u32 prefixLength)
{
    return std::strncmp(text, prefix, prefixLength) == 0;
}

// Length of the cook folder's text when `text` lies inside it, else 0.
u32 cookPrefixLength(const char* text)
{
    const FileServer* server = FileServer::getptr();
    if (!server || server->getCookPath().isEmpty())
        return 0;
    char cook[Path::BufferSize];
    // toBuffer returns the end of the text, so the difference is its length. The cook text must
    // include its closing slash for "dlc/" to follow directly.
    const u32 length = static_cast<u32>(server->getCookPath().toBuffer(cook) - cook);
    return (length != 0 && startsWith(text, cook, length)) ? length : 0;
}

s32 hostShopInit() { return 0; }

s32 hostShopGetContentInfos(u64 titleId, ECContentInfo* infos, u32* count)
{
    if (!count)
        return cnt::Result_Invalid;
    std::vector<u16> indices;
    const cnt::Result result = cnt::listContents(titleId, cnt::Location_Nand, indices);
    if (result != cnt::Result_Ok)
        return result;
    if (!infos)
    {
        *count = static_cast<u32>(indices.size());
        return 0;
    }
    // Stays within the caller's room: with 3 contents installed and *count at 2, 2 records are
    // written and *count stays 2.
    const u32 written = indices.size() < *count ? static_cast<u32>(indices.size()) : *count;
    for (u32 i = 0; i < written; ++i)
        infos[i] = ECContentInfo{DownloadContentRouter::ContentFlagsUsable, indices[i],
                                 DownloadContentRouter::ContentTypeDownloadable, 0};
    *count = written;
    return 0;
}

// The records come from Memory::callocCategory, so unique_ptr must not use delete on them.
struct FreeRecords
{
    void operator()(ECContentInfo* records) const { Memory::free(records); }
};
} // namespace

DownloadContentRouter::DownloadContentRouter() : m_shopLibrary(hostShopLibrary()) {}

DownloadContentRouter::~DownloadContentRouter() = default;

ShopContentLibrary DownloadContentRouter::hostShopLibrary()
{
    return ShopContentLibrary{hostShopInit, hostShopGetContentInfos};
}

bool DownloadContentRouter::isDownloadContentFile(const Path& path)
{
    char text[Path::BufferSize];
    path.toBuffer(text);
    return startsWith(text + cookPrefixLength(text), DlcFolder, DlcFolderLength);
}

bool DownloadContentRouter::convertDownloadContentPath(const Path& path, String8& packageName, String8& innerPath)
{
    char text[Path::BufferSize];
    path.toBuffer(text);
    const char* rest = text + cookPrefixLength(text);
    // In 'dlc/5/songs/x.tape' the first slash ends 'dlc' and the second ends '5', leaving
    // 'songs/x.tape'. The first folder's name is not checked here; prepareDownloadContentFile
    // tests it beforehand.
    const char* firstSlash = std::strchr(rest, '/');
    if (!firstSlash)
        return false;
    const char* package = firstSlash + 1;
    const char* secondSlash = std::strchr(package, '/');
    // Refuses 'dlc/5' (no second slash), 'dlc//x' (empty package) and 'dlc/5/' (nothing inside).
    if (!secondSlash || secondSlash == package || secondSlash[1] == 0)
        return false;
    packageName.setText(package, static_cast<u32>(secondSlash - package));
    innerPath.setText(secondSlash + 1);
    return true;
}

bool DownloadContentRouter::enumerateDownloadContents(vector<Path>& roots)
{
    if (!m_shopLibrary.init || !m_shopLibrary.getContentInfos)
        return false;
    const s32 started = m_shopLibrary.init();
    if (started != 0 && started != ShopAlreadyInitialised)
        return false;

    const u64 titleId = DLCFile::getShopTitleId();
    u32 count = 0;
    if (m_shopLibrary.getContentInfos(titleId, nullptr, &count) < 0)
        return false;
    if (count == 0)
        return true;
    if (count > MaxContentRecords)
        return false;

    std::unique_ptr<ECContentInfo, FreeRecords> records(
        static_cast<ECContentInfo*>(Memory::callocCategory(count, sizeof(ECContentInfo), MemoryId::mId_FileSystem)));
    if (!records)
        return false;
    u32 filled = count;
    if (m_shopLibrary.getContentInfos(titleId, records.get(), &filled) < 0)
        return false;
    // The second call may report another number; the loop must stay inside the block sized by the
    // first.
    if (filled > count)
        filled = count;

    for (u32 i = 0; i < filled; ++i)
    {
        const ECContentInfo& info = records.get()[i];
        // Both flag bits are needed: flags of 0x1 give 0x1 & 0x3 = 0x1, not 0x3, and the record is
        // skipped.
        if ((info.type & ContentTypeDownloadable) == 0 || (info.flags & ContentFlagsUsable) != ContentFlagsUsable)
            continue;
        String8 name;
        name.ui32toa(info.index);
        roots.push_back(Path(String8(DlcFolder) + name));
        // Locked per record, so lookups do not wait for the shop library's calls. Enumerating
        // again rewrites the same key but appends its root once more.
        csAutoLock lock(m_cs);
        m_aocPath[name] = info.index;
    }
    return true;
}

bool DownloadContentRouter::prepareDownloadContentFile(const Path& path, String8& contentPath, u32* contentIndex)
{
    if (!isDownloadContentFile(path))
        return false;
    String8 packageName;
    String8 innerPath;
    if (!convertDownloadContentPath(path, packageName, innerPath))
        return false;
    u16 index = 0;
    if (!findPackage(packageName, index))
        return false;
    // Written only after the lookup succeeded, so a false answer leaves the caller's values alone.
    contentPath = innerPath;
    if (contentIndex)
        *contentIndex = index;
    return true;
}

bool DownloadContentRouter::findPackage(const String8& packageName, u16& contentIndex)
{
    csAutoLock lock(m_cs);
    auto it = m_aocPath.find(packageName);
    if (it == m_aocPath.end())
        return false;
    contentIndex = it->second;
    return true;
}

u32 DownloadContentRouter::getPackageCount()
{
    csAutoLock lock(m_cs);
    return m_aocPath.size();
}

} // namespace QAN
