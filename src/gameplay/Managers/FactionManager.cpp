/*
 * Loads the faction table through the template database and gives it back at the end. init turns
 * the alias into a path, requests the template and publishes it in s_template; the destructor
 * releases it by the stored path. A non-empty m_configPath marks a template that is held.
 */
#include "gameplay/Managers/FactionManager.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"

namespace QAN
{

FactionManager* FactionManager::s_instance = nullptr;
const FactionManager_Template* FactionManager::s_template = nullptr;

QAN_IMPLEMENT_SERIALIZE(FactionRelationContainer)

void FactionRelationContainer::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_factions);
}

QAN_IMPLEMENT_SERIALIZE(FactionManager_Template)

void FactionManager_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_CONTAINER(m_factions);
}

IRTTIObject* FactionManager_Template::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) FactionManager_Template();
}

bool FactionManager_Template::onTemplateLoaded(int keep)
{
    if (!TemplateObj::onTemplateLoaded(keep))
        return false;
    m_factionCount = m_factions.size();
    return true;
}

void FactionManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) FactionManager();
}

void FactionManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
    s_template = nullptr;
}

FactionManager::~FactionManager()
{
    // The database is looked up again here, and the release is skipped if there is none by now.
    if (!m_configPath.isEmpty())
        if (TemplateDatabase* templates = TemplateDatabase::getptr())
            templates->releaseTemplate(m_configPath);
    s_template = nullptr;
}

String8 FactionManager::getListenerName() const
{
    return String8("FactionManager");
}

void FactionManager::init()
{
    // No event concerns the table: the manager is not registered with the
    // broadcaster.
    const AliasManager* aliases = AliasManager::getptr();
    const Path path = aliases ? aliases->getPath(String8(ConfigAlias)) : Path();
    TemplateDatabase* templates = TemplateDatabase::getptr();
    // A second init stops here while a template is held; otherwise it would be requested twice and
    // released once.
    if (path.isEmpty() || !templates || !m_configPath.isEmpty())
        return;
    s_template = templates->requestTemplate<FactionManager_Template>(path);
    // The path is kept only on success, so init can be tried again after a failed request.
    if (s_template)
        m_configPath = path;
}

} // namespace QAN
