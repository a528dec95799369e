#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/GameModes/GameScreens/QK_PopupParams.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "engine/events/Event.h"

namespace QAN
{

class QK_MenuAsset;

// The permanent screen that shows the game's own message boxes: generic
// boxes (no, one or two buttons), journey boxes and how-to boxes with one or
// three pictures. Requests wait in a queue; the first one is shown in the
// layout of its kind, its pictures loaded first; the button the player
// presses is kept as the answer until the next popup enters. It runs at
// every pause level, so a message can show over a paused game.
class QK_GS_Popups : public QK_GS_Page, public IEventListener, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Popups, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    // Ids of the two popup buttons, as the system messages compare them.
    static constexpr u32 s_button1Id = 0x01FDA2DAu;
    static constexpr u32 s_button2Id = 0x3DC537A1u;
    // The three layouts, by scene batch.
    enum Layout : u32
    {
        Layout_Generic = 0,
        Layout_Journey = 1,
        Layout_Howto = 2,
        Layout_Count = 3,
    };

    struct PopupEntry
    {
        s64 m_id = -1;
        QK_PopupParams m_params;
        // Whole console-clock second the request was made in.
        s64 m_second = 0;
    };

    QK_GS_Popups();
    ~QK_GS_Popups() override;

    // Queues a request and answers its id. Ids are unique and increase; a
    // request equal in every field to one still queued and made in the same
    // second answers that one's id instead of queueing it twice.
    s64 openPopup(const QK_PopupParams& params);
    // A popup on screen leaves (once it has finished entering); a queued one
    // is only dropped. False for an id not queued.
    bool closePopup(s64 id);
    // The screen shows (or moves) a popup.
    bool isDisplayingPopup() const
    {
        return (m_status >= EGSStatus_Enter && m_status <= EGSStatus_CustomActive_End) ||
               (m_status >= EGSStatus_Leave && m_status <= EGSStatus_CustomLeave_End);
    }
    // That popup is the one shown and no close is waiting for it.
    bool isDisplayingPopup(s64 id) const;
    // That popup is queued or on screen, closing or not.
    bool holdsPopup(s64 id) const
    {
        for (const PopupEntry& entry : m_popupEntries)
            if (entry.m_id == id)
                return true;
        return false;
    }

    const QK_PopupParams& getCurrentPopupParams() const { return m_currentParams; }
    void setCurrentPopupParams(const QK_PopupParams& params) { m_currentParams = params; }
    // The friendly name of the button the popup page reports.
    void setLastButtonClicked(const String8& name) { m_lastButtonClicked = name; }
    // The id of the first or second button, or the invalid id.
    StringID getLastButtonClicked() const;
    // The answer when it belongs to that popup, else the invalid id: a
    // message waiting for its own popup never reads the previous answer.
    StringID getAnswerOf(s64 id) const { return id == m_answeredId ? getLastButtonClicked() : StringID::Invalid; }
    u32 getQueuedCount() const { return m_popupEntries.size(); }
    const PopupEntry* getQueuedEntry(u32 index) const
    {
        return index < m_popupEntries.size() ? &m_popupEntries[index] : nullptr;
    }

    // The layout (scene batch) and page friendly name of a popup kind; the
    // page name is empty for a kind without page.
    static Layout getLayout(PopupType type);
    static const char* getPageName(PopupType type);
    // The page of that kind has registered with the screen: a popup of it
    // can be shown and answered.
    bool hasPageFor(PopupType type) const;

    // ---- pictures of the current popup
    void requestAssets();
    void releaseAssets();
    // Every requested picture is ready or broken (true without pictures).
    bool areAssetsReady() const;
    // Puts the pictures on the how-to page's picture actors.
    void patchAssets();
    void assetNotify(const QK_MenuAsset* asset) override;

    // ---- screen
    void init() override;
    void destroy() override;
    void update(f32 dt) override;
    void createSceneBatches() override;
    void setupStateChains() override;
    void activateScenesBatches(int activate, int all) override;
    Actor* getRelatedPage() const override;
    String8 getRelatedPageFriendlyName() const override { return String8(getPageName(m_currentParams.m_type)); }
    void onEvent(Event* event) override;
    String8 getListenerName() const override { return String8("QK_GS_Popups"); }

    vector<PopupEntry> m_popupEntries;
    QK_PopupParams m_currentParams;
    int m_pendingClose = 0;
    String8 m_lastButtonClicked;
    vector<QK_MenuAsset*> m_assets;
    u32 m_assetsReady = 0;

private:
    static s64 currentSecond();
    void forgetSettledAssets() { m_settled.clear(); }

    // The id of the popup the screen entered with, -1 once it was answered
    // or closed: entry 0 is only "on screen" while it is that popup (after
    // an answer, entry 0 is the next request, not yet shown).
    s64 m_shownId = -1;
    // The popup the kept answer belongs to.
    s64 m_answeredId = -1;
    s64 m_lastId = 0;
    // Assets counted ready, so a second notice is not counted twice.
    vector<const QK_MenuAsset*> m_settled;
    bool m_listening = false;
};

} // namespace QAN
