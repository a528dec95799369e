/*
 * Prepares one actor for each configured cover type, serialises it into memory, and spawns later
 * copies from those bytes. init() lists the instances and makes a world for them; update() must
 * then be called until isReady(), as it moves one instance at a time from Init through Preparing
 * to Ready or Broken. When an instance becomes Ready, the elements spawned by its widget group are
 * archived too, in one map keyed by lower-cased path. duplicateCoverWidget() and
 * getElementArchive() draw on these archives, which the factory owns until clear() frees them.
 */
#include "QK/gameplay/Managers/UI/QK_UICoverWidgetFactory.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/file/FileManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "platform/digest/StateDigest.h"

#include <cctype>
#include <string>

namespace QAN
{

// Set by create() and reset by destroy(). Outside that span it is null, so foldDigest tests it
// before reading anything.
QK_UICoverWidgetFactory* QK_UICoverWidgetFactory::s_instance = nullptr;

namespace QK_UICoverWidgetFactoryImpl
{

// Instances and element archives are written with both the template and the
// copy flags, and only ever read back within this process.
constexpr u32 kArchiveFlags = CSerializerObject::Flags_Template | CSerializerObject::Flags_ArchiveCopy;

// Handle of the stream that create() adds and the destructor removes. INVALID_STREAM means none is
// registered, which is how create() avoids adding a second one.
digest::StreamId s_digestStream = digest::INVALID_STREAM;

// Gives 0.0 without a system adapter. If that holds for a whole preparation, spawn time and
// current time are both 0 and the time-out does not fire.
f64 consoleTime()
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : 0.0;
}

// Tells whether a stored pointer still stands for a living actor. The pointer is compared but not
// followed here: the handle is resolved and must lead to the same actor, so a pointer left behind
// by a deleted actor gives null.
Actor* live(Actor* actor, const ObjectRef& ref)
{
    if (!actor || !ref.isValid())
        return nullptr;
    return DynamicCast<Actor>(ref.getObject()) == actor ? actor : nullptr;
}

// Hands a new archive to the caller, who owns it and frees it with deleteCategory. It is rewound
// before the return because writing has moved the position past the data a reader needs.
ArchiveMemory* serialise(Actor* actor)
{
    ArchiveMemory* archive = new (MemoryId::mId_Gameplay) ArchiveMemory(false);
    CSerializerObjectBinary writer;
    writer.Init(archive, 0);
    actor->Serialize(&writer, kArchiveFlags);
    archive->rewindForReading();
    return archive;
}

// The factory for the run digest: each instance's type, state and archive
// size in configuration order, then the element archives' count and sizes.
void foldDigest(digest::Hasher& out, void*)
{
    const QK_UICoverWidgetFactory* factory = QK_UICoverWidgetFactory::s_instance;
    if (!factory)
        return;
    // The count goes in ahead of the entries so that the two lists cannot run into each other in
    // the hash. An instance or element without an archive contributes 0 as its size, which keeps
    // the number of values per entry constant.
    out.u32v(factory->m_coverInstances.size());
    for (const QK_UICoverWidgetFactory::QK_CoverInstance* instance : factory->m_coverInstances)
    {
        out.u32v(u32(instance->m_coverType));
        out.u32v(u32(instance->m_state));
        out.u32v(instance->m_archiveMemory ? instance->m_archiveMemory->getSize() : 0u);
    }
    out.u32v(factory->m_elementArchives.size());
    for (auto it = factory->m_elementArchives.begin(); it != factory->m_elementArchives.end(); ++it)
    {
        out.u32v(it->first.getId());
        out.u32v(it->second.m_archive ? it->second.m_archive->getSize() : 0u);
    }
}

} // namespace QK_UICoverWidgetFactoryImpl

// ---------------------------------------------------------------- one instance

QK_UICoverWidgetFactory::QK_CoverInstance::~QK_CoverInstance()
{
    // Asks liveActor() rather than the raw pointer, since the actor may already have been deleted
    // elsewhere. The world is only forgotten here, not deleted: all instances share it and the
    // factory disposes of it.
    if (Actor* actor = liveActor())
        actor->requestDestruction();
    m_coverActor = nullptr;
    m_coverRef = ObjectRef();
    if (m_archiveMemory)
        deleteCategory(m_archiveMemory);
    m_archiveMemory = nullptr;
    m_world = nullptr;
    m_state = QK_CoverInstance_Init;
}

Actor* QK_UICoverWidgetFactory::QK_CoverInstance::liveActor() const
{
    return QK_UICoverWidgetFactoryImpl::live(m_coverActor, m_coverRef);
}

QK_UIWidgetGroup* QK_UICoverWidgetFactory::QK_CoverInstance::getWidgetGroup() const
{
    Actor* actor = liveActor();
    return actor ? actor->GetComponent<QK_UIWidgetGroup>() : nullptr;
}

