/*
 * Shows either a dancer card or an invitation to create one on the same button, and chooses where
 * it leads. The two setAs methods rewrite the same text boxes and switch the avatar, so they can
 * be called in turn as the card changes. Validation looks at the number of cards again, sets up
 * the dancer-card module to match, then lets the change-page code broadcast the move.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage_Dancercard.h"

#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/Scoring/QK_Horoscope.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_ChangePage_Dancercard, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_ChangePage_Dancercard_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_ChangePage_Dancercard)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_ChangePage_Dancercard_Template)

ActorComponent* QK_UIWidgetGroupMenu_ChangePage_Dancercard_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_ChangePage_Dancercard();
}

void QK_UIWidgetGroupMenu_ChangePage_Dancercard::setAsCreateButton()
{
    if (UITextBox* name = GetUITextBox(String8("nickname")))
        name->setLoc(LocalisationId(LOCID_CREATE));
    // The box is blanked with a single space, so the style of a card shown before does not stay
    // under the invitation.
    if (UITextBox* level = GetUITextBox(String8("txt level")))
        level->setText(String8(" "), 1);
    showAvatar(0);
}

void QK_UIWidgetGroupMenu_ChangePage_Dancercard::setAsDancercardButton(const QK_Dancercard* card)
{
    // A null card leaves the button as it was; it does not turn it into the create button.
    if (!card)
        return;
    if (UITextBox* name = GetUITextBox(String8("nickname")))
    {
        // Clears the localised id that setAsCreateButton may have left, before the name is put in.
        name->setLoc(LocalisationId());
        // A name comes from the keyboard or the save: shown as it stands.
        name->setPlainText(card->m_name);
    }
    if (UITextBox* level = GetUITextBox(String8("txt level")))
    {
        level->setText(String8(QK_Horoscope::s_textNoHoroscope), 0);
        // The value is unsigned, so one upper bound is enough: anything from EHoroscope_Max up is
        // looked up as -1 and never as an index out of range.
        const u32 horoscope = card->getHoroscope();
        level->setLoc(QK_Horoscope::getLocalisationId(EHoroscope(horoscope < u32(EHoroscope_Max) ? s32(horoscope) : -1)));
    }
    showAvatar(1);
}

void QK_UIWidgetGroupMenu_ChangePage_Dancercard::showAvatar(int show)
{
    // A button without an "Avatar" element, or whose element has no anchor, is left alone.
    const Actor* element = getElementByFlag(String8("Avatar"));
    if (QK_AvatarAnchor* anchor = element ? element->GetComponent<QK_AvatarAnchor>() : nullptr)
        anchor->setViewMask(show ? u32(View::MASKID_ALL) : u32(View::MASKID_NONE));
}

void QK_UIWidgetGroupMenu_ChangePage_Dancercard::triggerValidate(unsigned int player)
{
    // Replaces whatever connection was loaded, on each validation.
    setDestination(String8("dancercard"));
    const QK_GameManager* game = QK_GameManager::getptr();
    // A missing game manager counts as having no cards.
    const bool hasCards = game && game->getUserDancerCardsNumbers() > 0;
    // The module has to be configured before the broadcast at the end, which is what asks for the
    // page change. With three cards it gets CONFIG_LIST and s_jumpToAvatar is 0; with none it gets
    // CONFIG_AVATAR and the flag is 1.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        if (QK_GameModule* module = modules->getGameModule(EGameModule_Dancercard))
            module->applyStartupConfig(hasCards ? QK_GameModule_Dancercard::CONFIG_LIST
                                                : QK_GameModule_Dancercard::CONFIG_AVATAR);
    // Static, so it outlives this button; it is written in both cases to keep an earlier press
    // from deciding this one.
    QK_GameModule_Dancercard::s_jumpToAvatar = hasCards ? 0 : 1;
    QK_UIWidgetGroupMenu_ChangePage::triggerValidate(player);
}

} // namespace QAN
