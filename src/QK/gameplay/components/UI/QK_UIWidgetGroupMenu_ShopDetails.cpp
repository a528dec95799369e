/*
 * Fills a details panel from one product: setProduct writes four labels through updateLabel.
 * Title, artist and price come straight from the product's fields, the licence line from the
 * localisation manager. The template creates the component, which serializes nothing beyond its
 * parent's data.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ShopDetails.h"

#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/localisation/LocalisationManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_ShopDetails)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_ShopDetails_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_ShopDetails, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_ShopDetails_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_ShopDetails_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_ShopDetails();
}

QK_UIWidgetGroupMenu_ShopDetails::~QK_UIWidgetGroupMenu_ShopDetails() = default;

void QK_UIWidgetGroupMenu_ShopDetails::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
}

void QK_UIWidgetGroupMenu_ShopDetails::setProduct(const QK_ShopProduct& product)
{
    updateLabel(String8("title"), product.m_songName);
    updateLabel(String8("artist"), product.m_artist);
    // Never a placeholder on screen: the localised licence line, or nothing.
    s32 found = 0;
    // `found` starts at 0, so having no manager takes the same path as a text that was not found.
    // Both write an empty string, which replaces the line left by the product shown before.
    const LocalisationManager* texts = LocalisationManager::getptr();
    const String8 licence = texts ? texts->getText(LocalisationId(s_licenceText), &found) : String8();
    updateLabel(String8("license"), found ? licence : String8(""));
    updateLabel(String8("price"), product.m_priceStr);
}

} // namespace QAN
