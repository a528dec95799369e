#pragma once

#include "core/Types.h"

namespace QAN
{

// The game's connection to the console's shop: it connects, fetches the
// product list and downloads bought content, one request at a time over the
// shared HTTP connection. This form holds the pause switch the game manager
// drives around songs; the connection work comes with the shop.
class QK_ConnectionManager_Wii
{
public:
    enum State : u32
    {
        State_Initialized = 0,
        State_Ready_Do = 1,
        State_ConnectToShop_Entry = 2,
        State_Error_PendingReconnect_Entry = 12,
        State_Error_PendingReconnect_Do = 13,
    };

    static void create();
    static void destroy();
    static QK_ConnectionManager_Wii* getptr() { return s_instance; }

    virtual ~QK_ConnectionManager_Wii() = default;
    // Nothing happens while paused. A connection asked for finds no shop
    // service on this console yet: it waits for a reconnection at once.
    virtual void Update(f32 dt);
    // A connection the player did not ask for, from the first state or while
    // waiting to reconnect; it runs in the updates.
    virtual void ConnectSilently();
    // Never while the shop holds the shared HTTP connection.
    virtual bool CanBePaused() const;
    // Pausing is allowed only between requests (states 0, 1 and 13).
    virtual void ChangeState(State state);
    State getState() const { return m_CurrentState; }
    // Asks for a pack's details: only a connection at rest takes the request
    // (true), keeping the pack index for it; the details come with the shop.
    bool GetPackDetails(s32 index);

    // The shop library's parameter call; "PCPW" takes the parental code.
    // None on a host without a shop.
    using ShopParameterSetter = s32 (*)(const char* name, const char* value, void* context);
    void setShopLibrary(ShopParameterSetter setter, void* context);
    // Hands a parental code to the shop before a purchase: 3 once the shop
    // library took it, otherwise a refusal (minus a reason: -1 without a
    // shop library, or the library's own refusal). The code is passed on,
    // never kept nor logged.
    s32 SetParentalCode(const char* code);

    // The game's view of a song's shop description: its game mode (6 for
    // none), the mode's sub-flags and its difficulty.
    static void RemapOnlineDLCInfoToGameplayInfo(s32 type, s32 flags, s32 difficulty, s32& mode, u32& subFlags,
                                                 s32& difficultyOut);

    State m_CurrentState = State_Initialized;
    s32 m_isPauseAllowed = 1;
    s32 m_paused = 0;
    s32 m_isSilent = 1;
    s32 m_packDetailsIndex = -1;
    ShopParameterSetter m_shopSetter = nullptr;
    void* m_shopContext = nullptr;

private:
    static QK_ConnectionManager_Wii* s_instance;
};

} // namespace QAN
