#include "engine/ui/FeedbackFXManager.h"

#include "core/memory/Memory.h"
#include "engine/sound/SoundDescriptor.h"

namespace QAN
{

FeedbackFXManager::~FeedbackFXManager()
{
    for (TaggedSound& sound : m_sounds)
        deleteCategory(sound.m_descriptor);
}

void FeedbackFXManager::addSoundDescriptor(StringID tag, SoundDescriptor_Template* descriptor)
{
    if (!descriptor)
        return;
    // Prepared here, once: sound components only read its file list.
    descriptor->onTemplateLoaded();
    TaggedSound sound;
    sound.m_tag = tag;
    sound.m_descriptor = descriptor;
    m_sounds.push_back(sound);
}

void FeedbackFXManager::getAdditionnalSoundDescriptors(const vector<StringID>& tags,
                                                       vector<const SoundDescriptor_Template*>& out) const
{
    for (const StringID& tag : tags)
        for (const TaggedSound& sound : m_sounds)
            if (sound.m_tag == tag)
                out.push_back(sound.m_descriptor);
}

} // namespace QAN
