/*
 * Runs a retry loop over four paths, each paired by index with a slot and a resource id. An
 * invalid id beside a non-empty path means the work is still to do, so Update calls setTexture
 * until a valid id comes back. setTexture finds the texture and hands it to the material component
 * of the same actor. onUnloadResources makes the ids invalid again, which is what lets Update
 * start over.
 */
#include "engine/actors/components/TexturePatcherComponent.h"

#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/resources/ResourceManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(TexturePatcherComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(TexturePatcherComponent)

void TexturePatcherComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_diffusePath1);
        QAN_SERIALIZE_MEMBER(m_diffusePath2);
        QAN_SERIALIZE_MEMBER(m_diffusePath3);
        QAN_SERIALIZE_MEMBER(m_diffusePath4);
    }
}

u32 TexturePatcherComponent::slotOf(u32 k)
{
    // The diffuse slots of the four atlas layers.
    static constexpr u32 slots[PATH_COUNT] = {TEXSET_ID_DIFFUSE, TEXSET_ID_DIFFUSE_2, TEXSET_ID_DIFFUSE_3,
                                              TEXSET_ID_DIFFUSE_4};
    // An index of PATH_COUNT or more gives TEXSET_ID_COUNT instead of reading past the table.
    return k < PATH_COUNT ? slots[k] : TEXSET_ID_COUNT;
}

const Path& TexturePatcherComponent::pathOf(u32 k) const
{
    // k must be below PATH_COUNT, as the loop in Update ensures.
    const Path* paths[PATH_COUNT] = {&m_diffusePath1, &m_diffusePath2, &m_diffusePath3, &m_diffusePath4};
    return *paths[k];
}

ResourceID TexturePatcherComponent::setTexture(const Path& path, u32 slot)
{
    auto* material = m_actor ? static_cast<MaterialGraphicComponent*>(m_actor->getComponentFromStaticClassCRC(
                                       MaterialGraphicComponent::GetClassCRCStatic()))
                             : nullptr;
    ResourceManager* resources = ResourceManager::getptr();
    // Looked up only: the texture is made by whoever owns it.
    const ResourceID found = resources ? resources->findEmptyResource(URI(path), ResourceType_Texture) : ResourceID::Invalid;
    if (found.isValid() && material)
        material->setTexture(TextureSetSubID(slot), found);
    return found;
}

void TexturePatcherComponent::Update(f32 /*dt*/)
{
    // Paths are independent: with only m_diffusePath3 set, k = 2 is tried for TEXSET_ID_DIFFUSE_3
    // and the others cost no lookup. Once an id is valid its path is not looked up again.
    for (u32 k = 0; k < PATH_COUNT; ++k)
        if (!m_diffuseResId[k].isValid() && !pathOf(k).isEmpty())
            m_diffuseResId[k] = setTexture(pathOf(k), slotOf(k));
}

void TexturePatcherComponent::onUnloadResources()
{
    auto* material = m_actor ? static_cast<MaterialGraphicComponent*>(m_actor->getComponentFromStaticClassCRC(
                                       MaterialGraphicComponent::GetClassCRCStatic()))
                             : nullptr;
    for (u32 k = 0; k < PATH_COUNT; ++k)
    {
        // Slots this component never filled are skipped, so the material keeps whatever else it
        // has there.
        if (!m_diffuseResId[k].isValid())
            continue;
        if (material && material->getMaterial())
            material->setTexture(TextureSetSubID(slotOf(k)), ResourceID::Invalid);
        // Forgotten even when there was no material to clear, so the old id cannot block a new
        // lookup.
        m_diffuseResId[k] = ResourceID::Invalid;
    }
}

QAN_IMPLEMENT_SERIALIZE(TexturePatcherComponent_Template)
QAN_IMPLEMENT_CREATION(TexturePatcherComponent_Template, mId_Serialization)

void TexturePatcherComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
}

ActorComponent* TexturePatcherComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) TexturePatcherComponent();
}

} // namespace QAN
