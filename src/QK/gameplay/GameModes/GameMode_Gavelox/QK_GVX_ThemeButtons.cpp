/*
 * Finds the two side buttons under a theme screen's page, labels them with the playlist's two
 * choices and drives their checked and locked looks. Callers keep ActorRefs rather than pointers,
 * and each helper resolves the ref again when it is called.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_ThemeButtons.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox_GVX.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QK_UIWidgetGroup* gvxThemeButton(const ActorRef& ref)
{
    return QK_GS_GVX_SingleGSS::widgetOf(ref);
}

namespace
{
QK_UIWidgetGroupMenu_Checkbox_GVX* themeCheckbox(const ActorRef& ref)
{
    // An empty ref, or an actor without the checkbox component, gives null, and both callers below
    // then do nothing.
    const Actor* actor = ref.getActor();
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu_Checkbox_GVX>() : nullptr;
}
} // namespace

void checkGvxThemeButton(const ActorRef& ref, int checked)
{
    if (QK_UIWidgetGroupMenu_Checkbox_GVX* box = themeCheckbox(ref))
        box->setChecked(checked);
}

void lockGvxThemeButton(const ActorRef& ref)
{
    if (QK_UIWidgetGroupMenu_Checkbox_GVX* box = themeCheckbox(ref))
        box->setLocked(1);
}

void findGvxThemeButtons(const QK_GS_GVX_SingleGSS& screen, ActorRef& first, ActorRef& second)
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const char* names[2] = {"FirstCommunity", "SecondCommunity"};
    ActorRef* refs[2] = {&first, &second};
    for (u32 i = 0; i < 2; ++i)
    {
        *refs[i] = ActorRef();
        Actor* child = screen.findPageChild(names[i]);
        QK_UIWidgetGroup* button = child ? child->GetComponent<QK_UIWidgetGroup>() : nullptr;
        // The ref was cleared at the start of this round, so a missing child, or one that is no
        // widget group, leaves it empty instead of naming an earlier actor.
        if (!button)
            continue;
        *refs[i] = ActorRef(child->getRef());
        // A missing playlist only skips the label; the button is still found and unchecked.
        if (playlist)
            button->updateLabel(String8("CommunityName"), i == 0 ? playlist->getCurrentThemeFirstChoice()
                                                                 : playlist->getCurrentThemeSecondChoice());
        checkGvxThemeButton(*refs[i], 0);
    }
}

} // namespace QAN
