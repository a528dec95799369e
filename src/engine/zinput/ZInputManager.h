#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// Input action maps by category. A category switched off is not evaluated.
class ZInputManager : public TemplateSingleton<ZInputManager>
{
public:
    static constexpr u32 CATEGORY_COUNT = 4;

    ZInputManager() = default;
    ~ZInputManager() override = default;

    void init() { m_initialised = 1; }
    // Evaluates the active categories once; answers how many were active.
    u32 update();
    // Categories outside the table are ignored.
    void setActionMapsActive(u32 category, int active);
    bool isActionMapsActive(u32 category) const;
    bool isInitialised() const { return m_initialised != 0; }
    u32 getUpdateCount() const { return m_updates; }

private:
    int m_active[CATEGORY_COUNT] = {1, 1, 1, 1};
    int m_initialised = 0;
    u32 m_updates = 0;
};

} // namespace QAN
