#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"
#include "engine/actors/managers/FeedbackFXManager_Template.h"
#include "engine/display/FxDescriptor.h"
#include "engine/sound/SoundDescriptor.h"

namespace QAN
{

class Actor;
class SoundComponent;
struct GFX_MATERIAL;

// What an actor plays when something happens to it on some surface: for an
// action, the actor's feedback tags and the surface's, a control of the
// "feedbacks" table, found with a fixed order of fallbacks. It also lends
// the table's sound and effect descriptors from two pools. Sound components
// reach it while their templates load, so it publishes itself.
class FeedbackFXManager : public TemplateSingleton<FeedbackFXManager>
{
public:
    static constexpr u32 POOL_SIZE = 128;

    // An effect descriptor template shared by the actors that play it; its
    // material is loaded while it has users.
    struct RefCountedTemplateID
    {
        u32 refCount = 0;
        u32 templateID = 0;
    };
    struct SoundDescriptorPoolElem
    {
        bbool m_isFree = 1;
        const Actor* m_owner = nullptr;
        SoundDescriptor m_descriptor;
    };
    struct FxDescriptorPoolElem
    {
        bbool m_isFree = 1;
        const Actor* m_owner = nullptr;
        FxDescriptor m_descriptor;
    };

    FeedbackFXManager();
    // Gives the table back to the template database and unbinds the pools.
    ~FeedbackFXManager() override;
    FeedbackFXManager(const FeedbackFXManager&) = delete;
    FeedbackFXManager& operator=(const FeedbackFXManager&) = delete;

    // Loads the table found through the "feedbacks" alias and indexes it;
    // without one every lookup finds nothing, and the pools still work.
    void init();
    // Indexes a table the caller keeps alive for the manager's lifetime (the
    // database's in init; tests and tools build their own).
    void setTemplate(const FeedbackFXManager_Template* tpl);
    const FeedbackFXManager_Template* getTemplate() const { return m_template; }
    bool isInitialised() const { return m_initialised != 0; }

    // Lookups. Tag lists end with their generic tag, tried last.
    FXControl* getFeedback(const vector<StringID>& actorTags, const StringID& action,
                           const vector<StringID>& targetTags);
    // A quick filter: false rules the triple out, true may still find none.
    bool hasFeedbackImpl(const StringID& actor, const StringID& action, const StringID& target) const;
    FXControl* getFeedbackImpl(const StringID& actor, const StringID& action, const StringID& target);
    const StringID& getCustomCategory(const StringID& actorTag) const;
    // The first bus of the specific tags, from the second-to-last back.
    const StringID& getCustomCategory(const vector<StringID>& actorTags) const;
    const SoundDescriptor_Template* getSDTemplate(const StringID& name) const;
    const FxDescriptor_Template* getFXTemplate(const StringID& name) const;

    // Effect templates counted by their users; the material loads with the
    // first and unloads with the last.
    const FxDescriptor_Template* acquireFXTemplate(const StringID& name);
    void releaseFXTemplate(const StringID& name);
    // Users of the named effect template; 0 when it is not indexed.
    u32 getFXTemplateRefCount(const StringID& name) const;

    // Resources of the controls owned by the specific tags of a list (the
    // last, generic tag owns nothing here).
    void acquireExtraResources(const vector<StringID>& tags, vector<const GFX_MATERIAL*>& materials,
                               vector<Path>& sounds);
    void releaseExtraResources(const vector<StringID>& tags);
    void acquireExtraMaterials(FXControl* control, vector<const GFX_MATERIAL*>& out);
    void releaseExtraMaterials(FXControl* control);
    void getExtraSounds(FXControl* control, vector<Path>& out) const;
    void acquireAdditionnalFXDescriptors(const vector<StringID>& tags, vector<const FxDescriptor_Template*>& out);
    void releaseAdditionnalFXDescriptors(const vector<StringID>& tags);
    void getAdditionnalSoundDescriptors(const vector<StringID>& tags,
                                        vector<const SoundDescriptor_Template*>& out) const;

    // Descriptor pools: the lowest free slot is lent to the actor; null for
    // a null actor or template, a full pool or a failed binding.
    SoundDescriptor* getNewSoundDescriptor(const Actor* actor, const SoundDescriptor_Template* tpl,
                                           SoundComponent* component);
    // Every slot lent to the actor, or only the one holding `descriptor`.
    void releaseSoundDescriptors(const Actor* actor, SoundDescriptor* descriptor);
    void releaseSoundDescriptor(u32 index);
    FxDescriptor* getNewFxDescriptor(const Actor* actor, const FxDescriptor_Template* tpl);
    void releaseFxDescriptors(const Actor* actor, FxDescriptor* descriptor);
    void releaseFxDescriptor(u32 index);
    u32 getLentSoundDescriptorCount() const;
    u32 getLentFxDescriptorCount() const;

    // Index sizes, for the start-up log and tests.
    u32 getActorTypeCount() const { return m_actors.size(); }
    u32 getControlCount() const;
    const vector<StringID>* getActionsPerActor(const StringID& actor) const;
    const vector<StringID>* getActionsPerTarget(const StringID& target) const;
    const vector<FXControl*>* getOwnedControls(const StringID& owner) const;

    void addFXControlInOwnerTable(FXControl* control);

private:
    void initInternal();
    void updateInternal();
    FxDescriptor_Template* fxTemplateAt(u32 index) const;

    map<StringID, u32> m_SDTemplateMap;
    map<StringID, RefCountedTemplateID> m_FXTemplateMap;
    // The manager's own copy of the table: a tree whose nodes never move, so
    // the control pointers of m_owners stay valid while it lives.
    map<StringID, Target> m_actors;
    map<StringID, vector<FXControl*>> m_owners;
    map<StringID, vector<StringID>> m_actionsPerActors;
    map<StringID, vector<StringID>> m_actionsPerTargets;
    // Fixed pools: a lent descriptor is known by its address.
    SoundDescriptorPoolElem m_soundDescPool[POOL_SIZE];
    FxDescriptorPoolElem m_FxDescPool[POOL_SIZE];
    StringID m_defaultMaterial;
    StringID m_defaultActor;
    map<StringID, StringID> m_busMap;
    const FeedbackFXManager_Template* m_template = nullptr;
    // Set when the template came from the database and goes back to it.
    Path m_templatePath;
    int m_initialised = 0;
};

} // namespace QAN
