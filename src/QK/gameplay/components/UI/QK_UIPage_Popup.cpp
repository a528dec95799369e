/*
 * Runs one popup from enter to exit. On entering it copies the parameters from the popups screen,
 * and that copy then drives the animation, the texts and the buttons, and later the exit
 * animation. A small table maps the kind to its animations, and a switch picks the names of the
 * actors to fill. A confirm press goes from dispatchInput through OnButtonClick to the screen,
 * which is told the chosen actor's name. Registration with the modules manager lasts from
 * onEnterBegin to onExitEnd, so it covers the exit animation.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Popup.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Popup, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Popup_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Popup)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Popup_Template)

namespace
{

struct PopupAnimations
{
    PopupType type;
    const char* enter;
    const char* exit;
};

// Kinds not listed enter with "ENTER_FORWARD" and leave with "EXIT_FORWARD".
const PopupAnimations s_animations[] = {
    {Popup_NoButton, "ENTER_FORWARD_WAIT", "EXIT_FORWARD_WAIT"},
    {Popup_OneButton, "ENTER_FORWARD_ONE_BUTTON", "EXIT_FORWARD_ONE_BUTTON"},
    {Popup_Journey_PressA, "ENTER_FORWARD_TEXT_ONLY", "EXIT_FORWARD_TEXT_ONLY"},
    {Popup_Journey_OneButton, "ENTER_FORWARD_WELCOME", "EXIT_FORWARD_WELCOME"},
    {Popup_Journey_TwoButtons, "ENTER_FORWARD_2_BUTTONS", "EXIT_FORWARD_2_BUTTONS"},
    {Popup_Journey_TwoButtonsWithHighlightedOne, "ENTER_FORWARD_DANCERCARD", "EXIT_FORWARD_DANCERCARD"},
    {Popup_Journey_PressA_Congrats, "ENTER_FORWARD_UNLOCK", "EXIT_FORWARD_UNLOCK"},
    {Popup_Journey_PressA_Gift, "ENTER_FORWARD_REWARD", "EXIT_FORWARD_REWARD"},
    {Popup_Journey_Event, "ENTER_FORWARD_EVENT", "EXIT_FORWARD_EVENT"},
    {Popup_Howto_Simple, "ENTER_FORWARD_X1", "EXIT_FORWARD"},
    {Popup_Howto_Triptic, "ENTER_FORWARD_X3", "EXIT_FORWARD"},
};

// Null for a kind without a row, such as Popup_TwoButtons; both getters then fall back to the
// plain forward pair.
const PopupAnimations* findAnimations(PopupType type)
{
    for (const PopupAnimations& row : s_animations)
        if (row.type == type)
            return &row;
    return nullptr;
}

} // namespace

QK_UIPage_Popup::QK_UIPage_Popup()
{
    m_inputLevel = PageInputLevel_Popup;
    m_restoreCursors = true;
}

const char* QK_UIPage_Popup::getEnterAnimation(PopupType type)
{
    const PopupAnimations* row = findAnimations(type);
    return row ? row->enter : "ENTER_FORWARD";
}

const char* QK_UIPage_Popup::getExitAnimation(PopupType type)
{
    const PopupAnimations* row = findAnimations(type);
    return row ? row->exit : "EXIT_FORWARD";
}

void QK_UIPage_Popup::onEnterBegin()
{
    onEnterBeginCommon();
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->registerPage(GetActor());
    m_registered = 1;
    m_blockInputs = 1;
    // When another screen drives the page the cast gives null: m_params keeps what it held and the
    // entry goes through the ordinary transition.
    const QK_GS_Popups* screen = DynamicCast<QK_GS_Popups>(getGSPage());
    if (!screen)
        onEnterBeginTransition();
    else
    {
        // The copy comes first, because the animation and fillTexts both read m_params.
        // onExitBegin reads it as well, so the exit matches the kind that was entered.
        m_params = screen->getCurrentPopupParams();
        playPageAnim(String8(getEnterAnimation(m_params.m_type)), Transition_Enter, false);
        fillTexts();
    }
    m_lastButtonClicked = "";
}

// The default of 2 also takes in the how-to kinds, though fillTexts sets no button for them; a new
// kind with fewer buttons needs its own case.
u32 QK_UIPage_Popup::getButtonCount(PopupType type)
{
    switch (type)
    {
    case Popup_NoButton:
    case Popup_Journey_PressA:
    case Popup_Journey_PressA_Congrats:
    case Popup_Journey_PressA_Gift: return 0;
    case Popup_OneButton:
    case Popup_Journey_OneButton: return 1;
    default: return 2;
    }
}

void QK_UIPage_Popup::fillTexts()
{
    // A layout shows the buttons of its kind only: a caption the request
    // carries for a button the kind has not (a template's leftover) is not
    // shown, so that button stays off.
    const u32 buttons = getButtonCount(m_params.m_type);
    // With Popup_OneButton and the captions Yes and No, first is Yes and second is empty, so
    // setWidgetText turns the second button off.
    const String8 first = buttons >= 1 ? m_params.m_buttons[0] : String8();
    const String8 second = buttons >= 2 ? m_params.m_buttons[1] : String8();
    switch (m_params.m_type)
    {
    case Popup_NoButton:
    case Popup_OneButton:
    case Popup_TwoButtons:
        setActorText("UI_Popup_txt_Content", m_params.m_message);
        setWidgetText("ui_menu_popup_button_1", first);
        setWidgetText("ui_menu_popup_button_2", second);
        break;
    case Popup_Journey_PressA:
    case Popup_Journey_OneButton:
    case Popup_Journey_TwoButtons:
    case Popup_Journey_TwoButtonsWithHighlightedOne:
    case Popup_Journey_PressA_Congrats:
    case Popup_Journey_PressA_Gift:
    case Popup_Journey_Event:
        setActorText("UI_Popup_txt_Content_1", m_params.m_title);
        setActorText("UI_Popup_txt_Content_2", m_params.m_message);
        setWidgetText("ui_wdg_popup_button_1", first);
        setWidgetText("ui_wdg_popup_button_2", second);
        break;
    case Popup_Howto_Simple:
        setActorText("UI_Page_Title", m_params.m_title);
        setActorText("UI_TXT_one_image", m_params.m_message);
        showHowtoPictures(false);
        break;
    case Popup_Howto_Triptic:
    {
        setActorText("UI_Page_Title", m_params.m_title);
        showHowtoPictures(true);
        // Three pictures, one text each: parts past the third are dropped,
        // a picture without a part shows no text.
        const char* rest = m_params.m_message.cStr();
        // For a|b the first pass takes a and moves rest past the bar, the second takes b and sets
        // rest to null at the terminator, and the third writes an empty text. In a|b|c|d the d is
        // never read. A null rest makes end null too, and the tests on both keep it from being
        // dereferenced.
        for (int n = 1; n <= 3; ++n)
        {
            const char* end = rest;
            while (end && *end && *end != '|')
                ++end;
            const String8 part = rest ? String8(rest, u32(end - rest)) : String8("");
            rest = (end && *end == '|') ? end + 1 : nullptr;
            char name[32];
            std::snprintf(name, sizeof(name), "UI_TEXT_Image_%d", n);
            setActorText(name, part);
        }
        break;
    }
    default:
        break;
    }
}

void QK_UIPage_Popup::onEnterEnd()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->setInputsBlocked(0);
    QK_UIPage::onEnterEnd();
}

void QK_UIPage_Popup::onExitBegin()
{
    // Not the base's exit: the page stays registered until its exit has
    // played, with its inputs blocked meanwhile.
    m_checkInputLevelPriority = false;
    resetWidgetsGroupMenu();
    m_blockInputs = 1;
    playPageAnim(String8(getExitAnimation(m_params.m_type)), Transition_Exit, false);
}

void QK_UIPage_Popup::onExitEnd()
{
    // Counterpart of registerPage in onEnterBegin; m_registered is cleared along with it, before
    // the base finishes the exit.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterPage(GetActor());
    m_registered = 0;
    QK_UIPage::onExitEnd();
}

void QK_UIPage_Popup::OnButtonClick(const Actor* button, u32 player)
{
    // The main player answers the game's messages.
    if (!button || player != u32(PLAYER_0))
        return;
    // On any other screen the cast fails and the click has no effect here.
    if (QK_GS_Popups* screen = DynamicCast<QK_GS_Popups>(getGSPage()))
        screen->setLastButtonClicked(button->getUserFriendly());
}

bool QK_UIPage_Popup::dispatchInput(QK_PlayerId player, const StringID& action, PadType padType)
{
    // Everything but a confirm by the main player on a popups screen, with the page neither
    // blocked nor paused, goes to the base.
    if (action.getId() != s_confirmActionId || player != PLAYER_0 || m_blockInputs || m_paused ||
        !DynamicCast<QK_GS_Popups>(getGSPage()))
        return QK_UIPage::dispatchInput(player, action, padType);
    QK_UIWidgetGroupMenu* chosen = getCurrentFocusedWidget();
    // The focused widget is kept when it is enabled. Otherwise the loop walks m_widgets up to the
    // first enabled one: with a disabled widget followed by an enabled one it stops on the second.
    // If none is enabled it ends on the last, or on the focused one when the list is empty, and
    // the test below returns false.
    for (u32 i = 0; i < m_widgets.size() && !(chosen && chosen->isEnabled()); ++i)
        chosen = m_widgets[i];
    if (!chosen || !chosen->isEnabled() || !chosen->GetActor())
        return false;
    OnButtonClick(chosen->GetActor(), u32(player));
    return true;
}

void QK_UIPage_Popup::setActorText(const char* actorName, const String8& text)
{
    Actor* actor = getActorFromFriendly(String8(actorName));
    if (UITextBox* box = actor ? actor->GetComponent<UITextBox>() : nullptr)
        box->setText(text, 0);
}

void QK_UIPage_Popup::showHowtoPictures(bool triptych)
{
    // Both kinds share one layout: the set of the other kind is hidden and
    // its texts emptied, so nothing of an earlier how-to stays on screen.
    char name[40];
    // The longest name, ui_popups_howto_image_small_3, takes 29 characters and the terminator, so
    // it fits the 40.
    for (int n = 1; n <= 3; ++n)
    {
        std::snprintf(name, sizeof(name), "ui_popups_howto_image_small_%d", n);
        showActor(name, triptych);
        if (!triptych)
        {
            std::snprintf(name, sizeof(name), "UI_TEXT_Image_%d", n);
            setActorText(name, String8());
        }
    }
    showActor("ui_popups_howto_image", !triptych);
    if (triptych)
        setActorText("UI_TXT_one_image", String8());
}

void QK_UIPage_Popup::showActor(const char* actorName, bool shown)
{
    if (Actor* actor = getActorFromFriendly(String8(actorName)))
    {
        EventShow show(shown ? 1.0f : 0.0f, 0.0f);
        actor->broadcastEvent(&show);
    }
}

// The enabled state is set in both directions, so a button turned off by one popup comes back when
// a later one gives it a caption. Being disabled also keeps it from being chosen in dispatchInput.
void QK_UIPage_Popup::setWidgetText(const char* actorName, const String8& text)
{
    Actor* actor = getActorFromFriendly(String8(actorName));
    if (QK_UIWidgetGroupMenu* widget = actor ? actor->GetComponent<QK_UIWidgetGroupMenu>() : nullptr)
    {
        widget->updateLabel(String8("ui_label"), text);
        // A button without a caption is not part of this popup.
        widget->setEnable(!text.isEmpty());
    }
}

ActorComponent* QK_UIPage_Popup_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Popup();
}

} // namespace QAN
