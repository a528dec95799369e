/*
 * Loads surface materials from templates and keeps a lookup table of them by the string id of
 * their file path. A template adds itself to the table when it loads and takes itself out when it
 * is deleted, in both cases through the shared instance, so with no instance it still loads but
 * can't be looked up. Loading also brings in the sounds that its feedback tags ask for. Looking up
 * a material takes no hold on it, whereas loading one by path goes through the template database
 * and needs a matching release.
 */
#include "gameplay/Managers/GameMaterialManager.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/actors/managers/FeedbackFXManager.h"

namespace QAN
{

GameMaterialManager* GameMaterialManager::s_instance = nullptr;

QAN_IMPLEMENT_SERIALIZE(GameMaterial_Template)

void GameMaterial_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_CONTAINER(m_feedbackTags);
    QAN_SERIALIZE_MEMBER(m_solid);
    QAN_SERIALIZE_MEMBER(m_nostim);
    QAN_SERIALIZE_MEMBER(m_noStick);
    QAN_SERIALIZE_MEMBER(m_noWalkOnWall);
    QAN_SERIALIZE_MEMBER(m_noShadow);
    QAN_SERIALIZE_MEMBER(m_moveSpeed);
    QAN_SERIALIZE_MEMBER(m_moveForce);
    QAN_SERIALIZE_MEMBER(m_friction);
    QAN_SERIALIZE_MEMBER(m_speedMultiplier);
    QAN_SERIALIZE_MEMBER(m_regionFriction);
    QAN_SERIALIZE_MEMBER(m_regionFrictionAir);
    QAN_SERIALIZE_MEMBER(m_waterResistance);
    QAN_SERIALIZE_MEMBER(m_amount);
    QAN_SERIALIZE_MEMBER(m_collisionGroup);
}

IRTTIObject* GameMaterial_Template::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) GameMaterial_Template();
}

bool GameMaterial_Template::onTemplateLoaded(int keep)
{
    acquireResourceContainer(keep);
    // A material that lives in a load block stays out of the table; onTemplateDelete makes the
    // same test, so registration and removal stay paired.
    if (!isLoadedInPlace())
        if (GameMaterialManager* manager = GameMaterialManager::s_instance)
            manager->registerGameMaterial(this);
    // The feedback effects of this material's tags load with it: their
    // sounds into its container, their effect materials held by the manager
    // until the template goes.
    vector<Path> paths;
    vector<const GFX_MATERIAL*> materials;
    // Fills paths from the tags and is matched by releaseExtraResources in onTemplateDelete.
    // Without a feedback manager paths stays empty and no sound is added.
    if (FeedbackFXManager* feedback = FeedbackFXManager::getptr())
        feedback->acquireExtraResources(m_feedbackTags, materials, paths);
    m_extraResources.reserve(paths.size());
    for (const Path& path : paths)
    {
        // A path that yields no valid id is skipped, so three paths with one refused leave two
        // entries.
        const ResourceID id = addResource(ResourceType_Sound, path);
        if (id.isValid())
            m_extraResources.push_back(id);
    }
    return true;
}

void GameMaterial_Template::onTemplateDelete(int keep)
{
    // The ids go before the container that holds their resources, so the list doesn't outlive what
    // it refers to.
    m_extraResources.clear();
    if (FeedbackFXManager* feedback = FeedbackFXManager::getptr())
        feedback->releaseExtraResources(m_feedbackTags);
    // The feedback sounds were added to this template's container: releasing
    // it drops them.
    releaseResourceContainer(keep);
    if (!isLoadedInPlace())
        if (GameMaterialManager* manager = GameMaterialManager::s_instance)
            manager->unregisterGameMaterial(this);
}

void GameMaterialManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) GameMaterialManager();
}

void GameMaterialManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

void GameMaterialManager::registerGameMaterial(const GameMaterial_Template* material)
{
    // The key is the id of the template's own file path, so getGameMaterial must be given the id
    // of that path.
    if (material)
        m_materials.setNewValue(material->getFile().getStringID().getId(), material);
}

void GameMaterialManager::unregisterGameMaterial(const GameMaterial_Template* material)
{
    if (material)
        m_materials.erase(material->getFile().getStringID().getId());
}

const GameMaterial_Template* GameMaterialManager::getGameMaterial(const StringID& id) const
{
    // A negative index means the id is absent, so it is tested before the cast to unsigned.
    const s32 index = m_materials.find(id.getId());
    return index < 0 ? nullptr : m_materials.getAt(u32(index));
}

const GameMaterial_Template* GameMaterialManager::loadGameMaterialTemplate(const Path& path) const
{
    TemplateDatabase* templates = TemplateDatabase::getptr();
    return templates ? templates->requestTemplate<GameMaterial_Template>(path) : nullptr;
}

void GameMaterialManager::releaseGameMaterial(const GameMaterial_Template* material)
{
    if (!material)
        return;
    // The hold is given back by file path, the way loadGameMaterialTemplate took it.
    if (TemplateDatabase* templates = TemplateDatabase::getptr())
        templates->releaseTemplate(material->getFile());
}

} // namespace QAN
