#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// The shared data templates. Templates no longer referenced wait on the
// unused list for a few frames before they are deleted, so a template that a
// new owner asks for again right away is not reloaded.
class TemplateDatabase : public TemplateSingleton<TemplateDatabase>
{
public:
    // Frames an unused template survives.
    static constexpr u32 CLEAN_DELAY_FRAMES = 10;

    enum Mode : u32
    {
        Mode_LIP = 1u << 0,
        Mode_Binary = 1u << 1,
    };

    TemplateDatabase() = default;
    ~TemplateDatabase() override = default;

    void enableModeLIP() { m_modes |= Mode_LIP; }
    void enableModeBinary() { m_modes |= Mode_Binary; }
    bool isModeEnabled(Mode mode) const { return (m_modes & mode) != 0; }

    // Counts the delay down once per call; when it runs out, or at once with
    // `force`, the unused list is deleted and the delay starts again. Answers
    // how many templates were deleted.
    u32 cleanUnusedTemplates(bool force);
    // A template whose last owner let go.
    void addUnusedTemplate() { ++m_unusedCount; }
    u32 getUnusedCount() const { return m_unusedCount; }

    // Set while deletions are delayed; teardown clears it after its forced clean.
    int m_delayDelete = 1;

private:
    u32 m_modes = 0;
    u32 m_unusedCount = 0;
    u32 m_cleanDelay = CLEAN_DELAY_FRAMES;
};

} // namespace QAN
