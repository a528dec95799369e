#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/events/Event.h"

namespace QAN
{

class Actor;
class QK_UIPage;
class World;

// What a page screen does for its page, for the pages of a start map given
// on the command line (a demo menu outside the game's flow): one page is
// shown at a time, the others' scenes stand still and are not drawn; the
// shown page enters with its tapes, takes the input once in, and a
// change-page widget whose connection names another page of the map leaves
// for it (a back widget returns to the page before).
class QK_StartMapPages : public IEventListener
{
public:
    QK_StartMapPages() = default;
    ~QK_StartMapPages() override;
    QK_StartMapPages(const QK_StartMapPages&) = delete;
    QK_StartMapPages& operator=(const QK_StartMapPages&) = delete;

    // Takes the pages of the world's scenes, in scene order; the first one
    // enters. The number of pages found.
    u32 attach(World* world);
    void detach();
    // Once a frame, after the world's update.
    void update();
    void onEvent(Event* event) override;
    String8 getListenerName() const override;

    // The shown page (entering, in, or leaving), or null.
    QK_UIPage* getShownPage() const;

private:
    enum EPhase : u32
    {
        Phase_None,
        Phase_WaitReady,
        Phase_Entering,
        Phase_In,
        Phase_Leaving,
    };

    QK_UIPage* pageAt(u32 index) const;
    const char* nameAt(u32 index) const;
    s32 findPage(const char* name) const;
    // Keeps every scene but the shown page's still and hidden.
    void holdHiddenPages();

    // The pages' actors by handle: the world may delete them first.
    vector<u32> m_pages;
    s32 m_shown = -1;
    s32 m_next = -1;
    EPhase m_phase = Phase_None;
    // Pages left forward, for the way back.
    vector<s32> m_history;
    bool m_backward = false;
    bool m_listening = false;
};

} // namespace QAN
