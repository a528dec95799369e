#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"

namespace QAN
{

class Actor;
class SoundComponent;
class SoundDescriptor;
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

    // Appends the sound files of the descriptors filed under the tags, for a
    // holder (a game material) to load with its own resources; holding them
    // is the holder's, so nothing here needs releasing. Graphic feedback has
    // no resources of its own on this console.
    void acquireExtraResources(const vector<StringID>& tags, vector<Path>& paths) const;

    // A descriptor of the pool lent to the actor and bound to the template
    // and component; null for a null actor or template or an empty pool.
    SoundDescriptor* getNewSoundDescriptor(const Actor* actor, const SoundDescriptor_Template* tpl,
                                           SoundComponent* component);
    // Gives the actor's descriptor back (all of the actor's for null).
    void releaseSoundDescriptors(const Actor* actor, SoundDescriptor* descriptor);
    static constexpr u32 SOUND_DESCRIPTOR_POOL_SIZE = 64;
    u32 getLentSoundDescriptorCount() const;

private:
    struct LentDescriptor
    {
        SoundDescriptor* m_descriptor = nullptr;
        const Actor* m_user = nullptr;
    };
    vector<LentDescriptor> m_descriptorPool;

    struct TaggedSound
    {
        StringID m_tag;
        SoundDescriptor_Template* m_descriptor = nullptr;
    };

    int m_initialised = 0;
    vector<TaggedSound> m_sounds;
};

} // namespace QAN
