#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/strings/String8.h"

namespace QAN
{

enum EContextIconType : s32
{
    ContextIconType_Invalid = -1,
    ContextIconType_Select = 0,
    ContextIconType_Back = 1,
    ContextIconType_Delete = 2,
    ContextIconType_RayHome = 3,
    ContextIconType_Count = 4,
};

// The context-help bar: rebuilt each frame while it is shown.
class ContextIconsManager : public TemplateSingleton<ContextIconsManager>
{
public:
    ContextIconsManager() = default;
    ~ContextIconsManager() override = default;

    void init() { m_initialised = 1; }
    void show() { m_visible = 1; }
    void hide() { m_visible = 0; }
    bool isVisible() const { return m_visible != 0; }
    // Rebuilds the bar when it is visible; answers whether it did.
    bool update();
    bool isInitialised() const { return m_initialised != 0; }
    // The text that shows the icon of `type` for a pad type; empty while no
    // icon template is loaded (none is yet).
    const String8& getIconStr(u32 padType, EContextIconType type) const;
    u32 getRebuildCount() const { return m_rebuilds; }

private:
    int m_initialised = 0;
    int m_visible = 0;
    u32 m_rebuilds = 0;
};

} // namespace QAN
