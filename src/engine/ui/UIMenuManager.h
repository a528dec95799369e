#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"

namespace QAN
{

class UIMenu;

// The menu pages known by name, which of them are shown, and the input that
// answers a shown page: the listened controller's A validates the selected
// item, B backs out, the d-pad moves the selection.
class UIMenuManager : public TemplateSingleton<UIMenuManager>
{
public:
    UIMenuManager() = default;
    ~UIMenuManager() override;
    UIMenuManager(const UIMenuManager&) = delete;
    UIMenuManager& operator=(const UIMenuManager&) = delete;

    // Creates the page of that name (or answers the existing one).
    UIMenu* registerUIMenu(const StringID& name);
    // Shows a known page, with its selection on the first item and no answer
    // pending; null for an unknown name.
    UIMenu* showUIMenu(const StringID& name);
    void hideUIMenu(const StringID& name);
    bool isDisplayUIMenu(const StringID& name) const;
    UIMenu* getUIMenu(const StringID& name) const;
    // Shown pages, oldest first.
    u32 getShownCount() const { return m_shown.size(); }
    UIMenu* getShown(u32 index) const { return index < m_shown.size() ? m_shown[index] : nullptr; }

    // Once a frame, after the remotes were read: last frame's answers go,
    // then the topmost shown page takes this frame's input.
    void update();

    // Time to wait before the mask under the pages is refreshed (a page that
    // closes while another follows keeps the mask a little longer).
    f64 m_delayRefreshMaskTime = 0.0;

private:
    void readInput(UIMenu& menu);

    vector<UIMenu*> m_menus;
    vector<UIMenu*> m_shown;
};

} // namespace QAN
