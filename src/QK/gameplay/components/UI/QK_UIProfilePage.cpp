/*
 * Gives the profile pages shared answers about whether a card is being edited, what state the
 * continue button is in and which way an input turns the pages. The functions keep no state of
 * their own: they read the module's selected index and look the button up again on each call.
 */
#include "QK/gameplay/components/UI/QK_UIProfilePage.h"

#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "engine/actors/Actor.h"

namespace QAN
{

namespace
{
QK_UIWidgetGroupMenu* continueButton(const QK_UIPage& page)
{
    Actor* actor = page.getActorFromFriendly(String8("ui_wdg_bottom_right_big"));
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
}
} // namespace

void enableProfileContinue(const QK_UIPage& page, bool enable)
{
    QK_UIWidgetGroupMenu* widget = continueButton(page);
    // Leaving a button that is already in the asked state alone keeps its tape from restarting
    // whenever a page repeats the request.
    if (!widget || widget->isEnabled() == enable)
        return;
    widget->setEnable(enable);
    widget->playUITapeLabel(String8(enable ? "ENABLE" : "DISABLE"), false);
}

// An index of -1 means no card is selected, so 0 already counts as editing the first one.
bool isEditingDancercard() { return QK_GameModule_Dancercard::s_dancercardSelected != -1; }

QK_Dancercard* editedDancercard()
{
    QK_GameManager* game = QK_GameManager::getptr();
    return game && isEditingDancercard() ? game->getDancercard(QK_GameModule_Dancercard::s_dancercardSelected)
                                         : nullptr;
}

bool isProfileContinueEnabled(const QK_UIPage& page)
{
    const QK_UIWidgetGroupMenu* widget = continueButton(page);
    return widget && widget->isEnabled();
}

int shoulderPageTurn(QK_PlayerId player, const StringID& action)
{
    if (player != PLAYER_0)
        return 0;
    return action == s_profileMenuButtonL ? -1 : action == s_profileMenuButtonR ? 1 : 0;
}

int arrowPageTurn(const Event* event)
{
    // An event of another type gives 0, so a page can pass on its events without sorting them
    // first.
    const auto* arrow = DynamicCast<QK_UIArrowSelected>(event);
    if (!arrow)
        return 0;
    return arrow->m_arrowType == QK_UIArrowSelected::CVF_ARROW_LEFT    ? -1
           : arrow->m_arrowType == QK_UIArrowSelected::CVF_ARROW_RIGHT ? 1
                                                                       : 0;
}

} // namespace QAN
