#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// How the shop was opened: from the carousel, or on a product of the
// pre-lobby or of the song carousel (the shop then opens on its details).
enum Shop_DirectAccess : u32
{
    Shop_DirectNone = 0,
    Shop_DirectToDlcDetailsFromPrelobby = 1,
    Shop_DirectToDlcDetailsFromCoverflow = 2,
    Shop_DirectAccessMax = 3,
};

// The song shop: loading (connection and product lists), the product
// carousel, a product's details, the purchase confirmation, the parental
// code and the download, and the way back to the main menu. The screens
// drive the shop; the module only holds the graph and two flags the screens
// share.
class QK_GameModule_Shop : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Shop, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Loading = 0,
        ENode_Home = 1,
        ENode_Details = 2,
        ENode_BuyConfirmation = 3,
        ENode_ParentalKeyboard = 4,
        ENode_Downloading = 5,
        ENode_ToMain = 6,
        ENode_Count = 7,
    };
    static constexpr u32 CONNECTION_COUNT = 14;
    static const ConnectionDesc s_connections[CONNECTION_COUNT];
    // The main menu's configurations the shop returns to: the song carousel
    // with the pre-lobby loaded behind it, the carousel, the pre-lobby.
    static constexpr s32 MAIN_CONFIG_BACKGROUND = 8;
    static constexpr s32 MAIN_CONFIG_COVERFLOW = 1;
    static constexpr s32 MAIN_CONFIG_PRELOBBY = 6;

    QK_GameModule_Shop() = default;
    ~QK_GameModule_Shop() override;

    void init() override;
    void terminate() override;
    void activate(int on) override;
    void setupNodesFlow() override;
    String8 getListenerName() const override { return String8("QK_GameModule_Shop"); }

    // The module the module manager holds, or null.
    static QK_GameModule_Shop* get();

    // The carousel's offline cover was chosen: the next loading connects by
    // force and reports each failure.
    int m_hasToRetryConnection = 0;
    Shop_DirectAccess m_directAccesState = Shop_DirectNone;

private:
    void registerEvents(bool on);
    int m_eventsRegistered = 0;
};

} // namespace QAN
