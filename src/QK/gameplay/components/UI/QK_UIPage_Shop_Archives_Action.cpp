/*
 * Turns the archive screen's static selection into the page's contents on each activation. The
 * storage and the selected ID come from QK_GSS_Shop_Archives, the corruption state from
 * QK_SDManager. Together they decide what setInfoTxt passes on to the shared setSongInfo, then
 * which of two move checkboxes is visible and enabled. The page keeps no copy of the selection, so
 * a changed one shows up at the next activation.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives_Action.h"

#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/display/View.h"
#include "online/shop/QK_CachedCatalog.h"
#include "online/shop/QK_SDManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_Archives_Action)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_Archives_Action_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_Archives_Action, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_Archives_Action_Template, mId_Serialization)

ActorComponent* QK_UIPage_Shop_Archives_Action_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Shop_Archives_Action();
}

QK_UIPage_Shop_Archives_Action::~QK_UIPage_Shop_Archives_Action() = default;

void QK_UIPage_Shop_Archives_Action::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

void QK_UIPage_Shop_Archives_Action::setInfoTxt(const QK_CachedCatalogEntry* entry, int corrupted)
{
    QK_UIPage_Shop_Archives::setSongInfo(GetActor(), entry, corrupted);
}

void QK_UIPage_Shop_Archives_Action::onBecomeActive()
{
    QK_UIPage::onBecomeActive();
    const bool inNAND = QK_GSS_Shop_Archives::s_location == eNAND;
    const QK_SDManager* sd = QK_SDManager::getptr();
    // Corruption is looked up for songs on the card alone; in internal memory, or without an SD
    // manager, the flag is 0.
    const int corrupted = !inNAND && sd && sd->IsDLCCorrupted(s32(QK_GSS_Shop_Archives::GetDLCSelectedID())) ? 1 : 0;
    QK_CachedCatalogEntry entry;
    // A corrupted song skips the lookup, so setInfoTxt gets a null entry with the flag set. A
    // failed lookup also gives null, but with the flag at 0.
    const bool chosen = !corrupted && QK_GSS_Shop_Archives::GetSelectedSongInfo(entry);
    setInfoTxt(chosen ? &entry : nullptr, corrupted);
    // Only the move the song's storage allows is offered.
    struct Offer
    {
        const char* name;
        bool shown;
    };
    const Offer offers[] = {{"ui_wdg_archiveaction_checkbox_move_console", !inNAND},
                            {"ui_wdg_archiveaction_checkbox_move_sd", inNAND}};
    for (const Offer& offer : offers)
    {
        Actor* child = QK_UIPage_Shop_Archives::childNamed(GetActor(), offer.name);
        auto* widget = child ? child->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
        if (!widget)
            continue;
        // Both checkboxes are written each time, because the last song shown may have been in the
        // other storage.
        widget->showWidget(offer.shown ? View::MASKID_ALL : View::MASKID_NONE);
        widget->setEnable(offer.shown);
    }
}

} // namespace QAN
