#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

namespace QAN
{

class QK_UIWidgetGroupMenu;

enum EWidgetStateID : u32
{
    ST_Enabled = 0,
    ST_Focused = 1,
    ST_Highlighted = 2,
    ST_Selected = 3,
    ST_Disabled = 4,
    ST_Checked = 5,
    ST_Unchecked = 6,
};

// What happened to a menu widget, passed to its current state with the
// player who caused it. Screens written against the other naming of these
// triggers know them as Ext_CursorIn ... Ext_Release and Ext_ReturnToEnabled
// (= ExtTrigger_Reset); the values are the same.
enum EUIWigdetExtTrigger : u32
{
    ExtTrigger_CursorIn = 0,
    ExtTrigger_CursorOut = 1,
    ExtTrigger_FocusIn = 2,
    ExtTrigger_FocusOut = 3,
    ExtTrigger_Press = 4,
    ExtTrigger_Release = 5,
    ExtTrigger_Reset = 6,
};

// One state of one menu widget: reacts to triggers by asking its widget to
// change state. A state without owner ignores everything.
class QK_UIWidgetState
{
public:
    QK_UIWidgetState(QK_UIWidgetGroupMenu* owner, EWidgetStateID id) : m_ID(id), m_owner(owner) {}
    QK_UIWidgetState(const QK_UIWidgetState&) = delete;
    QK_UIWidgetState& operator=(const QK_UIWidgetState&) = delete;
    virtual ~QK_UIWidgetState() = default;
    // After the state became current (the hook other screens call onEnter).
    virtual void enterState() {}
    // Before another state becomes current (their onExit).
    virtual void leaveState() {}
    virtual void receive(EUIWigdetExtTrigger trigger, unsigned int player) = 0;

    EWidgetStateID m_ID;
    QK_UIWidgetGroupMenu* m_owner;
};

class QK_UIWidgetState_Generic_Enabled : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_Generic_Enabled(QK_UIWidgetGroupMenu* owner) : QK_UIWidgetState(owner, ST_Enabled) {}
    // Pointer or focus in: Highlighted.
    void receive(EUIWigdetExtTrigger trigger, unsigned int player) override;
};

class QK_UIWidgetState_Generic_Highlighted : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_Generic_Highlighted(QK_UIWidgetGroupMenu* owner) : QK_UIWidgetState(owner, ST_Highlighted)
    {
    }
    // Press: Selected; pointer or focus out, reset: Enabled.
    void receive(EUIWigdetExtTrigger trigger, unsigned int player) override;
};

class QK_UIWidgetState_Generic_Selected : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_Generic_Selected(QK_UIWidgetGroupMenu* owner) : QK_UIWidgetState(owner, ST_Selected) {}
    // Release validates, then Highlighted; pointer or focus out, reset:
    // Highlighted then Enabled.
    void receive(EUIWigdetExtTrigger trigger, unsigned int player) override;
};

class QK_UIWidgetState_Generic_Focused : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_Generic_Focused(QK_UIWidgetGroupMenu* owner) : QK_UIWidgetState(owner, ST_Focused) {}
    void receive(EUIWigdetExtTrigger /*trigger*/, unsigned int /*player*/) override {}
};

class QK_UIWidgetState_Generic_Disabled : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_Generic_Disabled(QK_UIWidgetGroupMenu* owner) : QK_UIWidgetState(owner, ST_Disabled) {}
    void receive(EUIWigdetExtTrigger /*trigger*/, unsigned int /*player*/) override {}
};

class QK_UIWidgetState_Generic_Checked : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_Generic_Checked(QK_UIWidgetGroupMenu* owner, EWidgetStateID id = ST_Checked)
        : QK_UIWidgetState(owner, id)
    {
    }
    // Release validates, then Highlighted; pointer out or reset: Enabled.
    // Losing the D-pad focus keeps a checkbox as it is.
    void receive(EUIWigdetExtTrigger trigger, unsigned int player) override;
};

class QK_UIWidgetState_Generic_Unchecked : public QK_UIWidgetState_Generic_Checked
{
public:
    explicit QK_UIWidgetState_Generic_Unchecked(QK_UIWidgetGroupMenu* owner)
        : QK_UIWidgetState_Generic_Checked(owner, ST_Unchecked)
    {
    }
};

// A labelled change between two states: plays the label on the widget.
class QK_UIWidgetStateTransition
{
public:
    QK_UIWidgetStateTransition(QK_UIWidgetGroupMenu* owner, EWidgetStateID source, EWidgetStateID target,
                               const String8& label)
        : m_targetID(target), m_sourceID(source), m_UITrigger(label), m_owner(owner)
    {
    }
    QK_UIWidgetStateTransition(const QK_UIWidgetStateTransition&) = delete;
    QK_UIWidgetStateTransition& operator=(const QK_UIWidgetStateTransition&) = delete;
    virtual ~QK_UIWidgetStateTransition() = default;
    // The widget's transition hook, then the label at once.
    virtual void transitionAction();
    void ChangeUITrigger(const String8& label) { m_UITrigger = label; }

    EWidgetStateID m_targetID;
    EWidgetStateID m_sourceID;
    String8 m_UITrigger;
    QK_UIWidgetGroupMenu* m_owner;
};

} // namespace QAN
