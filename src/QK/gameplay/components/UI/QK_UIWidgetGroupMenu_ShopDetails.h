#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

struct QK_ShopProduct;

// A product's details panel: its title, artist, licence line and price in
// the elements flagged "title", "artist", "license" and "price".
class QK_UIWidgetGroupMenu_ShopDetails : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_ShopDetails, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    // The licence line's text; a language without it shows nothing rather
    // than a placeholder.
    static constexpr u32 s_licenceText = 9580;

    ~QK_UIWidgetGroupMenu_ShopDetails() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    virtual void setProduct(const QK_ShopProduct& product);
};

class QK_UIWidgetGroupMenu_ShopDetails_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_ShopDetails_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_ShopDetails::GetClassCRCStatic(); }
};

} // namespace QAN
