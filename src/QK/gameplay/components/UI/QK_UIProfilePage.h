#pragma once

#include "core/strings/StringID.h"

namespace QAN
{

class QK_Dancercard;
class QK_UIPage;

// The shoulder buttons that turn a profile page's pages.
inline constexpr StringID s_profileMenuButtonL{0x6AD244B6u};
inline constexpr StringID s_profileMenuButtonR{0x5881A7B9u};

// Whether the chain edits a card (the module's selected card) rather than
// making one, and that card (null while making one, or when it is gone).
bool isEditingDancercard();
QK_Dancercard* editedDancercard();

// The pages of a dancer card's creation share one continue button,
// "ui_wdg_bottom_right_big": enabled or disabled with its look's tape, and
// left alone when it already is in the asked state.
void enableProfileContinue(const QK_UIPage& page, bool enable);
// Whether that button is enabled (false when the page has none).
bool isProfileContinueEnabled(const QK_UIPage& page);

} // namespace QAN
