#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"

namespace QAN
{

class ContextIconsManager_Template;
class UIComponent;

enum EContextIcon : s32
{
    ContextIcon_Invalid = -1,
    ContextIcon_Select = 0,
    ContextIcon_Continue = 1,
    ContextIcon_Enter = 2,
    ContextIcon_Skip = 3,
    ContextIcon_Back = 4,
    ContextIcon_Retry = 5,
    ContextIcon_Delete = 6,
    ContextIcon_RayHome = 7,
    ContextIcon_Controls = 8,
    ContextIcon_Count = 9,
};

enum EContextIconType : s32
{
    ContextIconType_Invalid = -1,
    ContextIconType_Select = 0,
    ContextIconType_Back = 1,
    ContextIconType_Delete = 2,
    ContextIconType_RayHome = 3,
    ContextIconType_Count = 4,
};

// The context-help bar: a registered menu with four slots (left, right, top
// left, top right), each an icon and a text element, set up every frame while
// the bar is shown and the menus are loaded; and the table of button-icon
// strings that texts insert for each pad type.
class ContextIconsManager : public TemplateSingleton<ContextIconsManager>
{
public:
    ContextIconsManager() = default;
    ~ContextIconsManager() override;
    ContextIconsManager(const ContextIconsManager&) = delete;
    ContextIconsManager& operator=(const ContextIconsManager&) = delete;

    // Loads the configuration the "contexticons" alias names, if any.
    void init();
    bool isVisible() const;
    void update();
    // The icon string of a pad type and icon type. A type outside 0..3 or a
    // pad type from 9 counts as 0; a missing entry or string (a short table)
    // and no configuration answer the empty string.
    const String8& getIconStr(u32 padType, EContextIconType type) const;
    void setupMenu();
    void setupIcon(EContextIcon icon, UIComponent* iconElement, UIComponent* textElement);

    // The icons of the slots and the depth of the bar's elements: nothing
    // assigns them yet, so a shown bar keeps its four pairs disabled.
    void setIcons(EContextIcon left, EContextIcon right, EContextIcon topLeft, EContextIcon topRight);
    void setRuntimeDepthRank(bool use, int rank);

    const ContextIconsManager_Template* getTemplate() const { return m_template; }
    // A configuration the caller keeps alive (tools and tests); init's own is
    // released first.
    void useTemplate(const ContextIconsManager_Template* t);
    u32 getSetupCount() const { return m_setupCount; }

private:
    const ContextIconsManager_Template* m_template = nullptr;
    Path m_configPath;
    EContextIcon m_left = ContextIcon_Invalid;
    EContextIcon m_right = ContextIcon_Invalid;
    EContextIcon m_topLeft = ContextIcon_Invalid;
    EContextIcon m_topRight = ContextIcon_Invalid;
    bool m_useRuntimeDepthRank = false;
    int m_runtimeDepthRank = 0;
    u32 m_setupCount = 0;
};

} // namespace QAN
