#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

class QK_UIEventBase;
class QK_UIPage;
class QK_UIPage_Avatar;
class QK_UIPage_Country_Choice;
class QK_UIPage_Dancercard;
class QK_UIPage_Keyboard;
class QK_UIPage_Who;

// The dancer cards: the list of the player's cards and their options, and
// the creation (or edit) chain avatar, country, questions, name. The module
// builds the card itself when the keyboard confirms the name, and saves at
// most once, when the player leaves it.
class QK_GameModule_Dancercard : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Dancercard, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_List = 0,
        ENode_Keyboard = 1,
        ENode_Country = 2,
        ENode_Who = 3,
        ENode_Avatar = 4,
        ENode_Quit = 5,
        // Slot 6 stays empty.
        ENode_Options = 7,
        ENode_ToShop = 8,
        ENode_Count = 9,
        ENode_None = 0xFFFFFFFFu,
    };

    using Connection = ConnectionDesc;
    static constexpr u32 CONNECTION_COUNT = 11;
    static const Connection s_connections[CONNECTION_COUNT];

    struct StartupConfig
    {
        s32 m_config;
        u32 m_nodes[2];
    };
    static constexpr u32 STARTUP_CONFIG_COUNT = 3;
    static const StartupConfig s_startupConfigs[STARTUP_CONFIG_COUNT];
    // The list alone; the avatar page alone (a first card); both.
    static constexpr s32 CONFIG_LIST = 2;
    static constexpr s32 CONFIG_AVATAR = 1;
    static constexpr s32 CONFIG_LIST_AND_AVATAR = 3;

    // The keyboard's settings for a card's name.
    static constexpr u32 NAME_TITLE_ID = 6950;
    static constexpr u32 NAME_MAX_CHARACTERS = 7;

    // The card being edited (its unique id), -1 while a card is created.
    static int s_dancercardSelected;
    // The avatar page hides its back button.
    static int s_hideAvatarBack;
    // The module was entered straight on the avatar page.
    static int s_jumpToAvatar;

    QK_GameModule_Dancercard() = default;
    ~QK_GameModule_Dancercard() override;

    void init() override;
    void terminate() override;
    void activate(int on) override;
    void onEvent(Event* event) override;
    void setupNodesFlow() override;
    String8 getListenerName() const override { return String8("QK_GameModule_Dancercard"); }

    void notifyHaveToSave() { m_haveToSave = 1; }
    // Empties the avatar, country, questions and name pages for the next card.
    static void resetAllPages();
    // The module the module manager holds, or null.
    static QK_GameModule_Dancercard* get();

    // The page of a node's screen (the keyboard's for ENode_Keyboard), or null.
    QK_UIPage* getNodePage(u32 node) const;
    QK_UIPage_Dancercard* getListPage() const;
    QK_UIPage_Avatar* getAvatarPage() const;
    QK_UIPage_Country_Choice* getCountryPage() const;
    QK_UIPage_Who* getWhoPage() const;
    QK_UIPage_Keyboard* getKeyboardPage() const;

    int m_haveToSave = 0;
    // Saves asked on leaving since the module was made.
    u32 m_savesAsked = 0;

private:
    void registerEvents(bool on);
    // Creates or rewrites the card from the profile pages and the typed name.
    void buildDancercard(const QK_UIEventBase& event);
    int m_eventsRegistered = 0;
};

} // namespace QAN
