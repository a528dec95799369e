#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"

namespace QAN
{

class UIMenuItem;

// A menu page: its items, the controller it listens to, and the answer the
// player gave it this frame (an item validated, or back). The answer lasts
// one frame: the menu manager clears it before it reads the next input.
class UIMessagePage
{
public:
    explicit UIMessagePage(const StringID& name);
    ~UIMessagePage();
    UIMessagePage(const UIMessagePage&) = delete;
    UIMessagePage& operator=(const UIMessagePage&) = delete;

    const StringID& getName() const { return m_name; }

    // Adds an item (or answers the one of that id); the menu owns it.
    UIMenuItem* addItem(const StringID& friendlyId);
    UIMenuItem* findItem(const StringID& friendlyId) const;
    u32 getItemCount() const { return m_items.size(); }
    UIMenuItem* getItem(u32 index) const { return index < m_items.size() ? m_items[index] : nullptr; }

    UIMenuItem* getValidateItem() const { return m_validateItem; }
    UIMenuItem* getBackItem() const { return m_backItem; }
    // The player's answers. An unknown item validates nothing; back answers
    // the page's "back" item, which every page has.
    void validate(const StringID& friendlyId);
    void back();
    static const StringID& backItemId();
    void clearAnswers();

    // The item under the cursor: the player moves it with left and right.
    u32 getSelectedIndex() const { return m_selected; }
    void moveSelection(s32 step);
    void select(u32 index);

    // The controller whose input answers the menu; any when all bits are set.
    u32 m_listenControllerId = 0xFFFFFFFFu;

private:
    StringID m_name;
    vector<UIMenuItem*> m_items;
    UIMenuItem* m_validateItem = nullptr;
    UIMenuItem* m_backItem = nullptr;
    // Not one of the items: the cursor never lands on it.
    UIMenuItem* m_backComponent = nullptr;
    u32 m_selected = 0;
};

} // namespace QAN
