/*
 * Loads a move's classifier bytes from a platform folder and registers them with the gesture
 * adapter. The constructor derives the cooked path, tryLoadFile reads it into a buffer this object
 * owns, and the load succeeds only if the adapter accepts the resource. Flushing withdraws that
 * registration, while freeData releases the buffer.
 */
#include "engine/movegesture/MoveGestureResource.h"

#include "core/Log.h"
#include "core/file/File.h"
#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/GestureAdapter.h"
#include "engine/file/FileManager.h"
#include "engine/resources/ResourceLoader.h"

namespace QAN
{

namespace MoveGestureFiles
{
// "<dir>/<platform>/<name>" for "<dir>/<name>".
Path platformPath(const Path& path)
{
    if (path.isEmpty())
        return Path();
    // The platform name is appended directly, so the directory text has to end with its own
    // separator.
    String8 text = path.getDirectory().toString8();
    text += Platform::current().getString();
    text += "/";
    text += path.getBasename();
    return Path(text);
}

Resource* create(const URI& uri)
{
    return new (MemoryId::mId_Resource) MoveGestureResource(uri);
}
} // namespace MoveGestureFiles

MoveGestureResource::MoveGestureResource(const Path& path) : MoveGestureResource(URI(path)) {}

MoveGestureResource::MoveGestureResource(const URI& uri) : Resource(uri)
{
    // Only a local URI gets a platform path; tryLoadFile refuses to open any other kind.
    if (uri.m_isLocal)
        setCookedPath(MoveGestureFiles::platformPath(uri.m_value));
}

MoveGestureResource::~MoveGestureResource()
{
    freeData();
    m_adapterImplementationHandle = 0;
}

void MoveGestureResource::registerResourceClass()
{
    ResourceLoader::registerCreator(ResourceType_MoveGesture, &MoveGestureFiles::create);
}

void MoveGestureResource::freeData()
{
    Memory::free(m_pData);
    m_pData = nullptr;
    m_DataSize = 0;
}

bool MoveGestureResource::tryLoadFile()
{
    if (isPhysicallyLoaded())
        return true;
    // An earlier attempt may have left bytes behind, for instance when the adapter refused them;
    // they are released before m_pData is overwritten. Resetting the flag makes it describe this
    // attempt alone.
    freeData();
    m_classifierMissing = 0;

    FileManager* files = FileManager::getptr();
    // An absent file manager, a non-local URI and a failed open all give null here, and all are
    // reported as a missing classifier.
    File* file = files && getURI().m_isLocal ? files->openFile(getCookedPath(), 2) : nullptr;
    if (!file)
    {
        // Scoring a move against nothing would give every player a zero
        // without a word: the move ends in error and says why.
        m_classifierMissing = 1;
        QAN_LOG_ERROR("MoveGestureResource: classifier '%s' is missing", getCookedPath().toString8().cStr());
        return false;
    }
    const u64 length = file->getLength();
    // The size is kept in a u32, so the length is checked before the narrowing casts below.
    if (length == 0 || length > 0xFFFFFFFFull)
    {
        files->closeFile(file);
        QAN_LOG_ERROR("MoveGestureResource: classifier '%s' is empty", getCookedPath().toString8().cStr());
        return false;
    }
    m_pData = static_cast<u8*>(Memory::mallocCategory(size_t(length), MemoryId::mId_MoveGesture));
    if (!m_pData)
    {
        files->closeFile(file);
        return false;
    }
    u32 count = 0;
    // A short read counts as a failure, so a truncated classifier never reaches the adapter.
    const bool read = file->read(m_pData, u32(length), &count) && count == length;
    files->closeFile(file);
    if (!read)
    {
        QAN_LOG_ERROR("MoveGestureResource: classifier '%s' could not be read whole", getCookedPath().toString8().cStr());
        freeData();
        return false;
    }
    // The size is set before registration so that the adapter sees a complete pointer and size
    // pair.
    m_DataSize = count;
    GestureAdapter* adapter = GestureAdapter::getptr();
    return adapter && adapter->registerGestureResource(*this);
}

void MoveGestureResource::flushPhysicalData()
{
    if (GestureAdapter* adapter = GestureAdapter::getptr())
        adapter->unregisterGestureResource(*this);
}

} // namespace QAN
