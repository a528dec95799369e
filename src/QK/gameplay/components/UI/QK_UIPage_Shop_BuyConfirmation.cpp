/*
 * Works out and shows the balance sheet of a purchase, in points and in storage blocks. On entry
 * the selected product is taken from the shop manager, its texts are written, and figuresFor feeds
 * the connection's numbers to computeFigures. The result passes through setFigures to setFigure,
 * which puts one number into one localised text. The calculation is static and touches no widget,
 * so other code can get the same figures without the page.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Shop_BuyConfirmation.h"

#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives.h"
#include "core/Color.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_BuyConfirmation)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_BuyConfirmation_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_BuyConfirmation, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_BuyConfirmation_Template, mId_Serialization)

ActorComponent* QK_UIPage_Shop_BuyConfirmation_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Shop_BuyConfirmation();
}

QK_UIPage_Shop_BuyConfirmation::~QK_UIPage_Shop_BuyConfirmation() = default;

void QK_UIPage_Shop_BuyConfirmation::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

QK_UIPage_Shop_BuyConfirmation::Figures QK_UIPage_Shop_BuyConfirmation::computeFigures(s64 balance, s64 price,
                                                                                       s64 freeUnits, s64 sizeUnits)
{
    Figures figures;
    figures.pointsBefore = balance;
    figures.pointsCost = price;
    figures.pointsAfter = balance - price;
    // A negative free space or size counts as 0, so the divisions below work on non-negative
    // numbers only.
    const s64 freeUnitsKept = freeUnits < 0 ? 0 : freeUnits;
    const s64 sizeUnitsKept = sizeUnits < 0 ? 0 : sizeUnits;
    figures.blocksBefore = freeUnitsKept / UNITS_PER_BLOCK;
    // The cost rounds up while the free space rounds down, so a partly used block is not counted
    // as available. With 20 free units and a song of 17, 20 / 8 gives 2 blocks, (17 + 7) / 8 gives
    // 3, and -1 remains.
    figures.blocksCost = (sizeUnitsKept + UNITS_PER_BLOCK - 1) / UNITS_PER_BLOCK;
    figures.blocksAfter = figures.blocksBefore - figures.blocksCost;
    return figures;
}

QK_UIPage_Shop_BuyConfirmation::Figures QK_UIPage_Shop_BuyConfirmation::figuresFor(const QK_ShopProduct& product)
{
    const QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    // The price is known even without a connection: a price of 500 gives 0 points before, 500 as
    // the cost and -500 after, while the block figures are all 0.
    if (!connection)
        return computeFigures(0, product.m_price, 0, 0);
    return computeFigures(connection->GetUserBalance(), product.m_price, s64(connection->GetFreeBlocksNAND()),
                          s64(connection->GetContentSize(product.m_index)));
}

void QK_UIPage_Shop_BuyConfirmation::onEnterBegin()
{
    const QK_ShopManager* shop = QK_ShopManager::get();
    // Read again at each entry. Without a shop manager or a selection this becomes null, and
    // neither the texts nor the figures are written.
    m_currentProduct = shop ? shop->m_currentSelectedProduct : nullptr;
    setDetails(m_currentProduct);
    if (m_currentProduct)
        setFigures(figuresFor(*m_currentProduct));
    QK_UIPage::onEnterBegin();
}

void QK_UIPage_Shop_BuyConfirmation::setDetails(const QK_ShopProduct* product)
{
    setProductTexts(GetActor(), product);
}

void QK_UIPage_Shop_BuyConfirmation::setProductTexts(const Actor* page, const QK_ShopProduct* product)
{
    if (!product)
        return;
    if (Actor* title = QK_UIPage_Shop_Archives::childNamed(page, "title"))
        if (UITextBox* box = title->GetComponent<UITextBox>())
            box->setText(product->m_songName, 1);
    if (Actor* artist = QK_UIPage_Shop_Archives::childNamed(page, "artist"))
        if (UITextBox* box = artist->GetComponent<UITextBox>())
            box->setText(product->m_artist, 1);
}

void QK_UIPage_Shop_BuyConfirmation::setFigures(const Figures& figures)
{
    setPriceDetails(figures.pointsBefore, figures.pointsCost, figures.pointsAfter);
    setSpaceDetails(figures.blocksBefore, figures.blocksCost, figures.blocksAfter);
}

void QK_UIPage_Shop_BuyConfirmation::setPriceDetails(s64 before, s64 cost, s64 after)
{
    setFigure("points_before", 8700, "[var:PLAYER_WIIPOINTS]", before, false);
    setFigure("points_cost", 8702, "[var:PURCHASECOST_WIIPOINTS]", cost, false);
    // Of the three, only the remainder may turn red: it falls below 0 when the price exceeds the
    // balance.
    setFigure("points_after", 8703, "[var:WIIPOINTSAFTERDOWNLOAD]", after, true);
}

void QK_UIPage_Shop_BuyConfirmation::setSpaceDetails(s64 before, s64 cost, s64 after)
{
    setFigure("blocks_before", 9493, "[var:WII_OPEN_BLOCKS]", before, false);
    setFigure("blocks_cost", 9494, "[var:DLC_BLOCKS]", cost, false);
    setFigure("blocks_after", 9495, "[var:BLOCKS_AFTER_DOWNLOAD]", after, true);
}

void QK_UIPage_Shop_BuyConfirmation::setFigure(const char* child, u32 textId, const char* variable, s64 value,
                                               bool redIfNegative)
{
    Actor* actor = QK_UIPage_Shop_Archives::childNamed(GetActor(), child);
    UITextBox* box = actor ? actor->GetComponent<UITextBox>() : nullptr;
    if (!box)
        return;
    String8 number;
    // The cast makes the argument match %lld whatever type s64 is on the platform.
    number.setTextFormat("%lld", static_cast<long long>(value));
    String8 text = QK_UIPage_Shop_Archives::localisedText(textId);
    // The marker is replaced as a whole, brackets included, so it has to be spelled exactly as in
    // the localised text for the number to appear.
    text.replace(variable, number.cStr());
    box->setText(text, 1);
    // A remainder of exactly 0 is not negative, so spending the last points or blocks does not
    // trigger the red.
    if (redIfNegative && value < 0)
        box->setColor(Color::red());
}

} // namespace QAN
