#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/strings/StringID.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

class Event;
class GameplayEventClip;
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

// The page turn a shoulder button of the first player asks for (-1 left,
// 1 right, 0 none), and the one a carousel arrow's event asks for.
int shoulderPageTurn(QK_PlayerId player, const StringID& action);
int arrowPageTurn(const Event* event);

// Hands the cues of a page's tapes to the page's onGameplayEventStart.
template <class Page>
class ProfilePageCueRelay : public TapePlayerObserver
{
public:
    explicit ProfilePageCueRelay(Page* page) : m_page(page) {}
    void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor) override
    {
        m_page->onGameplayEventStart(player, clip, actor);
    }

private:
    Page* m_page;
};

} // namespace QAN
