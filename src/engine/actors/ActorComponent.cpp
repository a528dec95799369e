/*
 * Gives components and their templates their shared base behaviour, and keeps an actor's component
 * list in step with its template's. Two process-wide factory pointers are published through static
 * setters; the component one is handed to the serializer whenever a component list is read or
 * written. Reconciling a list runs in passes that build on each other: drop nulls, remove
 * duplicates, remove unlisted classes, then order what remains and create what is missing. Classes
 * are matched by exact CRC, so a derived class does not stand in for its base.
 */
#include "engine/actors/ActorComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8.h"
#include "engine/actors/Actor.h"

#include <atomic>

namespace QAN
{

namespace ActorComponentImpl
{
// Published by the game interface on the main thread at start-up and read by
// the loading threads afterwards.
std::atomic<ObjectFactory*> s_componentsFactory{nullptr};
std::atomic<ObjectFactory*> s_templatesFactory{nullptr};
} // namespace ActorComponentImpl

ActorComponent::~ActorComponent() = default;

QAN_IMPLEMENT_SERIALIZE(ActorComponent)

void ActorComponent::SerializeImpl(CSerializerObject*, u32) {}

String8 ActorComponent::getListenerName() const
{
    // Without an actor the name part is empty, so the result starts with " - ". The cast makes the
    // CRC match `%lu` where `u32` is a different type.
    String8 name;
    name.setTextFormat("%s - %lu", m_actor ? m_actor->getUserFriendly().cStr() : "",
                       static_cast<unsigned long>(GetObjectClassCRC()));
    return name;
}

World* ActorComponent::getWorld() const
{
    return m_actor ? m_actor->getWorld() : nullptr;
}

void ActorComponent::setComponentsFactory(ObjectFactory* factory)
{
    // Release pairs with the acquire load in the getter: a thread that sees the pointer also sees
    // the writes made to the factory before it was published.
    ActorComponentImpl::s_componentsFactory.store(factory, std::memory_order_release);
}

ObjectFactory* ActorComponent::getComponentsFactory()
{
    return ActorComponentImpl::s_componentsFactory.load(std::memory_order_acquire);
}

ActorComponent_Template::~ActorComponent_Template() = default;

QAN_IMPLEMENT_SERIALIZE(ActorComponent_Template)

void ActorComponent_Template::SerializeImpl(CSerializerObject*, u32) {}

void ActorComponent_Template::setTemplatesFactory(ObjectFactory* factory)
{
    ActorComponentImpl::s_templatesFactory.store(factory, std::memory_order_release);
}

ObjectFactory* ActorComponent_Template::getTemplatesFactory()
{
    return ActorComponentImpl::s_templatesFactory.load(std::memory_order_acquire);
}

void serializeComponentList(CSerializerObject* serializer, vector<ActorComponent*>& components, u32 flags)
{
    serializer->Serialize(nullptr, components, ActorComponent::getComponentsFactory(), flags);
}

void fixComponentList(vector<ActorComponent*>& components, const vector<ActorComponent_Template*>& templates)
{
    // The next two passes dereference entries unchecked, so nulls must go first.
    for (u32 i = 0; i < components.size();)
    {
        if (components[i])
            ++i;
        else
            components.removeAt(i);
    }

    // One instance per listed class: the first stays, the others go.
    for (const ActorComponent_Template* entry : templates)
    {
        if (!entry)
            continue;
        const u32 crc = entry->getComponentClassCRC();
        bool found = false;
        for (u32 i = 0; i < components.size();)
        {
            if (components[i]->GetObjectClassCRC() != crc)
            {
                ++i;
                continue;
            }
            if (!found)
            {
                found = true;
                ++i;
                continue;
            }
            // Taken out before deletion so the list never holds a dangling pointer; `i` stays put
            // because another element now occupies that slot.
            ActorComponent* extra = components[i];
            components.removeAt(i);
            deleteCategory(extra);
        }
    }

    // Instances of classes the template does not list.
    for (u32 i = 0; i < components.size();)
    {
        const u32 crc = components[i]->GetObjectClassCRC();
        bool listed = false;
        for (const ActorComponent_Template* entry : templates)
            listed = listed || (entry && entry->getComponentClassCRC() == crc);
        if (listed)
        {
            ++i;
            continue;
        }
        ActorComponent* unlisted = components[i];
        components.removeAt(i);
        deleteCategory(unlisted);
    }

    // Each listed class at its template position, made when missing.
    for (u32 j = 0; j < templates.size(); ++j)
    {
        const ActorComponent_Template* entry = templates[j];
        if (!entry)
            continue;
        const u32 crc = entry->getComponentClassCRC();
        // Searching from `j` leaves slots already settled alone. The swap keeps the displaced
        // component further on, where a later entry finds it: for templates A, B, C and components
        // C, A, B, the list becomes A, C, B and then A, B, C.
        u32 k = j;
        while (k < components.size() && !(components[k] && components[k]->GetObjectClassCRC() == crc))
            ++k;
        if (k < components.size())
        {
            if (k != j)
            {
                ActorComponent* held = components[j];
                components[j] = components[k];
                components[k] = held;
            }
            continue;
        }
        ActorComponent* made = entry->createComponent();
        // Insertion shifts later components up, still within reach of the following entries: with
        // templates A, B and only B present, A goes in at 0 and B is then found at 1.
        if (j < components.size())
            components.insertAt(j, made);
        else
            components.push_back(made);
    }
}

} // namespace QAN
