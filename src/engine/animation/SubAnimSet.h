#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimResourcePackage.h"
#include "engine/animation/SubAnimSet_Template.h"
#include "engine/animation/SubAnim_Template.h"

namespace QAN
{

class AnimSkeleton;
class AnimTemplate;
class ResourceContainer;
class String8;
struct TemplateRef;

// A playable animation of one actor's set.
struct SubAnim
{
    SubAnim() = default;
    SubAnim(const SubAnim&) = delete;
    SubAnim& operator=(const SubAnim&) = delete;
    ~SubAnim();

    // The entry it plays; shared with the template unless the set made it.
    SubAnim_Template* m_template = nullptr;
    // The entry this sub-animation made and owns (then also m_template).
    SubAnim_Template* m_templateInternal = nullptr;
    f32 m_syncOffset = 0.f;
};

// The run-time half of a character's animations, one per actor: a
// sub-animation per template entry (same index) and per instance-local
// entry, the materials of the texture banks, and the queries of playback,
// evaluation and drawing.
class SubAnimSet
{
public:
    QAN_DECLARE_SERIALIZE()

    SubAnimSet() = default;
    SubAnimSet(const SubAnimSet&) = delete;
    SubAnimSet& operator=(const SubAnimSet&) = delete;
    ~SubAnimSet();

    void setTemplate(const SubAnimSet_Template* tpl);
    const SubAnimSet_Template* getTemplate() const { return m_template; }
    void clear();
    void linkSubAnimToTrack(ResourceContainer* container);
    void processLocalAnim();
    void setGlobalSyncOffset(f32 offset);
    void setMaterialShaderOverride(const Path& path);

    // -1 for an unknown name; the template's entries win over added ones.
    int getSubAnimIndex(const StringID& name) const;
    SubAnim* getSubAnim(const StringID& name) const;
    SubAnim* getSubAnimAt(u32 index) const { return index < m_subAnimList.size() ? m_subAnimList[index] : nullptr; }
    u32 getSubAnimCount() const { return m_subAnimList.size(); }

    // Fills tracks, start and stop of every entry; false (retried by the
    // next call) while a track is not loaded.
    bool resolveMarkers(String8& error, const ResourceContainer* a, const ResourceContainer* b);
    bool isResolveMarkersOk() const;
    bool allTracksOnResourcePackage(String8* error) const;
    bool checkTrackSkeleton(String8& error) const;
    bool computePatchBankBoneInMainSkeleton();
    // The instance's skeleton, else the template's; null when none loaded.
    AnimSkeleton* getSkeleton() const;
    bool tracksUsesAlpha() const;
    bool tracksUsesScissor() const;

    bool getAnimTemplate(const TemplateRef& ref, AnimTemplate*& out) const;
    bool getAnimTemplateAndMaterial(const TemplateRef& ref, AnimTemplate*& out, const GFX_MATERIAL*& material) const;

    vector<SubAnim_Template> m_subAnimTemplateList;
    AnimResourcePackage m_animResourcePackage;
    SafeArray<u32> m_currentBankIdChangeList;
    KeyArray<int> m_nameToSubAnim;
    const SubAnimSet_Template* m_template = nullptr;
    vector<SubAnim*> m_subAnimList;
    SafeArray<u32> m_addedSubAnim;
    KeyArray<TextureBankResourceID> m_nameToBank;
    Path m_matShaderOverridePath;
    f32 m_syncOffset = 0.f;
    u32 m_addedSubAnimMarkerResolved = 0;
    u32 m_patchBankIsValid = 0;
    u32 m_resourceContainer = 0xFFFFFFFFu;

private:
    void addSubAnim(SubAnim* subAnim);
    // The bank of the reference after the active swaps, when its patch bank
    // and first texture are there; null otherwise.
    const TextureBankResourceID* findBank(const TemplateRef& ref) const;
};

} // namespace QAN