// Settles the instance as Broken, which lets update() move on to the next one. updateAsyncLoad()
// does nothing in that state, so there is no second attempt until clear() and a new init().
void QK_UICoverWidgetFactory::QK_CoverInstance::giveUp(const char* why)
{
    QAN_LOG_ERROR("cover widgets: the cover of type %d from '%s' is left out: %s", s32(m_coverType),
                  m_path.toString8().cStr(), why);
    if (Actor* actor = liveActor())
        actor->requestDestruction();
    m_coverActor = nullptr;
    m_coverRef = ObjectRef();
    m_state = QK_CoverInstance_Broken;
}

// A state machine stepped by update() while this is the first unsettled instance. Init checks the
// file and starts the spawn; Preparing waits, over as many calls as it takes, for the loading, the
// physical readiness and the widget's elements, in that order. False means either still waiting or
// given up, and m_state tells which.
bool QK_UICoverWidgetFactory::QK_CoverInstance::updateAsyncLoad()
{
    if (m_state == QK_CoverInstance_Init)
    {
        FileManager* files = FileManager::getptr();
        WorldManager* worlds = WorldManager::getptr();
        const Scene* root = m_world ? m_world->getRootScene() : nullptr;
        if (m_path.isEmpty() || !files || !files->fileOrCookedFileExists(m_path))
        {
            giveUp("no such file");
            return false;
        }
        // A missing world manager or root scene is not treated as a data error: the state stays
        // Init and the next call tries again.
        if (!worlds || !root)
            return false;
        SpawnActorInfo info;
        info.m_async = true;
        info.m_init = true;
        info.m_luaPath = m_path;
        info.m_sceneRef = root->getRef();
        m_coverActor = worlds->spawnActor(info);
        if (!m_coverActor)
        {
            giveUp("its spawn was refused");
            return false;
        }
        // The handle is taken at once because an asynchronous spawn can still fail after it has
        // returned a pointer. Later steps check the pointer against this handle before using it.
        m_coverRef = m_coverActor->getRef();
        // The clock starts at the spawn, so time spent queued behind earlier covers does not
        // count. Three covers of 8 seconds each take 24 seconds together, yet none comes near the
        // limit of 20.
        m_spawnTime = QK_UICoverWidgetFactoryImpl::consoleTime();
        m_state = QK_CoverInstance_Preparing;
        return false;
    }
    if (m_state != QK_CoverInstance_Preparing)
        return false;
    Actor* actor = liveActor();
    if (!actor)
    {
        giveUp("its actor could not be loaded");
        return false;
    }
    // Tested ahead of the loading checks, so an actor stuck in any of them is caught. The
    // comparison is strict: at exactly 20.0 seconds the wait goes on, but past that the cover is
    // given up even if its loading has just finished.
    if (QK_UICoverWidgetFactoryImpl::consoleTime() - m_spawnTime > PREPARE_TIMEOUT)
    {
        giveUp("not ready in time");
        return false;
    }
    if (actor->isAsyncLoading())
        return false;
    // The resources are requested on one step and their readiness is examined on a later one, once
    // this branch no longer applies.
    if (!actor->isRequestedLoading())
    {
        actor->loadResources();
        return false;
    }
    actor->updatePhysicalReady();
    if (!actor->isPhysicalReady())
        return false;
    const QK_UIWidgetGroup* widget = actor->GetComponent<QK_UIWidgetGroup>();
    if (!widget)
    {
        giveUp("it is no widget group");
        return false;
    }
    // The group's own actor can be ready before the elements it spawned. The step waits for them
    // because update() serialises those elements directly after it returns true.
    if (!widget->areElementsLoaded())
        return false;
    m_state = QK_CoverInstance_Ready;
    setUpArchiveMemory();
    return true;
}

// Does nothing when an archive exists, so a second call neither leaks the first archive nor
// replaces the bytes that copies are made from.
void QK_UICoverWidgetFactory::QK_CoverInstance::setUpArchiveMemory()
{
    Actor* actor = liveActor();
    if (m_archiveMemory || !actor)
        return;
    m_archiveMemory = QK_UICoverWidgetFactoryImpl::serialise(actor);
}

Actor* QK_UICoverWidgetFactory::QK_CoverInstance::duplicateInstance(SpawnActorInfo& info)
{
    WorldManager* worlds = WorldManager::getptr();
    if (!m_archiveMemory || !worlds)
        return nullptr;
    // The caller's info is changed here: it receives the archive and, if its path was empty, the
    // path of this instance. The rewind makes the read start at the first byte wherever earlier
    // use left the position.
    info.m_archive = *m_archiveMemory;
    info.m_archive.rewindForReading();
    // The path names the class of actor the bytes are read into.
    if (info.m_luaPath.isEmpty())
        info.m_luaPath = m_path;
    Actor* copy = worlds->spawnActor(info);
    // Leaves the stored archive at its start again, ready for the next copy.
    m_archiveMemory->rewindForReading();
    return copy;
}

