#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// Text presentation: the text configuration and font-effect presets.
class UITextManager : public TemplateSingleton<UITextManager>
{
public:
    UITextManager() = default;
    ~UITextManager() override = default;

    void init() { m_initialised = 1; }
    bool isInitialised() const { return m_initialised != 0; }

private:
    int m_initialised = 0;
};

} // namespace QAN
