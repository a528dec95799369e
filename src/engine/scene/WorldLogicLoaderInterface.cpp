#include "engine/scene/WorldLogicLoaderInterface.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/map.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/file/FileManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace QAN
{

namespace WorldLogicLoaderImpl
{
constexpr u32 kFlagLoad = CSerializerObject::Flags_Template;
constexpr u32 kFlagSave = CSerializerObject::Flags_ArchiveCopy;

// Scene images of the current load, by the StringID of the scene's path.
// Touched by the loader thread only (and by tests on their own thread).
map<u32, ArchiveMemory>& history()
{
    static map<u32, ArchiveMemory> s_history;
    return s_history;
}

// The scenes whose sub-scenes are being read, root first, on this thread:
// a map that names a scene already on the path would recurse without end.
vector<u32>& loadingPath()
{
    static thread_local vector<u32> s_path;
    return s_path;
}

// Deeper nesting than any real map has: refused like a cycle.
constexpr u32 kMaxSubSceneDepth = 32;

// Advanced by the loader thread and by the main thread (empty worlds).
std::atomic<u32> s_sceneCounter{0};

// Reads one object from the start of `archive`; false on damaged data.
bool readObject(ArchiveMemory& archive, Scene* scene)
{
    archive.rewindForReading();
    CSerializerObjectBinary serializer;
    serializer.Init(&archive, 0);
    scene->Serialize(&serializer, kFlagLoad);
    return !serializer.hasError();
}

// The cooked file of `path` read whole into `archive`.
bool readCookedFile(const Path& path, ArchiveMemory& archive)
{
    const FileServer* server = FileServer::getptr();
    FileManager* files = FileManager::getptr();
    if (!server || !files || !server->isBinaryMode())
        return false;
    u8* buffer = nullptr;
    u32 size = 0;
    if (!files->readWholeFile(server->getCookedName(path, 1), buffer, size))
        return false;
    archive.init(size, size, true);
    if (size)
    {
        const bool copied = archive.getSize() == size;
        if (copied)
            std::memcpy(archive.getData(), buffer, size);
        Memory::free(buffer);
        return copied;
    }
    return true;
}
} // namespace WorldLogicLoaderImpl

Scene* WorldLogicLoaderInterface::createScene(const Path& path, World* world)
{
    const u32 number = WorldLogicLoaderImpl::s_sceneCounter.fetch_add(1);
    char name[256];
    std::snprintf(name, sizeof(name), "%s_%d", path.getBasenameWithoutExtension().cStr(), static_cast<int>(number));
    Scene* scene = new (MemoryId::mId_Scene) Scene();
    if (!scene)
        return nullptr;
    scene->setUniqueName(String8(name));
    scene->setPath(path);
    scene->m_world = world;
    return scene;
}

bool WorldLogicLoaderInterface::serializeScene(const Path& path, Scene* scene)
{
    using namespace WorldLogicLoaderImpl;
    if (!scene)
        return false;
    bool ok = false;
    auto cached = history().find(path.getStringID().getId());
    if (cached != history().end())
    {
        ok = readObject(cached->second, scene);
    }
    else
    {
        ArchiveMemory archive;
        ok = readCookedFile(path, archive) && readObject(archive, scene);
    }
    if (ok)
        scene->setPath(path);
    else
        QAN_LOG_ERROR("World loader: cannot read scene '%s'", path.toString8().cStr());
    return ok;
}

void WorldLogicLoaderInterface::cacheScene(const Path& path, Scene* scene)
{
    using namespace WorldLogicLoaderImpl;
    // Internal sub-scenes have no file of their own: nothing to share.
    if (path.isEmpty())
        return;
    const u32 key = path.getStringID().getId();
    if (history().find(key) != history().end())
        return;
    ArchiveMemory& image = history()[key];
    CSerializerObjectBinary serializer;
    serializer.Init(&image, 0);
    scene->Serialize(&serializer, kFlagSave);
    // An image that could not be written must not stand in for the file.
    if (serializer.hasError())
        history().erase(history().find(key));
}

bool WorldLogicLoaderInterface::loadSubScenes(Scene* scene, bool ok)
{
    vector<u32>& path = WorldLogicLoaderImpl::loadingPath();
    path.push_back(scene->getPath().isEmpty() ? 0u : scene->getPath().getStringID().getId());
    for (u32 i = 0; i < scene->m_ActorsList.size(); ++i)
    {
        Actor* actor = scene->m_ActorsList[i];
        if (!actor || !actor->IsClassCRC(SubSceneActor::GetClassCRCStatic()))
            continue;
        SubSceneActor* holder = static_cast<SubSceneActor*>(actor);
        Scene* sub = nullptr;
        if (holder->m_isInternal && holder->getSubScene())
        {
            // Built with the parent's data: no file to read.
            sub = holder->getSubScene();
            sub->setPath(Path());
            holder->setScenePath(Path());
        }
        else
        {
            sub = createScene(holder->getScenePath(), scene->m_world);
        }
        if (!sub)
        {
            ok = false;
            continue;
        }
        const Path& subPath = holder->getScenePath();
        const u32 id = subPath.isEmpty() ? 0u : subPath.getStringID().getId();
        bool onPath = false;
        for (u32 at : path)
            onPath = onPath || (id != 0 && at == id);
        if (onPath || path.size() >= WorldLogicLoaderImpl::kMaxSubSceneDepth)
        {
            // Left empty, like a sub-scene that cannot be read; its siblings
            // and the rest of the map still load.
            QAN_LOG_ERROR("World loader: sub-scene '%s' of '%s' %s; left empty", subPath.toString8().cStr(),
                          scene->getPath().toString8().cStr(),
                          onPath ? "is already being loaded on this path (a cycle)" : "is nested too deep");
            holder->setLoadedSubScene(sub);
            ok = false;
            continue;
        }
        // A failed sub-scene does not stop its siblings.
        ok = serializeSceneRecursive(subPath, sub, holder) && ok;
    }
    path.pop_back();
    return ok;
}

bool WorldLogicLoaderInterface::serializeSceneRecursive(const Path& path, Scene* scene, SubSceneActor* owner)
{
    if (!scene)
        return false;
    if (!path.isEmpty() && !serializeScene(path, scene))
    {
        // The empty scene still needs an owner, or nothing would free it.
        if (owner)
            owner->setLoadedSubScene(scene);
        return false;
    }
    cacheScene(path, scene);
    const bool ok = loadSubScenes(scene, true);
    if (owner)
        owner->setLoadedSubScene(scene);
    return ok;
}

bool WorldLogicLoaderInterface::serializeSceneFromArchive(const Path& path, ArchiveMemory& archive, Scene* scene)
{
    if (!scene)
        return false;
    if (!WorldLogicLoaderImpl::readObject(archive, scene))
        QAN_LOG_ERROR("World loader: the in-memory scene of '%s' is damaged", path.toString8().cStr());
    scene->setPath(path);
    cacheScene(path, scene);
    return loadSubScenes(scene, true);
}

void WorldLogicLoaderInterface::loadWorld(const LoadWorldInfo& info)
{
    World* world = info.m_world;
    if (!world)
        return;
    clearSceneCache();
    Scene* scene = createScene(info.m_mapPath, world);
    if (!scene)
    {
        world->m_loadFailed = 1;
        return;
    }
    if (FileManager* files = FileManager::getptr())
    {
        const bool registered =
            files->registerBundle(files->getMapBundle(info.m_mapPath), FileManager::Volatile, FileManager::Highest, nullptr);
        scene->m_mustUnregisterBundle = registered ? 1 : 0;
    }
    if (info.m_archive.getSize() > 0)
    {
        // The request is the loader's own copy, but it is const here: read a
        // copy of its bytes.
        ArchiveMemory archive(info.m_archive);
        serializeSceneFromArchive(info.m_mapPath, archive, scene);
    }
    else if (serializeScene(info.m_mapPath, scene))
    {
        cacheScene(info.m_mapPath, scene);
        loadSubScenes(scene, true);
    }
    else
    {
        // Still added, empty: the world exists and is reported, but its
        // owner can tell the map never arrived.
        world->m_loadFailed = 1;
        QAN_LOG_ERROR("World loader: map '%s' could not be read; its world stays empty",
                      info.m_mapPath.toString8().cStr());
    }
    world->addScene(scene);
    if (info.m_init)
        world->onLoaded();
    scene->m_dependencies.free();
    clearSceneCache();
}

bool WorldLogicLoaderInterface::spawnActor(const SpawnActorInfo& info)
{
    Actor* actor = info.m_actor;
    if (!actor)
        return false;
    const bool hasArchive = info.m_archive.getSize() > 0;
    if (info.m_luaPath.isEmpty() && !hasArchive)
        return false;
    actor->onCreate();
    if (hasArchive)
    {
        ArchiveMemory archive(info.m_archive);
        archive.setReading(true);
        CSerializerObjectBinary serializer;
        serializer.Init(&archive, 0);
        actor->Serialize(&serializer, WorldLogicLoaderImpl::kFlagLoad);
        if (serializer.hasError())
            QAN_LOG_ERROR("World loader: the instance data of a spawn of '%s' is damaged",
                          info.m_luaPath.toString8().cStr());
    }
    else
    {
        const String8 extension = info.m_luaPath.getExtension();
        if (extension == String8("tpl"))
        {
            // The template itself is taken by the actor's own load.
            actor->setTemplatePath(info.m_luaPath);
        }
        else if (extension == String8("act"))
        {
            initializeActorFromInstance(actor, info);
        }
        else
        {
            QAN_LOG_ERROR("World loader: cannot spawn from '%s' (neither a template nor an instance file)",
                          info.m_luaPath.toString8().cStr());
            return false;
        }
    }

    if (info.m_keepDepth)
        actor->setLocalInitialPos2D(Vec2d(info.m_pos.m_x, info.m_pos.m_y));
    else
        actor->setLocalInitialPos(Vec3d(info.m_pos.m_x, info.m_pos.m_y, info.m_pos.m_z + actor->getLocalInitialZ()));
    actor->setLocalInitialRot(info.m_angle);
    actor->setLocalInitialFlip(info.m_flip);
    actor->setSerializable(info.m_serializable ? 1 : 0);
    if (!info.m_friendlyName.isEmpty())
        actor->setUserFriendly(info.m_friendlyName);
    actor->setAABB(AABB(Vec2d(info.m_pos.m_x, info.m_pos.m_y)));

    if (!info.m_scenePath.isEmpty() && actor->IsClassCRC(SubSceneActor::GetClassCRCStatic()))
    {
        SubSceneActor* holder = static_cast<SubSceneActor*>(actor);
        if (Scene* sub = createScene(info.m_scenePath, nullptr))
        {
            holder->setScenePath(info.m_scenePath);
            serializeSceneRecursive(info.m_scenePath, sub, holder);
            if (info.m_init)
                sub->onLoaded();
        }
    }
    if (info.m_worldUpdateLayer != WorldUpdateLayer_Gameplay)
        actor->setWantedWorldUpdateLayer(info.m_worldUpdateLayer);
    if (info.m_init)
        actor->onLoaded(HotReloadType_Default);
    if (info.m_initialyDisable)
        actor->disable();
    // The bind to a parent is made by the world manager when it finalises
    // the actor: the parent is live on the main thread.
    return true;
}

bool WorldLogicLoaderInterface::initializeActorFromInstance(Actor* actor, const SpawnActorInfo& info)
{
    if (!actor)
        return false;
    ArchiveMemory archive;
    if (!WorldLogicLoaderImpl::readCookedFile(info.m_luaPath, archive))
    {
        QAN_LOG_ERROR("World loader: cannot read instance file '%s'", info.m_luaPath.toString8().cStr());
        return false;
    }
    CSerializerObjectBinary serializer;
    serializer.Init(&archive, 0);
    actor->Serialize(&serializer, WorldLogicLoaderImpl::kFlagLoad);
    if (serializer.hasError())
    {
        QAN_LOG_ERROR("World loader: instance file '%s' is damaged", info.m_luaPath.toString8().cStr());
        return false;
    }
    return true;
}

void WorldLogicLoaderInterface::deleteWorld(World* world)
{
    if (!world)
        return;
    if (world->m_onLoaded)
    {
        world->onDestroy();
    }
    else if (Scene* root = world->getRootScene(); root && root->m_mustUnregisterBundle && !root->getPath().isEmpty())
    {
        // Never loaded, so never destroyed: the map's bundle registration
        // would outlive the world.
        if (FileManager* files = FileManager::getptr())
            files->unregisterBundle(files->getMapBundle(root->getPath()));
        root->m_mustUnregisterBundle = 0;
    }
    deleteCategory(world);
    clearSceneCache();
}

void WorldLogicLoaderInterface::deletePickable(Pickable* pickable)
{
    if (!pickable)
        return;
    if (pickable->isLoadedDone())
        pickable->onDestroy(0);
    deleteCategory(pickable);
}

u32 WorldLogicLoaderInterface::getCachedSceneCount()
{
    return WorldLogicLoaderImpl::history().size();
}

void WorldLogicLoaderInterface::clearSceneCache()
{
    WorldLogicLoaderImpl::history().clear();
}

u32 WorldLogicLoaderInterface::getSceneCounter()
{
    return WorldLogicLoaderImpl::s_sceneCounter.load();
}

} // namespace QAN
