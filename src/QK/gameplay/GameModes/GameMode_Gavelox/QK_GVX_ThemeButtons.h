#pragma once

#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_GS_GVX_SingleGSS;
class QK_UIWidgetGroup;

// The two side buttons of the theme screens ("FirstCommunity" and
// "SecondCommunity" under the page), their "CommunityName" labels set to the
// theme's two choices; refs left empty when missing.
void findGvxThemeButtons(const QK_GS_GVX_SingleGSS& screen, ActorRef& first, ActorRef& second);
QK_UIWidgetGroup* gvxThemeButton(const ActorRef& ref);
// The side buttons are the floor's sticky checkboxes: checking one shows it
// until it is unchecked, and a locked one (the result screen's) keeps its
// look whatever the cursor does. Other widgets are left alone.
void checkGvxThemeButton(const ActorRef& ref, int checked);
void lockGvxThemeButton(const ActorRef& ref);

} // namespace QAN
