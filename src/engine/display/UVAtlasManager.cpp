/*
 * Finds the atlas belonging to a texture path and keeps it alive while textures hold it. With
 * container access on, lookups walk the loaded containers in order; with it off, the atlas file
 * beside the texture is read and stored in the default container. acquireAtlas counts a user on
 * the owning container and releaseAtlas takes it back. Unloading moves a container still in use to
 * the retired list, and the last release frees it. One mutex guards both lists and the user
 * counts.
 */
#include "engine/display/UVAtlasManager.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/system/csAutoLock.h"
#include "engine/file/FileManager.h"
#include "engine/resources/ResourceManager.h"

namespace QAN
{

// ------------------------------------------------------------ container

UVAtlasManager::UVAtlasContainer::UVAtlasContainer(const Path& path, int appended)
    : m_containerID(path.getStringID()), m_appended(appended)
{
    // The early returns below leave m_valid at zero, which is what load checks before it keeps the
    // container. The id comes from the path as requested, not from the cooked name, so load and
    // unload match on the same path.
    FileManager* files = FileManager::getptr();
    if (!files)
        return;
    const FileServer* server = FileServer::getptr();
    const Path cooked = server ? server->getCookedName(path) : path;
    u8* bytes = nullptr;
    u32 size = 0;
    if (!files->readWholeFile(cooked, bytes, size))
        return;
    ArchiveMemory archive(bytes, size);
    Memory::free(bytes);
    if (!serializeAtlases(archive, m_atlasKeys))
    {
        QAN_LOG_ERROR("UVAtlasManager: the atlas container '%s' is damaged; none of it is used",
                      path.toString8().cStr());
        return;
    }
    m_valid = 1;
}

UVAtlasManager::UVAtlasContainer::UVAtlasContainer(const StringID& id, int appended)
    : m_containerID(id), m_appended(appended), m_valid(1)
{
}

UVAtlas* UVAtlasManager::UVAtlasContainer::insertOrUpdateAtlas(const StringID& key, const UVAtlas& atlas)
{
    // The entry is overwritten in place rather than erased and added again, because textures keep
    // its address.
    UVAtlas& stored = m_atlasKeys[key];
    stored.m_atlasName = atlas.m_atlasName;
    stored.m_uvMap = atlas.m_uvMap;
    stored.m_uvMapParameters = atlas.m_uvMapParameters;
    stored.m_width = atlas.m_width;
    stored.m_height = atlas.m_height;
    return &stored;
}

bool UVAtlasManager::UVAtlasContainer::serializeAtlases(ArchiveMemory& archive, map<StringID, UVAtlas>& atlases)
{
    // Key and the smallest atlas record.
    constexpr u32 EntryMinBytes = 4 + UVAtlas::MinRecordBytes;
    // Written as zero. When reading, it just moves the archive on to the count.
    u32 unused = 0;
    archive.serialize(unused);
    u32 count = atlases.size();
    if (!archive.isReading())
    {
        archive.serializeCount(count, EntryMinBytes);
        bool valid = true;
        for (auto& entry : atlases)
        {
            u32 key = entry.first.getId();
            archive.serialize(key);
            valid = entry.second.serialize(archive) && valid;
        }
        return valid && !archive.hasError();
    }
    atlases.clear();
    // An entry takes at least 4 + 20 = 24 bytes, so 240 remaining bytes can hold no more than 10
    // atlases, and a larger count is refused before the loop starts.
    if (!archive.serializeCount(count, EntryMinBytes))
        return false;
    for (u32 i = 0; i < count; ++i)
    {
        u32 key = 0;
        archive.serialize(key);
        // A fresh atlas for each entry, so nothing carries over from the one before.
        UVAtlas atlas;
        if (!atlas.serialize(archive))
        {
            atlases.clear();
            return false;
        }
        // A key stored twice keeps the later atlas.
        atlases[StringID(key)] = atlas;
    }
    return !archive.hasError();
}

// ------------------------------------------------------------ manager

UVAtlasManager::UVAtlasManager() = default;

UVAtlasManager::~UVAtlasManager()
{
    csAutoLock lock(m_atlasContainersListLock);
    // User counts are ignored here: atlas pointers still held by textures end with the manager, so
    // textures must release theirs first.
    for (UVAtlasContainer* container : m_atlasContainers)
        deleteCategory(container);
    for (UVAtlasContainer* container : m_retiredContainers)
        deleteCategory(container);
    m_atlasContainers.clear();
    m_retiredContainers.clear();
}

bool UVAtlasManager::loadDefault()
{
    FileManager* files = FileManager::getptr();
    if (!files)
        return false;
    // Overridden data may bring its own atlas files, which a packed container would hide, so the
    // files beside the textures are used instead.
    m_bContainerAccess = files->hasDataOverrides() ? 0 : 1;
    if (m_bContainerAccess)
        load(Path(DefaultContainerName), 0);
    // load reports no result, so true does not mean that the default container was found.
    return true;
}

void UVAtlasManager::load(const Path& path, int appended)
{
    if (!m_bContainerAccess)
        return;
    // Held across the file read as well, so two threads loading the same path cannot both add it.
    csAutoLock lock(m_atlasContainersListLock);
    const StringID id = path.getStringID();
    // Retired containers are not searched: content unloaded while still in use can be loaded
    // again, and then exists twice until its old users let go.
    for (const UVAtlasContainer* container : m_atlasContainers)
        if (container->m_containerID == id)
            return;
    auto* container = new (MemoryId::mId_UVAtlas) UVAtlasContainer(path, appended);
    if (!container)
        return;
    if (!container->m_valid)
    {
        // Dropped silently: a later load of the same path tries again.
        deleteCategory(container);
        return;
    }
    m_atlasContainers.push_back(container);
}

void UVAtlasManager::unload(const Path& path)
{
    if (!m_bContainerAccess)
        return;
    csAutoLock lock(m_atlasContainersListLock);
    const StringID id = path.getStringID();
    for (u32 i = 0; i < m_atlasContainers.size(); ++i)
    {
        UVAtlasContainer* container = m_atlasContainers[i];
        // Containers loaded with appended at zero are skipped, which is what protects the default
        // one.
        if (container->m_containerID != id || !container->m_appended)
            continue;
        m_atlasContainers.removeAt(i);
        // With two textures holding atlases the container is retired with a count of 2; the first
        // release brings it to 1, and the second to 0, which frees it.
        if (container->m_users == 0)
            deleteCategory(container);
        else
            m_retiredContainers.push_back(container);
        return;
    }
}

const UVAtlas* UVAtlasManager::getAtlasForID(const StringID& key) const
{
    for (const UVAtlasContainer* container : m_atlasContainers)
    {
        auto found = container->m_atlasKeys.find(key);
        if (found != container->m_atlasKeys.end())
            return &found->second;
    }
    return nullptr;
}

UVAtlas* UVAtlasManager::insertOrUpdateAtlas(const StringID& key, const UVAtlas& atlas)
{
    // Appended containers are passed over, so an atlas read from its own file does not vanish when
    // downloaded content is unloaded.
    for (UVAtlasContainer* container : m_atlasContainers)
        if (!container->m_appended)
            return container->insertOrUpdateAtlas(key, atlas);
    auto* container = new (MemoryId::mId_UVAtlas) UVAtlasContainer(Path(DefaultContainerName).getStringID(), 0);
    if (!container)
        return nullptr;
    // Placed in front, where the start-up load would have put it, so its keys win over the same
    // keys in appended containers.
    m_atlasContainers.insert(m_atlasContainers.begin(), container);
    return container->insertOrUpdateAtlas(key, atlas);
}

const UVAtlas* UVAtlasManager::getAtlas(const Path& texturePath) { return lookup(texturePath, false); }

const UVAtlas* UVAtlasManager::acquireAtlas(const Path& texturePath) { return lookup(texturePath, true); }

const UVAtlas* UVAtlasManager::lookup(const Path& texturePath, bool hold)
{
    const StringID key = texturePath.getStringID();
    if (m_bContainerAccess)
    {
        csAutoLock lock(m_atlasContainersListLock);
        const UVAtlas* atlas = getAtlasForID(key);
        bool retired = false;
        u32 position = 0;
        // The count must rise under the same lock as the search. Otherwise an unload in between
        // could see no users and free the container.
        if (atlas && hold)
            if (UVAtlasContainer* owner = findOwner(key, atlas, retired, position))
                ++owner->m_users;
        return atlas;
    }

    // One ".atl" file beside the texture, read again on every request.
    const Path atlasPath =
        texturePath.copyAndChangeBasename(texturePath.getBasenameWithoutExtension() + String8(".atl"));
    const FileServer* server = FileServer::getptr();
    FileManager* files = FileManager::getptr();
    if (!files)
        return nullptr;
    const Path cooked =
        server ? server->getCookedNamePlatform(atlasPath, server->getCurrentCookPlatform()) : atlasPath;
    if (ResourceManager* resources = ResourceManager::getptr())
        if (files->fileExists(atlasPath) && resources->cookNeeded(atlasPath))
        {
            // The cooking result is not looked at; whether the cooked file exists decides below.
            int result = 0;
            resources->requestCooking(atlasPath, result, 0);
        }
    if (!files->fileExists(cooked))
        return nullptr;
    UVAtlas atlas;
    if (!UVAtlas::openFile(atlas, cooked))
        return nullptr;
    // Taken only now, so cooking and file reading do not block other threads' lookups.
    csAutoLock lock(m_atlasContainersListLock);
    // A repeated request refreshes the same entry, so earlier holders of this texture's atlas see
    // the new contents at the same address.
    UVAtlas* stored = insertOrUpdateAtlas(key, atlas);
    if (stored && hold)
    {
        bool retired = false;
        u32 position = 0;
        if (UVAtlasContainer* owner = findOwner(key, stored, retired, position))
            ++owner->m_users;
    }
    return stored;
}

// Matches the address as well as the key, since a retired container and its reloaded successor can
// both hold the key. The position is an index into the list named by the retired flag and is valid
// only while the caller keeps the lock.
UVAtlasManager::UVAtlasContainer* UVAtlasManager::findOwner(const StringID& key, const UVAtlas* atlas, bool& retired,
                                                            u32& position)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        vector<UVAtlasContainer*>& list = pass == 0 ? m_atlasContainers : m_retiredContainers;
        for (u32 i = 0; i < list.size(); ++i)
        {
            auto found = list[i]->m_atlasKeys.find(key);
            if (found != list[i]->m_atlasKeys.end() && &found->second == atlas)
            {
                retired = pass == 1;
                position = i;
                return list[i];
            }
        }
    }
    return nullptr;
}

