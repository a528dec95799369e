/*
 * Shows one bought product while it downloads, and keeps no state of its own. Entry starts the
 * progress bar, then fills the page from the product selected in the shop manager; exit stops the
 * bar. In between, the shown figure changes through updateDownloadProgress, and setDownloadDone
 * swaps the texts for the final ones. The widget work goes through static helpers of the archives,
 * status and confirmation pages, which are handed this page's actor.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Downloading.h"

#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives_Status.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_BuyConfirmation.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_Downloading)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_Downloading_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_Downloading, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_Downloading_Template, mId_Serialization)

namespace QK_UIPage_Shop_DownloadingImpl
{

const char* const s_progressBar = "ui_wdg_progressbar";

} // namespace QK_UIPage_Shop_DownloadingImpl

ActorComponent* QK_UIPage_Shop_Downloading_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Shop_Downloading();
}

QK_UIPage_Shop_Downloading::~QK_UIPage_Shop_Downloading() = default;

void QK_UIPage_Shop_Downloading::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

void QK_UIPage_Shop_Downloading::onEnterBegin()
{
    startStopProgress(1);
    // Runs again in onEnterEnd, so whatever is added to init must bear being done twice per entry.
    init();
    QK_UIPage::onEnterBegin();
}

void QK_UIPage_Shop_Downloading::onEnterEnd()
{
    QK_UIPage::onEnterEnd();
    // The page's scene comes alive after the entry began (its activation is
    // delayed to the transition), and the texts given then are lost: they
    // are given again once the page is in. The screen shows no progress
    // before this, so nothing shown is undone.
    init();
}

void QK_UIPage_Shop_Downloading::onExitBegin()
{
    // Pairs with the start made in onEnterBegin.
    startStopProgress(0);
    QK_UIPage::onExitBegin();
}

void QK_UIPage_Shop_Downloading::setDetails(const QK_ShopProduct* product)
{
    // The same title and artist lines as on the confirmation page.
    QK_UIPage_Shop_BuyConfirmation::setProductTexts(GetActor(), product);
}

void QK_UIPage_Shop_Downloading::init()
{
    using namespace QK_UIPage_Shop_DownloadingImpl;
    const QK_ShopManager* shop = QK_ShopManager::get();
    // Without a shop manager, or with nothing selected, a null product goes on to setProductTexts.
    setDetails(shop ? shop->m_currentSelectedProduct : nullptr);
    if (QK_UIWidgetGroup* bar = QK_UIPage_Shop_Archives::childGroup(GetActor(), s_progressBar))
        bar->updateLabel(String8("ui_text"), QK_UIPage_Shop_Archives::localisedText(s_downloadingText));
    QK_UIPage_Shop_Archives_Status::setProgressBar(GetActor(), String8("0%"), 0);
    enableBack(0);
}

void QK_UIPage_Shop_Downloading::startStopProgress(int on)
{
    QK_UIPage_Shop_Archives_Status::startStopProgressBar(GetActor(), on);
}

void QK_UIPage_Shop_Downloading::updateDownloadProgress(int percent)
{
    using namespace QK_UIPage_Shop_DownloadingImpl;
    QK_UIWidgetGroup* bar = QK_UIPage_Shop_Archives::childGroup(GetActor(), s_progressBar);
    // The bar and both of its text boxes must be there before anything is written; otherwise the
    // label, the figure and the ratio all stay as they were.
    if (!bar || !bar->GetUITextBox(String8("ui_text")) || !bar->GetUITextBox(String8("ui_pct")))
        return;
    // Written at each update, so an update that comes after setDownloadDone puts the downloading
    // text back.
    bar->updateLabel(String8("ui_text"), QK_UIPage_Shop_Archives::localisedText(s_downloadingText));
    const QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    // The figure is replaced before both uses below: 40 given during the title fetch shows "0%"
    // and sets the ratio to 0 as well.
    if (connection && connection->GetShopState() == QK_ConnectionManager_Wii::ShopTask_DownloadingTitle)
        percent = 0;
    String8 text;
    // The doubled sign prints one percent sign, so 42 becomes "42%".
    text.setTextFormat("%d%%", percent);
    QK_UIPage_Shop_Archives_Status::setProgressBar(GetActor(), text, percent);
}

void QK_UIPage_Shop_Downloading::setDownloadDone()
{
    using namespace QK_UIPage_Shop_DownloadingImpl;
    if (QK_UIWidgetGroup* bar = QK_UIPage_Shop_Archives::childGroup(GetActor(), s_progressBar))
    {
        bar->updateLabel(String8("ui_text"), QK_UIPage_Shop_Archives::localisedText(s_doneText));
        // The percentage box takes a localised text here instead of a number; the bar's ratio is
        // left where the last update put it.
        bar->updateLabel(String8("ui_pct"), QK_UIPage_Shop_Archives::localisedText(s_doneValueText));
    }
    enableBack(0);
}

void QK_UIPage_Shop_Downloading::enableBack(int enable)
{
    if (QK_UIWidgetGroup* back = QK_UIPage_Shop_Archives::childGroup(GetActor(), "ui_wdg_topleft"))
        back->setEnable(enable != 0);
}

void QK_UIPage_Shop_Downloading::enableCancelButton()
{
    // Plays a tape of the page itself, unlike enableBack, which sets the widget's state directly.
    // Without a tape case nothing happens.
    if (m_tapeCase)
        m_tapeCase->play(String8("ENABLE_BACK"));
}

} // namespace QAN
