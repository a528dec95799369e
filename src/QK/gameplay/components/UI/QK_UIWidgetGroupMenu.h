#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "QK/gameplay/components/UI/QK_UIWidgetState.h"
#include "QK/gameplay/components/UI/UIWidgetCollisionBox.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/InputTypes.h"

namespace QAN
{

class QK_UIPage;

// Which players' cursors a menu widget answers.
enum ECursorActivation : u32
{
    CursorNone = 0,
    CursorFirstPlayer = 1,
    CursorAllPlayers = 2,
    CursorDRC = 3,
    CursorAllPlayersAndDRC = 4,
    CursorIgnore = 5,
};

// The interactive menu widget: a widget group with a small state machine
// whose labelled transitions play UI tape labels, the players whose cursor
// or D-pad focus is over it, press and release mapped to triggers of the
// current state, and validation told to its page. It registers with the
// first page found above its actor once its elements are ready.
class QK_UIWidgetGroupMenu : public QK_UIWidgetGroup
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu, QK_UIWidgetGroup)
    QAN_DECLARE_CREATION()

public:
    // The ids of the validate button's press and release actions.
    static constexpr u32 s_pressActionId = 0x0B12DD20u;
    static constexpr u32 s_releaseActionId = 0x00D8E1FEu;
    static constexpr u32 s_maxPlayers = 7;
    // Margin around the screen inside which a widget counts as on it.
    static constexpr f32 s_screenMargin = 125.0f;

    QK_UIWidgetGroupMenu() = default;
    ~QK_UIWidgetGroupMenu() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onStartDestroy() override;
    void onBecomeInactive() override;
    void setEnable(bool enable) override;
    void onElementsReady() override;

    virtual void checkCursorPosition(unsigned int player, Vec3d pos);
    virtual void receiveInput(unsigned int player, const StringID& action, PadType pad);
    virtual void changeState(EWidgetStateID id);
    virtual void setCursorActivation(ECursorActivation activation) { m_isSensibleToCursor = activation; }
    virtual bool isDPadSensitive() const { return m_DPadSensitive != 0; }
    virtual bool isInScreen() const;
    virtual bool hasFocus(unsigned int player) const;
    virtual void manageCursorIn(unsigned int player);
    virtual void manageCursorOut(unsigned int player);
    virtual void gainFocus(unsigned int player);
    virtual void loseFocus(unsigned int player);
    virtual void returnToEnabled(unsigned int player);
    // Hook of every labelled change, before its label plays.
    virtual void triggerTransition(EWidgetStateID /*source*/, EWidgetStateID /*target*/) {}
    virtual void triggerValidate(unsigned int player);
    virtual QK_UIWidgetState* getCurrentState() const { return m_currentState; }
    virtual bool isHandMagnetic() const { return m_isHandMagnetic != 0; }
    virtual bool isPositionAttracted(const Vec2d& pos) const { return m_collisionBox.contains(pos); }
    virtual Vec2d getMagneticPos() const;
    virtual void updateBonusMojoState();
    virtual Actor* getParentPage();
    virtual bool hasCursorOver(unsigned int player) const;
    virtual void resetPlayersOver() { clearPlayersOver(); }
    virtual void initializeStates();
    virtual void createStates();
    virtual void createStatesTransitions();
    virtual bool validateStateMachine() const;

    bool isEnabled() const { return m_enabled; }
    void setTag(StringID tag) { m_tag = tag; }
    void setCursorFlowLeft(const String8& name) { m_cursorFlowLeft = name; }
    void setCursorFlowRight(const String8& name) { m_cursorFlowRight = name; }
    void setCursorFlowUp(const String8& name) { m_cursorFlowUp = name; }
    void setCursorFlowDown(const String8& name) { m_cursorFlowDown = name; }
    void setAutoAddNavigationGrid(int on) { m_autoAddToNavigationGrid = on; }
    QK_UIWidgetState* getState(EWidgetStateID id) const;
    // Relabels every transition from source to target, or appends one.
    void addOrChangeStateTransition(EWidgetStateID source, EWidgetStateID target, const String8& label);
    // Reset for player 0, the players over the widget left as they are.
    void returnToEnabled();
    void addPlayerOver(unsigned int player);
    void removePlayerOver(unsigned int player);
    const vector<u32>& getPlayerOver() const { return m_playersOver; }
    void clearPlayersOver() { m_playersOver.clear(); }
    bool checkSensibleToCursor(unsigned int player) const;
    void destroyStates();
    void destroyTransitions();

    EWidgetStateID m_defaultStateID = ST_Enabled;
    Actor* m_parentPage = nullptr;
    // The page actor's handle: a page gone before its widget is not called.
    ObjectRef m_parentPageRef;
    QK_UIWidgetState* m_currentState = nullptr;
    vector<QK_UIWidgetState*> m_states;
    vector<QK_UIWidgetStateTransition*> m_transitions;
    ECursorActivation m_isSensibleToCursor = CursorFirstPlayer;
    s32 m_DPadSensitive = 1;
    vector<u32> m_playersOver;
    UIWidgetCollisionBox m_collisionBox;
    StringID m_tag = StringID("");
    String8 m_userData;
    s32 m_touched = 0;
    s32 m_isHandMagnetic = 0;
    Vec2d m_magnetismOffset = Vec2d(0.0f, 0.0f);
    s32 m_isRecommended = 0;
    s32 m_isBonusMojo = 0;
    s32 m_hasCursorOver[s_maxPlayers] = {};
    s32 m_autoAddToNavigationGrid = 1;
    String8 m_cursorFlowLeft;
    String8 m_cursorFlowRight;
    String8 m_cursorFlowUp;
    String8 m_cursorFlowDown;

protected:
    // The page component of the parent page, when there is one.
    QK_UIPage* getParentPageComponent();
    // The current state receives the trigger (nothing without one).
    void sendTrigger(EUIWigdetExtTrigger trigger, unsigned int player);
    // Cursor and focus share the players-over list: these are their edges.
    void playerIn(unsigned int player, EUIWigdetExtTrigger trigger);
    void playerOut(unsigned int player, EUIWigdetExtTrigger trigger);
};

class QK_UIWidgetGroupMenu_Template : public QK_UIWidgetGroup_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Template, QK_UIWidgetGroup_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu::GetClassCRCStatic(); }
};

} // namespace QAN
