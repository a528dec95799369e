#pragma once

namespace QAN
{

class QK_UIPage;

// The pages of a dancer card's creation share one continue button,
// "ui_wdg_bottom_right_big": enabled or disabled with its look's tape, and
// left alone when it already is in the asked state.
void enableProfileContinue(const QK_UIPage& page, bool enable);
// Whether that button is enabled (false when the page has none).
bool isProfileContinueEnabled(const QK_UIPage& page);

} // namespace QAN