// ---------------------------------------------------------------- the factory

QK_UICoverWidgetFactory::~QK_UICoverWidgetFactory()
{
    clear();
    // The stream reads through s_instance, so only the factory which that pointer names may take
    // the stream away.
    if (QK_UICoverWidgetFactoryImpl::s_digestStream != digest::INVALID_STREAM && s_instance == this)
    {
        digest::removeFold(QK_UICoverWidgetFactoryImpl::s_digestStream);
        QK_UICoverWidgetFactoryImpl::s_digestStream = digest::INVALID_STREAM;
    }
}

// Makes an empty factory; init() has to follow before update() does any work. With a factory
// already present the call changes nothing.
void QK_UICoverWidgetFactory::create()
{
    if (s_instance)
        return;
    s_instance = new (MemoryId::mId_Singleton) QK_UICoverWidgetFactory();
    if (QK_UICoverWidgetFactoryImpl::s_digestStream == digest::INVALID_STREAM)
        QK_UICoverWidgetFactoryImpl::s_digestStream =
                digest::addStream("covers", &QK_UICoverWidgetFactoryImpl::foldDigest);
}

void QK_UICoverWidgetFactory::destroy()
{
    // The pointer is reset after the delete, not before, because the destructor compares
    // s_instance with itself to decide whether to remove the digest stream.
    if (s_instance)
        deleteCategory(s_instance);
    s_instance = nullptr;
}

void QK_UICoverWidgetFactory::init()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    init(game ? game->getConfigTemplate() : nullptr);
}

// Takes effect once until clear() resets m_initialized. No cover is loaded here: the instances
// start in Init and update() does the rest. A null config gives an empty list, which counts as
// ready, so the next update() reports 0 of 0 covers.
void QK_UICoverWidgetFactory::init(const QK_GameManagerConfig_Template* config)
{
    if (m_initialized)
        return;
    if (WorldManager* worlds = WorldManager::getptr())
    {
        LoadWorldInfo info;
        info.m_bNodata = true;
        info.m_szUniqueName = String8("coverinstancesworld");
        m_world = worlds->createAndLoadWorld(info);
        if (Scene* root = m_world ? m_world->getRootScene() : nullptr)
            root->setUniqueName(String8("coverinstancesworld"));
    }
    // Each instance is given the world pointer in its constructor, so the world has to be made
    // before this loop.
    if (config)
        for (const QK_GameManagerConfig_Template::CoverInstanceParams& params : config->m_coverInstanceParams)
            m_coverInstances.push_back(new (MemoryId::mId_Gameplay)
                                               QK_CoverInstance(params.m_coverType, params.m_coverActorPath, m_world));
    m_initialized = 1;
    m_readyCoversCount = 0;
    m_settledLogged = 0;
}

bool QK_UICoverWidgetFactory::isReady() const
{
    for (const QK_CoverInstance* instance : m_coverInstances)
        if (instance->m_state != QK_CoverInstance_Ready && instance->m_state != QK_CoverInstance_Broken)
            return false;
    return true;
}

void QK_UICoverWidgetFactory::update(f32 /*dt*/)
{
    if (!m_initialized)
        return;
    if (!isReady())
    {
        // One instance at a time, in the configuration's order.
        u32 settled = 0;
        for (QK_CoverInstance* instance : m_coverInstances)
        {
            if (instance->m_state == QK_CoverInstance_Ready || instance->m_state == QK_CoverInstance_Broken)
            {
                ++settled;
                continue;
            }
            // True comes back on the one step that reaches Ready, so the elements of each cover
            // are offered for archiving once.
            if (instance->updateAsyncLoad())
                addElementsArchives(instance->getWidgetGroup());
            // Stops at the first unsettled instance, whether or not its step got anywhere, which
            // keeps the loads strictly one after another.
            break;
        }
        // Counted before the step ran, so a cover that settles in this call appears in the next
        // count or in the final total below. With three covers and the first one done, this reads
        // 1 while the second loads.
        m_readyCoversCount = settled;
    }
    // isReady() is asked again because the step above may have settled the last cover. The flag
    // limits the summary to one log until clear() resets it.
    if (!m_settledLogged && isReady())
    {
        m_settledLogged = 1;
        u32 ready = 0;
        for (const QK_CoverInstance* instance : m_coverInstances)
            ready += instance->m_state == QK_CoverInstance_Ready ? 1u : 0u;
        // Covers that were given up are included, so this is the number of settled covers and can
        // be higher than the number prepared in the log.
        m_readyCoversCount = m_coverInstances.size();
        QAN_LOG_INFO("cover widgets: ready, %u of %u covers prepared, %u element archives", ready,
                     m_coverInstances.size(), m_elementArchives.size());
        for (const QK_CoverInstance* instance : m_coverInstances)
            QAN_LOG_VERBOSE("cover widgets: type %d from '%s' %s, %u bytes", s32(instance->m_coverType),
                            instance->m_path.toString8().cStr(),
                            instance->m_state == QK_CoverInstance_Ready ? "prepared" : "left out",
                            instance->m_archiveMemory ? instance->m_archiveMemory->getSize() : 0u);
    }
}