void UVAtlasManager::releaseAtlas(const Path& texturePath, const UVAtlas* atlas)
{
    if (!atlas)
        return;
    csAutoLock lock(m_atlasContainersListLock);
    bool retired = false;
    u32 position = 0;
    UVAtlasContainer* owner = findOwner(texturePath.getStringID(), atlas, retired, position);
    // A pointer no container owns, or a release beyond the acquired count, is ignored, so the
    // unsigned count cannot wrap below zero.
    if (!owner || owner->m_users == 0)
        return;
    --owner->m_users;
    // A container still in the lookup stays loaded at zero users; just a retired one is freed
    // here.
    if (retired && owner->m_users == 0)
    {
        m_retiredContainers.removeAt(position);
        deleteCategory(owner);
    }
}

u32 UVAtlasManager::getContainerCount() const
{
    csAutoLock lock(m_atlasContainersListLock);
    // Retired containers are not included.
    return m_atlasContainers.size();
}

u32 UVAtlasManager::getRetiredContainerCount() const
{
    csAutoLock lock(m_atlasContainersListLock);
    return m_retiredContainers.size();
}

bool UVAtlasManager::isContainerLoaded(const Path& path) const
{
    csAutoLock lock(m_atlasContainersListLock);
    const StringID id = path.getStringID();
    // A container that was unloaded but is still held by textures counts as not loaded.
    for (const UVAtlasContainer* container : m_atlasContainers)
        if (container->m_containerID == id)
            return true;
    return false;
}

} // namespace QAN
