#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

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
    u32 getRebuildCount() const { return m_rebuilds; }

private:
    int m_initialised = 0;
    int m_visible = 0;
    u32 m_rebuilds = 0;
};

} // namespace QAN
