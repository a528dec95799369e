#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_PopupParams.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "core/container/map.h"

namespace QAN
{

// The game's system-message adapter. The game's pause is the one messages
// wait for and may take; the game builds its own messages from its contexts;
// and every message of a layout the game knows is shown through the game's
// popups once their page is there (until then, and for other layouts, the
// engine's message menus show it, so no message goes unseen).
class QK_TRCManagerAdapter : public TRCManagerAdapter_WII
{
public:
    QK_TRCManagerAdapter();
    ~QK_TRCManagerAdapter() override = default;

    // The game manager's pause flag.
    int isGamePaused() const override;
    // The game may pause itself while a message shows.
    int canPauseGameForMessage() const override { return 1; }
    // Starts reading the game's save from device `index`: true when the
    // save adapter took the request, and at once when saving is switched
    // off (there is nothing to read then).
    int isStartedLoad(u32 index) override;
    // The item ids the game's message menus give their buttons: one id for
    // the only and the left button, one for the right, one for the middle.
    StringID getButtonIDFromButtonType(ButtonType type) const override;
    static constexpr u32 s_buttonLeftId = 0x01FDA2DAu;
    static constexpr u32 s_buttonRightId = 0x3DC537A1u;
    static constexpr u32 s_buttonMidId = 0xDDF0FE18u;

    // ---- showing through the popups
    int internal_openUIManagerMessage(TRCMessage_Base* box) override;
    void internal_hideCurrentMessage(f32 delay) override;
    bool isDisplayingMessage(const TRCMessage_Base* box) const override;
    StringID getValidateItemId(const TRCMessage_Base* box) const override;
    StringID getBackItemId(const TRCMessage_Base* box) const override;
    void update(f32 dt) override;
    // The fields go into the layout's popup template (and into the engine's
    // menu of that name, which shows the message when no popup can).
    void buildMessageField(const StringID& baseName, const String8& text, u32 unused) override;
    void buildTitleField(const StringID& baseName, const String8& text, u32 unused) override;
    void buildButtonField(const StringID& baseName, const String8& caption, ButtonType type) override;
    void buildJDParamsFields(const StringID& baseName, const QK_TRCMessageParams& params);
    // The template of a layout, null for a base name the game has none for.
    const QK_PopupParams* getPopupTemplate(const StringID& baseName) const;
    // The engine's generic menu of a message's button count.
    static const char* getGenericBaseName(const TRCMessage_Base* box);
    s64 getCurrentMessagePopupId() const { return m_currentMessagePopupId; }

    // ---- menus and controllers
    // Whether a menu item is the button of that type.
    int isButtonTypeValidated(UIComponent* item, ButtonType type) override;
    void setIsLockedMenu(const StringID& menuId, int locked) override;
    void resetValidateState(const StringID& menuId) override;
    void connectDefaultController(u32 controllerId) override;
    // Forgets the default controller when it is the main player's, tells
    // the player it is gone and disconnects him; -1 otherwise.
    int disconnectDefaultController() override;
    int changePlayerConnection(int connected, u32 index, u32 controllerId, int startLevel) override;
    void onPressStartInMainMenu(u32 controllerId) override;
    u32 getControllerIdFromPlayerIndex(u32 index) override;

    // ---- the game's messages
    TRCMessage_Base* buildGameplayMessage(ErrorContext context) override;
    TRCMessage_Base* internal_buildAndAddMessage(ErrorContext context) override;
    TRCMessage_Base* buildGameplayMessageIfNoOnlineErrorFound(ErrorContext context, int isListen, u32 customParam,
                                                              int allowConnecting) override;
    int needBootSequence() override;
    int askAllowTracking() override;
    // "Add %s as friend ?" with the name put in as plain text: a name is
    // never read as a format.
    static String8 fillPlayerName(const char* text, const String8& name);

    map<StringID, QK_PopupParams> m_popupsParams;
    s64 m_currentMessagePopupId = -1;
};

} // namespace QAN
