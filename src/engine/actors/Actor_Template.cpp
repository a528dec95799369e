/*
 * Loads, notifies and destroys an actor template together with the component templates it owns.
 * Each walk over m_components skips null entries. The load-in-place mark, passed on from the
 * template to its components, decides later how the destructor disposes of them.
 */
#include "engine/actors/Actor_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/ActorComponent.h"

#include <new>

namespace QAN
{

Actor_Template::~Actor_Template()
{
    for (ActorComponent_Template*& entry : m_components)
    {
        if (!entry)
            continue;
        // Components inside the block were not allocated one by one, so deleting one would hand
        // the allocator an address it never gave out.
        if (isLoadedInPlace())
            entry->~ActorComponent_Template();
        else
            deleteCategory(entry);
        entry = nullptr;
    }
}

QAN_IMPLEMENT_SERIALIZE(Actor_Template)

void Actor_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplatePickable);
    QAN_SERIALIZE_MEMBER(m_isProcedural);
    QAN_SERIALIZE_MEMBER(m_startPaused);
    QAN_SERIALIZE_MEMBER(m_forceEnvironment);
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_components, ActorComponent_Template::getTemplatesFactory());
}

IRTTIObject* Actor_Template::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) Actor_Template();
}

IRTTIObject* Actor_Template::CreatePlacementNewObjectStatic(char* place)
{
    return place ? ::new (place) Actor_Template() : nullptr;
}

void Actor_Template::setLoadedInPlace()
{
    TemplatePickable::setLoadedInPlace();
    for (ActorComponent_Template* entry : m_components)
        if (entry)
            entry->setLoadedInPlace();
}

bool Actor_Template::onTemplateLoaded(int hotReload)
{
    const bool ok = TemplatePickable::onTemplateLoaded(hotReload);
    for (ActorComponent_Template* entry : m_components)
    {
        if (!entry)
            continue;
        // Set first, so that the component can already reach this template from its own
        // onTemplateLoaded.
        entry->setActorTemplate(this);
        entry->onTemplateLoaded(hotReload);
    }
    return ok;
}

void Actor_Template::onTemplateDelete(int hotReload)
{
    for (ActorComponent_Template* entry : m_components)
        if (entry)
            entry->onTemplateDelete(hotReload);
    // The reverse of loading: components are told before the parent class.
    TemplatePickable::onTemplateDelete(hotReload);
}

} // namespace QAN
