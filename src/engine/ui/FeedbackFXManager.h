#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"

namespace QAN
{

class SoundDescriptor_Template;

// Feedback effects of gameplay events; its tables come from the
// "feedbacks" template. Sound components reach it while their templates
// load, so it publishes itself.
class FeedbackFXManager : public TemplateSingleton<FeedbackFXManager>
{
public:
    FeedbackFXManager() = default;
    // Deletes the sound descriptors of its tables.
    ~FeedbackFXManager() override;

    void init() { m_initialised = 1; }
    bool isInitialised() const { return m_initialised != 0; }

    // Files a sound descriptor under a feedback tag and prepares it (its file
    // list needs the sound manager up); the manager owns it.
    void addSoundDescriptor(StringID tag, SoundDescriptor_Template* descriptor);
    // Appends the descriptors filed under each of the tags, in the tags'
    // order; they stay the manager's.
    void getAdditionnalSoundDescriptors(const vector<StringID>& tags, vector<const SoundDescriptor_Template*>& out) const;

private:
    struct TaggedSound
    {
        StringID m_tag;
        SoundDescriptor_Template* m_descriptor = nullptr;
    };

    int m_initialised = 0;
    vector<TaggedSound> m_sounds;
};

} // namespace QAN
