/*
 * Plays a named vibration on a pad. init finds the configuration through its alias, holds the
 * template and copies its rumbles; startRumble then searches that copy and passes the match to the
 * input adapter. Until init has succeeded the list is empty and startRumble has no effect. The
 * destructor returns the template.
 */
#include "gameplay/Managers/PadRumbleManager.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"

namespace QAN
{

PadRumbleManager* PadRumbleManager::s_instance = nullptr;

QAN_IMPLEMENT_SERIALIZE(PadRumble)

void PadRumble::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_intensity);
    QAN_SERIALIZE_MEMBER(m_duration);
}

QAN_IMPLEMENT_SERIALIZE(PadRumbleManager_Template)

void PadRumbleManager_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_CONTAINER(m_rumbles);
}

IRTTIObject* PadRumbleManager_Template::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) PadRumbleManager_Template();
}

void PadRumbleManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) PadRumbleManager();
}

void PadRumbleManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

PadRumbleManager::~PadRumbleManager()
{
    // The path is set only once init has obtained the template, so an unsuccessful init leaves
    // nothing to release.
    if (!m_configPath.isEmpty())
        if (TemplateDatabase* templates = TemplateDatabase::getptr())
            templates->releaseTemplate(m_configPath);
}

String8 PadRumbleManager::getListenerName() const
{
    return String8("PadRumbleManager");
}

void PadRumbleManager::init()
{
    // The manager answers no event: it is not registered with the
    // broadcaster at all.
    const AliasManager* aliases = AliasManager::getptr();
    const Path path = aliases ? aliases->getPath(String8(ConfigAlias)) : Path();
    TemplateDatabase* templates = TemplateDatabase::getptr();
    // A non-empty m_configPath means the template is already held; a second init stops here, so
    // one release in the destructor is enough.
    if (path.isEmpty() || !templates || !m_configPath.isEmpty())
        return;
    const PadRumbleManager_Template* config = templates->requestTemplate<PadRumbleManager_Template>(path);
    if (!config)
        return;
    m_configPath = path;
    m_rumbles = config->m_rumbles;
}

void PadRumbleManager::startRumble(const StringID& name, u32 pad)
{
    InputAdapter* input = InputAdapter::getptr();
    // Pad indices start at zero: with a count of 4, pads 0 to 3 pass and 4 is ignored.
    if (!input || pad >= input->getMaxPadCount())
        return;
    for (const PadRumble& rumble : m_rumbles)
    {
        if (rumble.m_name == name)
        {
            // The one intensity fills both strength arguments: intensity 0.5 with duration 0.25
            // becomes the call (pad, 0.25, 0.5, 0.5).
            input->startRumble(pad, f64(rumble.m_duration), rumble.m_intensity, rumble.m_intensity);
            return;
        }
    }
}

} // namespace QAN
