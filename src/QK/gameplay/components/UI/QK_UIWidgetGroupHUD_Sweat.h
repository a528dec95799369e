#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class QK_MoveInterface;
class TapeCase_Component;

// One player's counter of the fitness HUD: a gauge following how hard the
// player's remote is shaken right now (its custom-clock tape
// "set_gauge.tape"), the player's name, the remote's light and the workout's
// calories ("%.2f kcal"). A counter whose player is not in the game stands
// still and, in a game, waits off screen.
class QK_UIWidgetGroupHUD_SweatCounter : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_SweatCounter, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    static constexpr f32 HIDDEN_X = -500.0f;
    // Below this remote acceleration (in g) the player rests.
    static constexpr f32 REST_ACCELERATION = 1.2f;
    // The least effort the gauge shows, and how fast it follows (per second)
    // a shown effort and a rest.
    static constexpr f32 SHOWN_EFFORT = 0.6f;
    static constexpr f32 RISE_RATE = 8.0f;
    static constexpr f32 FALL_RATE = 5.0f;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    String8 getListenerName() const override { return String8("QK_UIWidgetGroupHUD_SweatCounter"); }
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;

    // 0.7 x (acceleration length / 3.3) of the player's remote above rest,
    // else 0 (no player, no remote, an acceleration with a NaN).
    f32 getEnergy() const;
    void setEnergy(f32 dt);
    void displayCounter();
    void setCalories();
    void setName();
    void setColor();
    // "HUD_PlayerLed1" to "HUD_PlayerLed6" for players 0 to 5; null otherwise.
    static const char* ledLabel(QK_PlayerId id);
    // The calories' text of a workout total.
    static String8 caloriesText(f32 total);

    QK_PlayerId m_playerID = PLAYER_0;
    TapeCase_Component* m_tapeCase = nullptr;
    f32 m_wantedEnergy = 0.0f;
    f32 m_currentEnergy = 0.0f;
    f32 m_posX = HIDDEN_X;

private:
    bool playerInGame() const;
    void placeAtX(f32 x);
};

class QK_UIWidgetGroupHUD_SweatCounter_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_SweatCounter_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_SweatCounter::GetClassCRCStatic(); }
};

// The fitness HUD's workout time, "%d : %02d : %02d" of its whole seconds
// (hours not wrapped).
class QK_UIWidgetGroupHUD_SweatTimer : public QK_UIWidgetGroupHUD
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_SweatTimer, QK_UIWidgetGroupHUD)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    String8 getListenerName() const override { return String8("QK_UIWidgetGroupHUD_SweatTimer"); }
    void Update(f32 dt) override;
    void displayTimer();
    static String8 timeText(f32 seconds);
};

class QK_UIWidgetGroupHUD_SweatTimer_Template : public QK_UIWidgetGroupHUD_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_SweatTimer_Template, QK_UIWidgetGroupHUD_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_SweatTimer::GetClassCRCStatic(); }
};

// A test aid of the workout: while active, it keeps each player's energy of
// the last rated move and the sum since it became active (players 0 to 6;
// others are ignored). It draws nothing and has no data of its own.
class QK_DebugEnergyComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_DebugEnergyComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 PLAYERS = 7;

    ~QK_DebugEnergyComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;

    f32 m_energyInstant[PLAYERS] = {};
    f32 m_energyTotal[PLAYERS] = {};

private:
    // The move interface it listens to while active; a destroyed component
    // never stays on its list.
    QK_MoveInterface* m_listenedTo = nullptr;
};

class QK_DebugEnergyComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_DebugEnergyComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_DebugEnergyComponent::GetClassCRCStatic(); }
};

} // namespace QAN
