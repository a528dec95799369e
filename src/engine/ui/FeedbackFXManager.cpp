/*
 * Lends pooled sound descriptors to actors and keeps sound templates filed under feedback tags.
 * The pool is filled at the first valid request; an entry is free while its m_user is null, and
 * lending or releasing just sets or clears that field around init and uninit. The tag table is
 * separate: it is filled by addSoundDescriptor and searched when a holder asks for descriptors or
 * for the files they need.
 */
#include "engine/ui/FeedbackFXManager.h"

#include "core/memory/Memory.h"
#include "engine/sound/SoundDescriptor.h"

#include <initializer_list>

namespace QAN
{

// Both tables own their descriptors, and pool entries are deleted even while lent, so a borrower
// must not use its pointer after this.
FeedbackFXManager::~FeedbackFXManager()
{
    for (TaggedSound& sound : m_sounds)
        deleteCategory(sound.m_descriptor);
    for (LentDescriptor& entry : m_descriptorPool)
        deleteCategory(entry.m_descriptor);
}

SoundDescriptor* FeedbackFXManager::getNewSoundDescriptor(const Actor* actor, const SoundDescriptor_Template* tpl,
                                                          SoundComponent* component)
{
    if (!actor || !tpl)
        return nullptr;
    // Made on first use, then reused: a feedback sound costs no allocation.
    if (m_descriptorPool.empty())
        for (u32 i = 0; i < SOUND_DESCRIPTOR_POOL_SIZE; ++i)
        {
            LentDescriptor entry;
            entry.m_descriptor = new (MemoryId::mId_AudioEngine) SoundDescriptor();
            m_descriptorPool.push_back(entry);
        }
    // The first free entry is taken. With all 64 lent, the next request gets null until some actor
    // releases one, so callers have to handle null.
    for (LentDescriptor& entry : m_descriptorPool)
    {
        if (entry.m_user)
            continue;
        entry.m_user = actor;
        entry.m_descriptor->init(tpl, component, 1);
        return entry.m_descriptor;
    }
    return nullptr;
}

void FeedbackFXManager::releaseSoundDescriptors(const Actor* actor, SoundDescriptor* descriptor)
{
    for (LentDescriptor& entry : m_descriptorPool)
    {
        // The actor must match even when a descriptor is given, so one actor cannot give back what
        // another has borrowed.
        if (entry.m_user != actor || (descriptor && entry.m_descriptor != descriptor))
            continue;
        entry.m_descriptor->uninit();
        entry.m_user = nullptr;
    }
}

u32 FeedbackFXManager::getLentSoundDescriptorCount() const
{
    u32 count = 0;
    for (const LentDescriptor& entry : m_descriptorPool)
        count += entry.m_user ? 1u : 0u;
    return count;
}

// Ownership passes to the manager, whose destructor deletes the descriptor of each entry: file a
// given descriptor once only. A null one is ignored.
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

// A tag listed twice appends its descriptors twice, and a tag with nothing filed adds nothing.
// What `out` already holds is kept.
void FeedbackFXManager::getAdditionnalSoundDescriptors(const vector<StringID>& tags,
                                                       vector<const SoundDescriptor_Template*>& out) const
{
    for (const StringID& tag : tags)
        for (const TaggedSound& sound : m_sounds)
            if (sound.m_tag == tag)
                out.push_back(sound.m_descriptor);
}

void FeedbackFXManager::acquireExtraResources(const vector<StringID>& tags, vector<Path>& paths) const
{
    vector<const SoundDescriptor_Template*> descriptors;
    getAdditionnalSoundDescriptors(tags, descriptors);
    for (const SoundDescriptor_Template* descriptor : descriptors)
    {
        if (!descriptor)
            continue;
        // Each descriptor's four lists are walked in this order and empty paths are skipped.
        // Duplicates are kept, so a file used by two descriptors appears twice in `paths`.
        for (const vector<Path>* files :
             {&descriptor->m_filesOld, &descriptor->m_filesIntro, &descriptor->m_filesBody, &descriptor->m_filesOutro})
            for (const Path& file : *files)
                if (!file.isEmpty())
                    paths.push_back(file);
    }
}

} // namespace QAN
