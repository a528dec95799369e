/*
 * Hands out scene configs as new objects that the caller owns. With container access on, they are
 * cloned from containers held in memory; otherwise they are read from the scene's own cooked .sgs
 * file. loadDefault turns access on, loads the default container and subscribes to DLC changes,
 * whose callbacks load and unload further containers. A container's map owns its configs, keyed by
 * scene path id, and one lock guards the list of containers.
 */
#include "gameplay/SceneConfigs/SceneConfigManager.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "core/system/csAutoLock.h"
#include "engine/resources/TemplateDatabase.h"
#include "gameplay/Managers/BinaryClone.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"

#include <new>

namespace QAN
{

namespace SceneConfigManagerImpl
{
Path cookedNameOf(const Path& path)
{
    const FileServer* server = FileServer::getptr();
    return server ? server->getCookedName(path, 1) : path;
}
} // namespace SceneConfigManagerImpl

// ---------------------------------------------------------------- SgsKey

SceneConfigManager::SgsKey::~SgsKey()
{
    clear();
}

// The map holds plain pointers that it owns, so the configs are deleted before the entries are
// dropped.
void SceneConfigManager::SgsKey::clear()
{
    for (auto& entry : map)
        if (entry.second)
            deleteCategory(entry.second);
    map.clear();
}

// The stream holds a count, then for each entry the class CRC, the key and the config's own data.
// Reading replaces the map's contents and leaves it empty on failure.
bool SceneConfigManager::SgsKey::Serialize(CSerializerObject* serializer, u32 flags)
{
    ObjectFactory* factory = SceneConfigs::getFactory();
    if (!serializer->isReading())
    {
        serializer->WriteArrayCount(nullptr, map.size());
        for (auto& entry : map)
        {
            // A null config is written as CRC 0 with its key and no data after it.
            StringID crc(entry.second ? entry.second->GetObjectClassCRC() : 0u);
            serializer->SerializeFactoryClassNameStringID(crc);
            StringID key = entry.first;
            serializer->Serialize(nullptr, key);
            if (entry.second)
                entry.second->Serialize(serializer, flags);
        }
        return !serializer->hasError();
    }
    clear();
    u32 count = 0;
    // Each entry takes at least its class CRC and its key.
    if (!serializer->ReadArrayCount(nullptr, count, 8))
        return false;
    for (u32 i = 0; i < count; ++i)
    {
        StringID crc;
        serializer->SerializeFactoryClassNameStringID(crc);
        StringID key;
        serializer->Serialize(nullptr, key);
        // Checked before the CRC is used, so a failed read does not turn into a report of an
        // unknown class.
        if (serializer->hasError())
            break;
        // An entry's length is not in the stream: one that cannot be read
        // cannot be skipped either, so the whole container is given up.
        SceneConfig* config = factory ? factory->CreateObject<SceneConfig>(crc.getId()) : nullptr;
        if (!config)
        {
            QAN_LOG_ERROR("SceneConfigManager: entry %u names an unknown scene-config class 0x%08x", i, crc.getId());
            clear();
            return false;
        }
        config->Serialize(serializer, flags);
        if (serializer->hasError())
        {
            // The config is not in the map yet, so the clear below would not free it.
            deleteCategory(config);
            break;
        }
        // A key given twice keeps its first config.
        if (!map.insert(key, config).second)
            deleteCategory(config);
    }
    if (serializer->hasError())
    {
        clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- SgsContainer

SceneConfigManager::SgsContainer::SgsContainer(const Path& file, int appended)
    : m_containerID(file.getStringID()), m_appended(appended ? 1 : 0)
{
    vector<u8> bytes;
    // A file that cannot be read returns without a log line; one that is read but refused is
    // reported.
    if (!TemplateDatabase::readCookedFile(SceneConfigManagerImpl::cookedNameOf(file), bytes))
        return;
    if (!readFrom(bytes.data(), bytes.size()))
        QAN_LOG_ERROR("SceneConfigManager: container '%s' is damaged or of another version; it is not used",
                      file.toString8().cStr());
}

bool SceneConfigManager::SgsContainer::readFrom(const u8* data, u32 size)
{
    // Lowered first so that each early return leaves the container marked unusable, which is what
    // load checks.
    m_valid = 0;
    m_sgsKey.clear();
    ArchiveMemory archive(data, size);
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    if (reader.hasError())
        return false;
    // Compared before any entry is read, because the entries carry no lengths by which a different
    // layout could be skipped.
    if (reader.getDataVersion() != ContainerVersion)
    {
        QAN_LOG_ERROR("SceneConfigManager: container version %u, expected %u", reader.getDataVersion(),
                      ContainerVersion);
        return false;
    }
    if (!m_sgsKey.Serialize(&reader, CSerializerObject::Flags_Template) || reader.hasError())
        return false;
    m_valid = 1;
    return true;
}

// ---------------------------------------------------------------- manager

SceneConfigManager::~SceneConfigManager()
{
    // Unsubscribes before the containers are deleted, so that DLC callbacks no longer reach the
    // list.
    if (m_observingDlc)
        if (DlcManager* dlc = DlcManager::getptr())
            dlc->removeObserver(this);
    csAutoLock lock(m_sgsContainersListLock);
    for (SgsContainer*& container : m_sgsContainers)
        deleteCategory(container);
    m_sgsContainers.clear();
}

void SceneConfigManager::loadDefault()
{
    // Has to come before load, which returns at once while access is off.
    m_containerAccess = 1;
    load(Path(DefaultContainer), 0);
    // The flag keeps a repeated loadDefault from subscribing twice. Subscribing after the load
    // puts the default container ahead of those the callbacks add, and lookups take the first
    // match.
    if (!m_observingDlc)
    {
        if (DlcManager* dlc = DlcManager::getptr())
        {
            dlc->addObserver(this, 1);
            m_observingDlc = 1;
        }
    }
}

void SceneConfigManager::load(const Path& file, int append)
{
    if (!m_containerAccess)
        return;
    const StringID id = file.getStringID();
    // Held across the file read as well, so two threads loading the same file cannot both find it
    // absent and add it twice.
    csAutoLock lock(m_sgsContainersListLock);
    for (const SgsContainer* container : m_sgsContainers)
        if (container->isContainer(id))
            return;
    auto* container = new (MemoryId::mId_Scene) SgsContainer(file, append);
    // A container that failed is not kept, so a later load of the same file tries again.
    if (container->m_valid)
        m_sgsContainers.push_back(container);
    else
        deleteCategory(container);
}

void SceneConfigManager::unload(const Path& file)
{
    const StringID id = file.getStringID();
    csAutoLock lock(m_sgsContainersListLock);
    for (u32 i = 0; i < m_sgsContainers.size(); ++i)
    {
        SgsContainer* container = m_sgsContainers[i];
        if (container->isContainer(id))
        {
            // Containers loaded with append 0, such as the default one, stay until the manager is
            // destroyed.
            if (!container->m_appended)
                return;
            m_sgsContainers.removeAt(i);
            deleteCategory(container);
            return;
        }
    }
}

u32 SceneConfigManager::getContainerCount() const
{
    csAutoLock lock(m_sgsContainersListLock);
    return m_sgsContainers.size();
}

SceneConfig* SceneConfigManager::getSceneConfig(const Path& scenePath) const
{
    if (!m_containerAccess)
    {
        const FileServer* server = FileServer::getptr();
        return server ? getSceneConfig(scenePath, server->getCurrentCookPlatform()) : nullptr;
    }
    const StringID key = scenePath.getStringID();
    // Held until the clone is finished, since unload could otherwise delete the stored config
    // while it is being copied.
    csAutoLock lock(m_sgsContainersListLock);
    for (const SgsContainer* container : m_sgsContainers)
    {
        // The first container with the key decides. If its config is null or cannot be cloned the
        // result is null, and later containers are not tried.
        auto it = container->m_sgsKey.map.find(key);
        if (it == container->m_sgsKey.map.end())
            continue;
        SceneConfig* stored = it->second;
        auto* copy = stored ? static_cast<SceneConfig*>(stored->CreateNewObject()) : nullptr;
        if (copy && !BinaryClone<IRTTIObject>(stored, copy))
        {
            deleteCategory(copy);
            copy = nullptr;
        }
        return copy;
    }
    return nullptr;
}

SceneConfig* SceneConfigManager::getSceneConfig(const Path& scenePath, const Platform& platform) const
{
    Path sgsName;
    Path cookedName;
    getCookedNamePlatform(scenePath, platform, sgsName, cookedName);
    vector<u8> bytes;
    if (!TemplateDatabase::readCookedFile(cookedName, bytes))
        return nullptr;
    ArchiveMemory archive(bytes.data(), bytes.size());
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    SceneConfig* config = nullptr;
    reader.SerializeObject(nullptr, config, SceneConfigs::getFactory(), CSerializerObject::Flags_Template);
    // An error can leave a partly read object behind; it is deleted so that the caller gets a
    // complete config or null.
    if (reader.hasError() && config)
    {
        deleteCategory(config);
        config = nullptr;
    }
    return config;
}

void SceneConfigManager::getCookedNamePlatform(const Path& scenePath, const Platform& platform, Path& sgsName,
                                               Path& cookedName)
{
    // For a scene "maps/a.scene" sgsName becomes "maps/a.sgs". Its cooked name for the platform
    // follows from that, or is the same path without a file server.
    String8 name = scenePath.getBasenameWithoutExtension();
    name += ".sgs";
    sgsName = scenePath.copyAndChangeBasename(name);
    const FileServer* server = FileServer::getptr();
    cookedName = server ? server->getCookedNamePlatform(sgsName, platform, 1) : sgsName;
}

bool SceneConfigManager::writeContainer(const SgsMap& configs, vector<u8>& out, u32 version)
{
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    // readFrom accepts only ContainerVersion, so a container written with a different number is
    // refused when loaded.
    writer.m_engineDataVersion = version;
    writer.Init(&archive, 0);
    SgsKey key;
    for (const auto& entry : configs)
        key.map.insert(entry.first, entry.second);
    const bool ok = key.Serialize(&writer, 0);
    // The configs are the caller's: the key only borrowed them.
    key.map.clear();
    // On failure out is left as the caller passed it.
    if (!ok || writer.hasError())
        return false;
    out.resize(archive.getSize());
    for (u32 i = 0; i < archive.getSize(); ++i)
        out[i] = archive.getData()[i];
    return true;
}

void SceneConfigManager::onAddDlc(const Path& root)
{
    Path file = root;
    file.append(DlcManager::SceneConfigContainerName);
    // The append flag is what later lets unload remove this container.
    load(file, 1);
}

void SceneConfigManager::onRemoveDlc(const Path& root)
{
    // Builds the same path as onAddDlc, because unload finds the container by the id of its path.
    Path file = root;
    file.append(DlcManager::SceneConfigContainerName);
    unload(file);
}

} // namespace QAN
