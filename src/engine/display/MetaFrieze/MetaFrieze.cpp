/*
 * Creates, serializes and places a meta-frieze. The serialization flags decide how much travels,
 * from placement alone to the points and the generated friezes. requestTemplateType resolves the
 * template path into the pointer that getConfig returns, so the path has to be known before it
 * runs. onLoaded then reports the result and sets the position.
 */
#include "engine/display/MetaFrieze/MetaFrieze.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/display/MetaFrieze/MetaFriezeConfig.h"
#include "engine/resources/TemplateDatabase.h"

#include <new>

namespace QAN
{

MetaFrieze::MetaFrieze()
{
    m_ObjectType = eMetaFrieze;
}

MetaFrieze::~MetaFrieze() = default;

void MetaFrieze::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void MetaFrieze::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Pickable);
    // Either placement bit is enough to leave out the points and the generated data; the path and
    // the two switches below still travel.
    if ((flags & FlagsPlacementOnly) == 0)
    {
        if (serializer->meetsConditionFlags(flags, FlagsPoints))
            QAN_SERIALIZE_OBJECT(m_pointsList);
        if (serializer->meetsConditionFlags(flags, FlagsGenerated))
        {
            QAN_SERIALIZE_CONTAINER(m_friezePathList);
            QAN_SERIALIZE_CONTAINER(m_friezePrimitiveParameters);
            // Either bit drops the CRC while the two lists above still travel: 0xC0 contains
            // neither and keeps it, 0xD0 contains 0x10 and loses it.
            if ((flags & FlagsNoConfigCRC) == 0)
                QAN_SERIALIZE_MEMBER(m_configCRC);
        }
    }
    QAN_SERIALIZE_MEMBER(m_templatePath);
    QAN_SERIALIZE_MEMBER(m_switchExtremityStart);
    QAN_SERIALIZE_MEMBER(m_switchExtremityStop);
}

IRTTIObject* MetaFrieze::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

IRTTIObject* MetaFrieze::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) MetaFrieze();
}

IRTTIObject* MetaFrieze::CreatePlacementNewObjectStatic(char* where)
{
    // The leading :: selects the global placement form, past any operator new of the class. The
    // caller's storage must be large enough and aligned for a MetaFrieze; a null address gives
    // null back.
    return where ? ::new (where) MetaFrieze() : nullptr;
}

void MetaFrieze::onLoaded(HotReloadType hotReload)
{
    // Sampled before the base call, which may change the answer; the message below is then logged
    // for a first load and not for a reload.
    const bool wasLoaded = isLoadedDone();
    Pickable::onLoaded(hotReload);
    if (!wasLoaded)
    {
        // The configuration may be null here, in which case the message reports 0 entries.
        const MetaFriezeConfig* config = getConfig();
        QAN_LOG_VERBOSE("Meta-frieze '%s': %u friezes, configuration '%s' of %u entries", getUserFriendly().cStr(),
                        m_friezePathList.size(), getTemplatePath().toString8().cStr(),
                        config ? config->m_paramList.size() : 0u);
    }
    setUpdateGroup(WorldUpdate::UpdateGroup_Environment);
    // A checkpoint restores where the game left it; every other load starts
    // from where the scene placed it.
    if (hotReload != HotReloadType_Checkpoint)
    {
        setPos(getWorldInitialPos());
        setAngle(getWorldInitialRot());
    }
}

void MetaFrieze::onFinalizeLoad(int hotReload)
{
    Pickable::onFinalizeLoad(hotReload);
}

void MetaFrieze::onDestroy(int hotReload)
{
    Pickable::onDestroy(hotReload);
}

void MetaFrieze::requestTemplateType()
{
    TemplateDatabase* database = TemplateDatabase::getptr();
    // Without a database the pointer is cleared, so getConfig returns null and callers must test
    // for it.
    m_templatePickable = database ? database->requestTemplate<MetaFriezeConfig>(m_templatePath, getRef()) : nullptr;
}

const MetaFriezeConfig* MetaFrieze::getConfig() const
{
    // The cast is unchecked. It holds because requestTemplateType asks for a MetaFriezeConfig;
    // storing another template type in this pointer would break it.
    return static_cast<const MetaFriezeConfig*>(m_templatePickable);
}

} // namespace QAN
