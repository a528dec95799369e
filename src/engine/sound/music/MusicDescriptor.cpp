/*
 * Holds what one piece of music needs at run time: its part resources, its inputs, and the tree
 * that chooses which part plays. init loads the parts and copies the inputs, then holdTemplates
 * builds the tree on those inputs and keeps the actor template referenced. After that, setInput
 * changes a value and updateMusicTree answers the name of the chosen part, which getMusicPart
 * turns into the resource. init begins with destroy, so calling it after holdTemplates would
 * discard the tree.
 */
#include "engine/sound/music/MusicDescriptor.h"

#include "core/Log.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "engine/blendTree/MusicTree/MusicTree.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceManager.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/sound/music/MusicPart.h"
#include "engine/sound/music/MusicPart_Template.h"

namespace QAN
{

MusicDescriptor::~MusicDescriptor() { destroy(); }

void MusicDescriptor::init(const MusicPartSet_Template& set, const vector<Input>& inputs, u32 metronomeType,
                           ResourceContainer* container)
{
    destroy();
    // Set after destroy, which removes the old parts from the previous container and then clears
    // this pointer. The container is used again on destruction, so it must live until then.
    m_container = container;
    m_metronomeType = metronomeType;
    ResourceManager* manager = ResourceManager::getptr();
    for (const MusicPart_Template& part : set.m_musicPartList)
    {
        const URI uri(part.m_path);
        ResourceID id;
        if (container)
            id = container->addResourceFromURI(ResourceType_MusicPart, uri);
        else if (manager)
            id = manager->newResourceFromURI(ResourceType_MusicPart, uri);
        // Parts without a valid id are skipped, so the list can be shorter than the template's and
        // its indices need not match.
        if (!id.isValid())
            continue;
        // The template first: the loader reads it to decide on the prefetch.
        if (MusicPart* resource = static_cast<MusicPart*>(id.getResource()))
            resource->setTemplate(part);
        if (manager)
        {
            if (container)
                manager->newResourceRequest(id);
            manager->loadResource(id);
        }
        m_musicPartResourceIDList.push_back(id);
    }
    m_inputList.clear();
    for (const Input& input : inputs)
    {
        // Only type and id are taken over. The caller's value is not, so an input keeps its
        // default until setInput writes it.
        Input copy;
        copy.m_type = input.m_type;
        copy.m_id = input.m_id;
        m_inputList.push_back(copy);
    }
}

void MusicDescriptor::holdTemplates(const ActorComponent_Template* component, const MusicTree_Template* tree,
                                    const TemplateObj* actorTemplate)
{
    m_musicComponentTemplate = component;
    m_musicTreeTemplate = tree;
    m_actorTemplate = actorTemplate;
    m_actorTemplateHeld = false;
    // The tree is built even when the template turns out not to come from the database and no
    // reference is taken.
    createMusicTree(tree);
    // Only a template the database handed out is counted there; asking for
    // one it does not hold would load a file.
    TemplateDatabase* database = TemplateDatabase::getptr();
    if (!database || !actorTemplate || database->findTemplate(actorTemplate->getFile()) != actorTemplate)
        return;
    // The flag records whether a reference was really obtained, so that destroy releases only what
    // was counted.
    m_actorTemplateHeld =
        database->requestTemplate(actorTemplate->getFile(), TemplateDatabase::classInfoOf<TemplateObj>()) != nullptr;
}

void MusicDescriptor::createMusicTree(const MusicTree_Template* tree)
{
    // Any earlier tree goes first, so passing null simply removes it.
    if (m_musicTree)
    {
        m_musicTree->free();
        deleteCategory(m_musicTree);
        m_musicTree = nullptr;
    }
    if (!tree)
        return;
    m_musicTree = new (MemoryId::mId_AudioEngine) MusicTree();
    if (!m_musicTree)
        return;
    m_musicTree->createFromTemplate(tree);
    MusicTreeInitData data;
    // The tree is initialised against the descriptor's own list, which therefore has to be filled
    // by init beforehand.
    data.m_inputs = &m_inputList;
    data.m_loadInPlace = 0;
    m_musicTree->init(&data, tree);
    // An invalid tree (an empty part list, a loop over nothing) is never
    // updated: it would divide by zero or index past its lists.
    m_musicTreeValid = m_musicTree->validate();
    if (!m_musicTreeValid)
        QAN_LOG_ERROR("music: the tree of metronome %u does not validate (an empty block or loop); it never plays",
                      tree->m_metronomeType);
}

StringID MusicDescriptor::updateMusicTree(f32 dt)
{
    // Without a usable tree the answer is the invalid name rather than a stale part.
    if (!m_musicTree || !m_musicTreeValid)
        return StringID::Invalid;
    m_musicTree->update(dt, m_inputList);
    return m_musicTree->getResult().m_musicLeaf.m_partName;
}

void MusicDescriptor::destroy()
{
    // The tree goes before the template reference and the input list it was set up with.
    if (m_musicTree)
    {
        m_musicTree->free();
        deleteCategory(m_musicTree);
        m_musicTree = nullptr;
    }
    // The release looks the template up by its file, so it must come before the pointer is
    // cleared.
    if (m_actorTemplateHeld && m_actorTemplate)
        if (TemplateDatabase* database = TemplateDatabase::getptr())
            database->releaseTemplate(m_actorTemplate->getFile());
    m_actorTemplateHeld = false;
    m_actorTemplate = nullptr;
    m_musicComponentTemplate = nullptr;
    m_musicTreeTemplate = nullptr;
    ResourceManager* manager = ResourceManager::getptr();
    for (const ResourceID& id : m_musicPartResourceIDList)
    {
        if (!manager)
            break;
        // Undoes the work of init for each part: unload, release, then removal from the container
        // if one was used. Without a resource manager the ids are just forgotten.
        manager->unloadResource(id);
        manager->releaseResource(id);
        if (m_container)
            m_container->removeResource(id);
    }
    m_musicPartResourceIDList.clear();
    m_markerMap.clear();
    m_inputList.clear();
    m_container = nullptr;
    m_metronomeType = NO_METRONOME;
}

MusicPart* MusicDescriptor::getMusicPart(StringID name) const
{
    // When two parts share a name, the first in template order is returned.
    for (const ResourceID& id : m_musicPartResourceIDList)
    {
        MusicPart* part = static_cast<MusicPart*>(id.getResource());
        if (part && part->getName() == name)
            return part;
    }
    return nullptr;
}

bool MusicDescriptor::isMusicPartLoaded(const MusicPart& part) const { return part.isPhysicallyLoaded(); }

void MusicDescriptor::createMarkerMap()
{
    f32 offset = 0.0f;
    for (const ResourceID& id : m_musicPartResourceIDList)
    {
        const MusicPart* part = static_cast<const MusicPart*>(id.getResource());
        // Parts still loading add no markers, so the map is complete only if it is built after all
        // of them are loaded.
        if (!part || !part->isPhysicallyLoaded())
            continue;
        for (const auto& marker : part->m_markerMap)
        {
            const f32 time = marker.first + offset;
            // The first marker at a given time wins. The map is not emptied here, so entries from
            // an earlier call stay as well.
            if (m_markerMap.find(time) == m_markerMap.end())
                m_markerMap.insert(time, marker.second);
        }
        offset = part->getDuration();
    }
}

bool MusicDescriptor::setInput(StringID name, u32 value)
{
    for (Input& input : m_inputList)
    {
        // Only the first input of that name is written, whatever its type, and the tree sees the
        // value at its next update. An unknown name changes nothing and answers false.
        if (input.m_id == name)
        {
            input.u32Value = value;
            return true;
        }
    }
    return false;
}

} // namespace QAN
