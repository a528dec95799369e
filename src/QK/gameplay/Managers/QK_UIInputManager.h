#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/zinput/IInputListener.h"

namespace QAN
{

class StringID;

enum EInputPriority : u32
{
    EInputPriority_Cursor = 0,
    EInputPriority_DPad = 1,
};

// One player slot's remote as the menus see it.
struct UIDeviceStatus
{
    static constexpr u32 POSITION_HISTORY = 10;

    int m_connected = 0;
    // Screen pixels.
    Vec2d m_lastPosition;
    Vec3d m_positionsList[POSITION_HISTORY];
    u32 m_nbPos = 0;
    u32 m_indexCurrentPos = 0;
};

// The bridge from the menu actions of the remotes to the game's menus: an
// action of a remote becomes an action of the player who holds it, handed
// to the module manager for the active pages. It also follows each player's
// remote connection and smoothed pointer, and whether the menus are driven
// by pointer or by D-pad. Main thread only.
class QK_UIInputManager : public IInputListener
{
public:
    QK_UIInputManager() = default;
    virtual ~QK_UIInputManager();
    QK_UIInputManager(const QK_UIInputManager&) = delete;
    QK_UIInputManager& operator=(const QK_UIInputManager&) = delete;

    static void create();
    static void destroy();
    static QK_UIInputManager* getptr() { return s_instance; }

    // From the menu category; an action of a remote no player holds is dropped.
    void Receive(u32 device, f32 value, const StringID& action) override;
    virtual String8 getListenerName() const { return String8("UIInputManager"); }
    // Listens to the menu actions; every slot disconnected, its pointer in
    // the middle of the screen.
    virtual void init();
    virtual void update(f32 dt);
    // Moves the slot's pointer a quarter of the way toward where its remote
    // points and answers it; a player without a live remote keeps his last
    // position.
    virtual Vec2d getCursorPosition(QK_PlayerId player);
    virtual void sendInput(QK_PlayerId player, const StringID& action, PadType padType);
    // D-pad priority hides the first player's cursor, pointer priority shows it.
    virtual void changeInputPriority(EInputPriority priority);
    EInputPriority getInputPriority() const { return m_inputPriority; }
    void checkDeviceConnection(u32 playerIndex);
    void clearCursorPosition(QK_PlayerId player);
    // Null past the last slot.
    const UIDeviceStatus* getDeviceStatus(QK_PlayerId player) const;

    UIDeviceStatus m_UIPlayers[PLAYER_ID_COUNT];
    EInputPriority m_inputPriority = EInputPriority_Cursor;

private:
    static QK_UIInputManager* s_instance;
    bool m_listening = false;
};

} // namespace QAN
