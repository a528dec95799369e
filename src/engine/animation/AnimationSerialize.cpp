/*
 * Loads cooked animation data by reading a whole file into one archive and letting the derived
 * class parse it. loadFile picks the cooked name and goes through openBinary; readFromMemory runs
 * the same parse over given bytes. The order is fixed: linker, serialize, then link, all while the
 * local archive lives. Post-processing follows only a successful loadFile.
 */
#include "engine/animation/AnimationSerialize.h"

#include "core/archive/ArchiveMemory.h"
#include "core/file/File.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "engine/file/FileManager.h"

namespace QAN
{

void serializeAnimBox(ArchiveMemory& archive, AABB& box)
{
    // The values pass through copies, so one body serves both reading and writing.
    Vec2d min = box.getMin();
    Vec2d max = box.getMax();
    archive.serialize(min.m_x);
    archive.serialize(min.m_y);
    archive.serialize(max.m_x);
    archive.serialize(max.m_y);
    box = AABB(min, max);
}

bool AnimationSerialize::loadFile(const Path& source, const Platform& platform, int postProcessArg, int)
{
    FileServer* server = FileServer::getptr();
    // Without a file server the source path itself is opened as the cooked file.
    const Path cooked = server ? server->getCookedNamePlatform(source, platform, 1) : source;
    if (!openBinary(cooked, 1, platform.getId() == Platform::WII ? 1 : 0))
        return false;
    postProcess(source, platform, postProcessArg);
    return true;
}

bool AnimationSerialize::openBinary(const Path& cooked, int knownToExist, int platformFlag)
{
    FileManager* files = FileManager::getptr();
    if (!files)
        return false;
    if (!knownToExist && !files->fileExists(cooked))
        return false;
    File* file = files->openFile(cooked, 2);
    if (!file)
        return false;
    const u64 fileLength = file->getLength();
    // The upper limit is tested on the full 64-bit length, before it is narrowed to u32.
    if (u32(fileLength) == 0 || fileLength > ArchiveMemory::MaxSize)
    {
        files->closeFile(file);
        return false;
    }
    // One buffer, one read: the archive owns the bytes for the parse only.
    const u32 length = u32(fileLength);
    ArchiveMemory archive(length, length, true);
    u32 got = 0;
    const bool read = archive.getData() && file->read(archive.getData(), length, &got) && got == length;
    files->closeFile(file);
    if (!read)
        return false;
    archive.createLinker();
    if (!serialize(archive, platformFlag))
        return false;
    if (link())
        return true;
    // serialize succeeded, so unlike in the failure above, undoing the parse falls to this
    // function.
    clear();
    return false;
}

bool AnimationSerialize::readFromMemory(const u8* data, u32 size, int platformFlag)
{
    if (size == 0)
        return false;
    ArchiveMemory archive(data, size);
    archive.createLinker();
    if (!serialize(archive, platformFlag))
        return false;
    if (link())
        return true;
    clear();
    return false;
}

} // namespace QAN
