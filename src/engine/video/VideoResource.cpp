/*
 * Loads a whole video file into one 64-byte aligned block that the resource owns. The loader
 * creates these objects through the registered creator; tryLoadFile then fills the block, and
 * freeData releases it on flush, on reload and on destruction.
 */
#include "engine/video/VideoResource.h"

#include "core/file/File.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/file/FileManager.h"
#include "engine/resources/ResourceLoader.h"

namespace QAN
{

namespace VideoResourceFiles
{
Resource* create(const URI& uri) { return new (MemoryId::mId_Resource) VideoResource(uri); }
} // namespace VideoResourceFiles

VideoResource::VideoResource(const Path& path) : VideoResource(URI(path)) {}

VideoResource::VideoResource(const URI& uri) : Resource(uri) {}

VideoResource::~VideoResource() { freeData(); }

void VideoResource::registerResourceClass()
{
    ResourceLoader::registerCreator(ResourceType_Video, &VideoResourceFiles::create);
}

void VideoResource::freeData()
{
    if (m_pData)
        Memory::alignedFree(m_pData);
    m_pData = nullptr;
    m_DataSize = 0;
}

// For example, "intro" and "intro.video" both give "intro.bik", while "intro.webm" is returned
// unchanged.
Path VideoResource::filePath(const Path& path)
{
    const String8 extension = path.getExtension();
    if (extension.isEmpty() || extension == String8("video"))
        return path.copyAndChangeExtension(String8("bik"));
    return path;
}

bool VideoResource::tryLoadFile()
{
    if (isPhysicallyLoaded())
        return true;
    freeData();
    FileManager* files = FileManager::getptr();
    File* file = files ? files->openFile(filePath(getPath()), FILE_ACCESS_READ) : nullptr;
    if (!file)
        return false;
    const u64 length = file->getLength();
    // The size and the read count are 32 bits wide: a length of 0x100000000 would be cut to 0, so
    // it is refused.
    if (length == 0 || length > 0xFFFFFFFFull)
    {
        files->closeFile(file);
        return false;
    }
    m_pData = static_cast<u8*>(Memory::alignedMallocCategory(static_cast<size_t>(length), 64, MemoryId::mId_Textures));
    if (!m_pData)
    {
        files->closeFile(file);
        return false;
    }
    u32 count = 0;
    file->read(m_pData, static_cast<u32>(length), &count);
    files->closeFile(file);
    // The size is what was really read, so a short read still succeeds with fewer bytes; only an
    // empty one fails.
    m_DataSize = count;
    return m_DataSize != 0;
}

} // namespace QAN
