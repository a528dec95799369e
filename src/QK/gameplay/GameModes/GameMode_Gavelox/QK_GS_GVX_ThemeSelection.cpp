/*
 * Takes the player's side from UI events and passes it to the running module when the screen has
 * been left. m_playerSelection carries the choice: entry resets it, choose overwrites it and
 * gss_afterLeave reads it. The player can therefore change sides while the screen is active, and
 * the last choice counts.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_ThemeSelection.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_ThemeButtons.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "engine/actors/Actor.h"
#include "engine/localisation/LocalisationManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_ThemeSelection, mId_GameplayMisc)

EGSState_ReturnValue QK_GS_GVX_ThemeSelection::gss_beforeEnter(f32)
{
    m_playerSelection = NO_SELECTION;
    findGvxThemeButtons(*this, m_CommunityBtn1, m_CommunityBtn2);
    // Emptied before the search, so a page without this text makes choose skip the label and still
    // record the side.
    m_playerSelectionText = ActorRef();
    if (Actor* text = findPageChild("Theme_Presentation"))
        if (QK_UIWidgetGroup* widget = text->GetComponent<QK_UIWidgetGroup>())
        {
            m_playerSelectionText = ActorRef(text->getRef());
            widget->clearLabel(String8("text"));
        }
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
        module->resetOnlineCommunity();
    return EGSState_ReturnSuccess;
}

void QK_GS_GVX_ThemeSelection::choose(u32 side)
{
    // Sides other than 0 and 1 are ignored, NO_SELECTION included, and the earlier choice stays.
    if (side > 1)
        return;
    // Both buttons are updated on each choice, so that picking one side unchecks the other.
    checkGvxThemeButton(m_CommunityBtn1, side == 0);
    checkGvxThemeButton(m_CommunityBtn2, side == 1);
    m_playerSelection = side;
    if (QK_UIWidgetGroup* text = gvxThemeButton(m_playerSelectionText))
    {
        const QK_Playlist* playlist = QK_Playlist::getptr();
        const String8 name = !playlist           ? String8()
                             : side == 0         ? playlist->getCurrentThemeFirstChoice()
                                                 : playlist->getCurrentThemeSecondChoice();
        text->updateLocalisedLabel(String8("text"), LocalisationId(LOCID_GVX_THEMEPRESENTATION),
                                   String8("GVX_THEMECHOICE"), name);
    }
}

void QK_GS_GVX_ThemeSelection::processEvent(Event* event)
{
    // The base class gets the event even while the screen is inactive; the check below limits only
    // the choice.
    QK_GS_GVX_SingleGSS::processEvent(event);
    const QK_UIEventBase* ui = DynamicCast<QK_UIEventBase>(event);
    if (!ui || !isActive())
        return;
    if (ui->m_Tag == StringID("FirstCommunity"))
        choose(0);
    else if (ui->m_Tag == StringID("SecondCommunity"))
        choose(1);
}

EGSState_ReturnValue QK_GS_GVX_ThemeSelection::gss_afterLeave(f32)
{
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
    {
        const QK_Playlist* playlist = QK_Playlist::getptr();
        // No choice is passed on as -1, otherwise the side's number 0 or 1.
        module->setOnlineCommunity(m_playerSelection == NO_SELECTION ? -1 : s32(m_playerSelection),
                                   playlist ? playlist->getCurrentSongName() : String8());
    }
    return EGSState_ReturnSuccess;
}

} // namespace QAN
