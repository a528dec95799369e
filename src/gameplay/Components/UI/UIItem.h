#pragma once

#include "gameplay/Components/UI/UIComponent.h"
#include "gameplay/Components/UI/UIComponent_Template.h"

namespace QAN
{

// A UI component that a menu can select, validate, go back from, lock and
// press. Each condition is one state flag; each operation answers whether it
// changed the flag, so derived items react only to real changes.
class UIItem : public UIComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIItem, UIComponent)

public:
    UIItem();
    ~UIItem() override;

    virtual bool onValidate(int validate, int controllerId);
    virtual bool onBack(int back, int controllerId);
    virtual bool onSelected(int selected);
    virtual bool onLocked(int locked);
    virtual bool onDown(int down);

    // Sets or clears one lock reason; a change of the shown lock spreads to
    // the child items as a parent lock, and lifts from the top the same way.
    void setIsLocked(int lock, UIState reason);
    bool getIsLocked() const { return hasUIState(UI_STATE_IsLocked); }

protected:
    // Selected, validated or pressed by default: the item shows pressed.
    int wantsDown() const;
};

// Base of the item templates; no fields of its own.
class UIItem_Template : public UIComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIItem_Template, UIComponent_Template)

public:
    UIItem_Template() = default;
    ~UIItem_Template() override = default;
};

} // namespace QAN
