#pragma once

#include "core/Types.h"

namespace QAN
{

// Feedback effects of gameplay events; its tables come from the
// "feedbacks" template.
class FeedbackFXManager
{
public:
    FeedbackFXManager() = default;
    virtual ~FeedbackFXManager() = default;

    void init() { m_initialised = 1; }
    bool isInitialised() const { return m_initialised != 0; }

private:
    int m_initialised = 0;
};

} // namespace QAN
