/*
 * Displays a running song move; the texts and percentages come from its callers. Widgets are
 * looked up by name through QK_UIPage_Shop_Archives at each call and a missing one is skipped, so
 * no widget pointer is held between calls. Entering starts the progress tape and sets it to 0
 * before the base page enters. The bar functions that take a page are static and hold no state,
 * which lets another page with the same bar use them; the member versions pass their own actor.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives_Status.h"

#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_Archives_Status)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_Archives_Status_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_Archives_Status, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_Archives_Status_Template, mId_Serialization)

namespace QK_UIPage_Shop_Archives_StatusImpl
{

const char* const s_progressBar = "ui_wdg_progressbar";
const char* const s_progressTape = "PROGRESS";

} // namespace QK_UIPage_Shop_Archives_StatusImpl

ActorComponent* QK_UIPage_Shop_Archives_Status_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Shop_Archives_Status();
}

QK_UIPage_Shop_Archives_Status::~QK_UIPage_Shop_Archives_Status() = default;

void QK_UIPage_Shop_Archives_Status::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

void QK_UIPage_Shop_Archives_Status::onEnterBegin()
{
    startStopProgress(1);
    // Runs after the tape has been started, so the ratio of 0 is set on the tape just played.
    init();
    QK_UIPage::onEnterBegin();
}

bool QK_UIPage_Shop_Archives_Status::isShowReady() const
{
    using namespace QK_UIPage_Shop_Archives_StatusImpl;
    const QK_UIWidgetGroup* bar = QK_UIPage_Shop_Archives::childGroup(GetActor(), s_progressBar);
    // A page without a bar counts as ready once its own widgets are, so a missing bar does not
    // hold up a caller that waits for this.
    return isReady() && (!bar || bar->areElementsReady());
}

void QK_UIPage_Shop_Archives_Status::init() { setProgress(String8("0%"), 0); }

void QK_UIPage_Shop_Archives_Status::setStatus(const String8& text)
{
    using namespace QK_UIPage_Shop_Archives_StatusImpl;
    if (QK_UIWidgetGroup* bar = QK_UIPage_Shop_Archives::childGroup(GetActor(), s_progressBar))
        bar->updateLabel(String8("ui_text"), text);
}

void QK_UIPage_Shop_Archives_Status::startStopProgress(int on) { startStopProgressBar(GetActor(), on); }

void QK_UIPage_Shop_Archives_Status::startStopProgressBar(const Actor* page, int on)
{
    using namespace QK_UIPage_Shop_Archives_StatusImpl;
    QK_UIWidgetGroup* bar = QK_UIPage_Shop_Archives::childGroup(page, s_progressBar);
    if (!bar)
        return;
    if (on)
        bar->playUITapeLabel(String8(s_progressTape), false);
    else
        bar->stopUITapeLabel(String8(s_progressTape));
}

void QK_UIPage_Shop_Archives_Status::setProgress(const String8& text, int percent)
{
    setProgressBar(GetActor(), text, percent);
}

void QK_UIPage_Shop_Archives_Status::setProgressBar(const Actor* page, const String8& text, int percent)
{
    using namespace QK_UIPage_Shop_Archives_StatusImpl;
    QK_UIWidgetGroup* bar = QK_UIPage_Shop_Archives::childGroup(page, s_progressBar);
    if (!bar)
        return;
    bar->updateLabel(String8("ui_pct"), text);
    // The tape takes a ratio, so 45 percent becomes 0.45. The percentage is not clamped here and
    // the text is a separate argument: the caller keeps the two in range and in step.
    if (TapeCase_Component* tapes = bar->getTapeCase())
        tapes->setCustomProgressionRatioByLabel(f32(percent) * 0.01f, String8(s_progressTape));
}

void QK_UIPage_Shop_Archives_Status::setInfoTxt(const QK_CachedCatalogEntry* entry)
{
    // The corrupted flag is fixed at 0, so a null entry gives empty texts here and not the
    // corrupted title.
    QK_UIPage_Shop_Archives::setSongInfo(GetActor(), entry, 0);
}

void QK_UIPage_Shop_Archives_Status::enableBack(int enable)
{
    QK_UIWidgetGroup* back = QK_UIPage_Shop_Archives::childGroup(GetActor(), "ui_wdg_topleft");
    if (back)
        back->updateLabel(String8("UI_TXT_Label"), QK_UIPage_Shop_Archives::localisedText(enable ? s_backText
                                                                                                   : s_cancelText));
}

} // namespace QAN
