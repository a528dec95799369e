#pragma once

#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

struct QK_ShopProduct;

// What buying a song costs and leaves: the shop points before, the price
// and what remains, and the same for the console's storage in blocks. The
// page only shows the figures; the confirmation screen decides with the
// very same ones whether the purchase may go on.
class QK_UIPage_Shop_BuyConfirmation : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_BuyConfirmation, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    // The shop reports storage in eighths of a block.
    static constexpr s64 UNITS_PER_BLOCK = 8;

    // Every figure signed and 64 bits wide: the shop's unsigned sizes and
    // a price above the balance must give a negative remainder, never a
    // wrapped or truncated one.
    struct Figures
    {
        s64 pointsBefore = 0;
        s64 pointsCost = 0;
        s64 pointsAfter = 0;
        s64 blocksBefore = 0;
        s64 blocksCost = 0;
        s64 blocksAfter = 0;
    };
    // Free blocks are the whole blocks left, the cost the blocks the song
    // starts to fill; what remains is their difference.
    static Figures computeFigures(s64 balance, s64 price, s64 freeUnits, s64 sizeUnits);
    // The figures of the product with the connection's balance and storage;
    // zeros without a connection.
    static Figures figuresFor(const QK_ShopProduct& product);

    ~QK_UIPage_Shop_BuyConfirmation() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEnterBegin() override;

    void setDetails(const QK_ShopProduct* product);
    // The children "title" and "artist" of the page get the product's song
    // name and artist; nothing without a product.
    static void setProductTexts(const Actor* page, const QK_ShopProduct* product);
    void setPriceDetails(s64 before, s64 cost, s64 after);
    void setSpaceDetails(s64 before, s64 cost, s64 after);
    void setFigures(const Figures& figures);

    // The product being bought; not owned.
    const QK_ShopProduct* m_currentProduct = nullptr;

private:
    // The child's text of `textId` with `variable` replaced by `value`; red
    // when `redIfNegative` and the value is below 0, its own colour otherwise.
    void setFigure(const char* child, u32 textId, const char* variable, s64 value, bool redIfNegative);
};

class QK_UIPage_Shop_BuyConfirmation_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_BuyConfirmation_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Shop_BuyConfirmation::GetClassCRCStatic(); }
};

} // namespace QAN