// The first entry of a type wins, so a second configured cover of the same type is loaded but not
// returned. The state is not looked at.
QK_UICoverWidgetFactory::QK_CoverInstance* QK_UICoverWidgetFactory::findCoverInstance(ECoverType type) const
{
    for (QK_CoverInstance* instance : m_coverInstances)
        if (instance->m_coverType == type)
            return instance;
    return nullptr;
}

Actor* QK_UICoverWidgetFactory::duplicateCoverWidget(ECoverType coverType, String8& actorName, World* ownerWorld)
{
    QK_CoverInstance* instance = findCoverInstance(coverType);
    const Scene* root = ownerWorld ? ownerWorld->getRootScene() : nullptr;
    if (!instance || !root)
        return nullptr;
    SpawnActorInfo info;
    info.m_friendlyName = actorName;
    info.m_sceneRef = root->getRef();
    // No state test is needed before this call: an instance that is still loading or was given up
    // has no archive, and duplicateInstance() returns null for it.
    return instance->duplicateInstance(info);
}

StringID QK_UICoverWidgetFactory::elementKey(const Path& path)
{
    std::string lower(path.toString8().cStr());
    // The cast to unsigned char matters because std::tolower is undefined for negative char
    // values, which bytes above 127 can be. A path "Menu/Cover.act" gives the key of
    // "menu/cover.act"; storing and looking up must both go through here to agree.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return StringID(lower.c_str());
}

// The archive stays the factory's property and is valid until clear(). Its read position is not
// reset here.
ArchiveMemory* QK_UICoverWidgetFactory::getElementArchive(const Path& path) const
{
    auto found = m_elementArchives.find(elementKey(path));
    return found == m_elementArchives.end() ? nullptr : found->second.m_archive;
}

void QK_UICoverWidgetFactory::addElementsArchives(const QK_UIWidgetGroup* widget)
{
    // The two lists are matched by index: description i gives the path of spawned actor i. With
    // different sizes that pairing would not hold, so nothing is archived.
    if (!widget || widget->m_spawnedElements.size() != widget->m_elementsList.size())
        return;
    for (u32 i = 0; i < widget->m_elementsList.size(); ++i)
    {
        const StringID key = elementKey(widget->m_elementsList[i].m_elementPath);
        const QK_UIWidgetElementSpawnInfo& spawned = widget->m_spawnedElements[i];
        // A refused spawn left a deleted actor behind its pointer.
        Actor* element = QK_UICoverWidgetFactoryImpl::live(spawned.m_UIElementActor, spawned.m_ref);
        // A path that is already known skips the nested walk as well, since its first actor has
        // been walked already.
        if (!element || m_elementArchives.find(key) != m_elementArchives.end())
            continue;
        m_elementArchives[key] = QK_ElementArchive{QK_UICoverWidgetFactoryImpl::serialise(element), element};
        // The entry is stored before the nested group is walked, so an element met again further
        // down is skipped and the recursion comes to an end. An element that is no widget group
        // passes null, which returns at once.
        addElementsArchives(element->GetComponent<QK_UIWidgetGroup>());
    }
}

void QK_UICoverWidgetFactory::clear()
{
    // The instances go before the world because their destructors request the destruction of
    // actors that were spawned into it.
    for (QK_CoverInstance* instance : m_coverInstances)
        deleteCategory(instance);
    m_coverInstances.clear();
    if (m_world)
        if (WorldManager* worlds = WorldManager::getptr())
            worlds->deleteWorld(m_world);
    m_world = nullptr;
    // The map owns the archives but not the source actors, so m_sourceActor is left alone.
    for (auto it = m_elementArchives.begin(); it != m_elementArchives.end(); ++it)
        if (it->second.m_archive)
            deleteCategory(it->second.m_archive);
    m_elementArchives.clear();
    // Resetting this lets init() run again and build a fresh list and world.
    m_initialized = 0;
    m_readyCoversCount = 0;
    m_settledLogged = 0;
}

} // namespace QAN
