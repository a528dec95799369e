#include "engine/actors/managers/FeedbackFXManager.h"

#include "core/Log.h"
#include "core/strings/String8.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"

namespace QAN
{

namespace
{
void appendOnce(vector<StringID>& list, const StringID& name)
{
    if (list.find(name) < 0)
        list.push_back(name);
}
} // namespace

FeedbackFXManager::FeedbackFXManager()
    : m_defaultMaterial("DefaultMaterial")
    , m_defaultActor("DefaultActor")
{
}

FeedbackFXManager::~FeedbackFXManager()
{
    for (u32 i = 0; i < POOL_SIZE; ++i)
    {
        m_soundDescPool[i].m_descriptor.uninit();
        m_FxDescPool[i].m_descriptor.m_template = nullptr;
    }
    // Materials still held by users that never gave them back.
    for (auto& entry : m_FXTemplateMap)
        if (entry.second.refCount > 0)
            if (FxDescriptor_Template* tpl = fxTemplateAt(entry.second.templateID))
                tpl->m_material.onUnLoaded(nullptr);
    m_SDTemplateMap.clear();
    m_FXTemplateMap.clear();
    m_owners.clear();
    m_actionsPerActors.clear();
    m_actionsPerTargets.clear();
    m_busMap.clear();
    m_actors.clear();
    if (TemplateDatabase* database = TemplateDatabase::getptr())
        if (m_template && !m_templatePath.isEmpty())
            database->releaseTemplate(m_templatePath);
    m_template = nullptr;
}

void FeedbackFXManager::init()
{
    m_initialised = 1;
    Path path;
    if (const AliasManager* aliases = AliasManager::getptr())
        path = aliases->getPath(String8("feedbacks"));
    const FeedbackFXManager_Template* tpl = nullptr;
    if (!path.isEmpty())
        if (TemplateDatabase* database = TemplateDatabase::getptr())
            tpl = database->requestTemplate<FeedbackFXManager_Template>(path);
    if (tpl)
        m_templatePath = path;
    else if (!path.isEmpty())
        QAN_LOG_WARNING("feedback table '%s' could not be loaded: no feedback effects", path.toString8().cStr());
    setTemplate(tpl);
    QAN_LOG_VERBOSE("feedbacks: %u actor types, %u controls, %u sound and %u effect descriptors, %u buses",
                    getActorTypeCount(), getControlCount(), m_SDTemplateMap.size(), m_FXTemplateMap.size(),
                    m_busMap.size());
}

void FeedbackFXManager::setTemplate(const FeedbackFXManager_Template* tpl)
{
    m_initialised = 1;
    m_template = tpl;
    m_actors.clear();
    m_busMap.clear();
    m_owners.clear();
    m_actionsPerActors.clear();
    m_actionsPerTargets.clear();
    if (tpl)
    {
        m_actors = tpl->m_actors;
        for (const buses& bus : tpl->m_busList)
            m_busMap[bus.m_actorType] = bus.m_bus;
    }
    initInternal();
}

void FeedbackFXManager::initInternal()
{
    m_SDTemplateMap.clear();
    m_FXTemplateMap.clear();
    if (m_template)
    {
        // With duplicate names the later element wins.
        for (u32 i = 0; i < m_template->m_soundDescriptorTemplates.size(); ++i)
        {
            const SoundDescriptor_Template* descriptor = m_template->m_soundDescriptorTemplates[i];
            if (descriptor && descriptor->m_name.isValid())
                m_SDTemplateMap[descriptor->m_name] = i;
        }
        for (u32 i = 0; i < m_template->m_FxDescriptorTemplates.size(); ++i)
        {
            const FxDescriptor_Template* descriptor = m_template->m_FxDescriptorTemplates[i];
            if (descriptor && descriptor->m_name.isValid())
            {
                RefCountedTemplateID id;
                id.templateID = i;
                m_FXTemplateMap[descriptor->m_name] = id;
            }
        }
    }
    updateInternal();
}

void FeedbackFXManager::updateInternal()
{
    for (auto& actor : m_actors)
        for (auto& target : actor.second.m_targets)
            for (auto& action : target.second.m_actions)
            {
                appendOnce(m_actionsPerActors[actor.first], action.first);
                appendOnce(m_actionsPerTargets[target.first], action.first);
                action.second.init();
                addFXControlInOwnerTable(&action.second);
            }
}

void FeedbackFXManager::addFXControlInOwnerTable(FXControl* control)
{
    if (!control || !control->m_owner.isValid())
        return;
    vector<FXControl*>& owned = m_owners[control->m_owner];
    if (owned.find(control) < 0)
        owned.push_back(control);
}

u32 FeedbackFXManager::getControlCount() const
{
    u32 count = 0;
    for (const auto& actor : m_actors)
        for (const auto& target : actor.second.m_targets)
            count += target.second.m_actions.size();
    return count;
}

const vector<StringID>* FeedbackFXManager::getActionsPerActor(const StringID& actor) const
{
    auto it = m_actionsPerActors.find(actor);
    return it == m_actionsPerActors.end() ? nullptr : &it->second;
}

const vector<StringID>* FeedbackFXManager::getActionsPerTarget(const StringID& target) const
{
    auto it = m_actionsPerTargets.find(target);
    return it == m_actionsPerTargets.end() ? nullptr : &it->second;
}

const vector<FXControl*>* FeedbackFXManager::getOwnedControls(const StringID& owner) const
{
    auto it = m_owners.find(owner);
    return it == m_owners.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- lookups

FXControl* FeedbackFXManager::getFeedback(const vector<StringID>& actorTags, const StringID& action,
                                          const vector<StringID>& targetTags)
{
    const s32 a = s32(actorTags.size());
    const s32 t = s32(targetTags.size());
    if (a == 0 || t == 0)
        return nullptr;
    const StringID& genericActor = actorTags[u32(a - 1)];
    const StringID& genericTarget = targetTags[u32(t - 1)];
    auto tryTriple = [&](const StringID& actor, const StringID& target) -> FXControl* {
        return hasFeedbackImpl(actor, action, target) ? getFeedbackImpl(actor, action, target) : nullptr;
    };
    // Specific with specific, later positions first.
    for (s32 j = t - 2; j >= 0; --j)
        for (s32 i = a - 2; i >= 0; --i)
            if (FXControl* control = tryTriple(actorTags[u32(i)], targetTags[u32(j)]))
                return control;
    for (s32 i = a - 2; i >= 0; --i)
        if (FXControl* control = tryTriple(actorTags[u32(i)], genericTarget))
            return control;
    for (s32 j = t - 2; j >= 0; --j)
        if (FXControl* control = tryTriple(genericActor, targetTags[u32(j)]))
            return control;
    return tryTriple(genericActor, genericTarget);
}

bool FeedbackFXManager::hasFeedbackImpl(const StringID& actor, const StringID& action, const StringID& target) const
{
    if (!actor.isValid() || !action.isValid() || !target.isValid())
        return false;
    const vector<StringID>* byActor = getActionsPerActor(actor);
    const vector<StringID>* byTarget = getActionsPerTarget(target);
    return byActor && byTarget && byActor->find(action) >= 0 && byTarget->find(action) >= 0;
}

FXControl* FeedbackFXManager::getFeedbackImpl(const StringID& actor, const StringID& action, const StringID& target)
{
    auto a = m_actors.find(actor);
    if (a == m_actors.end())
        return nullptr;
    auto t = a->second.m_targets.find(target);
    if (t == a->second.m_targets.end())
        return nullptr;
    auto c = t->second.m_actions.find(action);
    return c == t->second.m_actions.end() ? nullptr : &c->second;
}

const StringID& FeedbackFXManager::getCustomCategory(const StringID& actorTag) const
{
    auto it = m_busMap.find(actorTag);
    return it == m_busMap.end() ? StringID::Invalid : it->second;
}

const StringID& FeedbackFXManager::getCustomCategory(const vector<StringID>& actorTags) const
{
    // The last, generic tag is never consulted.
    for (s32 i = s32(actorTags.size()) - 2; i >= 0; --i)
    {
        const StringID& bus = getCustomCategory(actorTags[u32(i)]);
        if (bus.isValid())
            return bus;
    }
    return StringID::Invalid;
}

const SoundDescriptor_Template* FeedbackFXManager::getSDTemplate(const StringID& name) const
{
    auto it = m_SDTemplateMap.find(name);
    if (it == m_SDTemplateMap.end() || !m_template || it->second >= m_template->m_soundDescriptorTemplates.size())
        return nullptr;
    return m_template->m_soundDescriptorTemplates[it->second];
}

FxDescriptor_Template* FeedbackFXManager::fxTemplateAt(u32 index) const
{
    if (!m_template || index >= m_template->m_FxDescriptorTemplates.size())
        return nullptr;
    return m_template->m_FxDescriptorTemplates[index];
}

const FxDescriptor_Template* FeedbackFXManager::getFXTemplate(const StringID& name) const
{
    auto it = m_FXTemplateMap.find(name);
    return it == m_FXTemplateMap.end() ? nullptr : fxTemplateAt(it->second.templateID);
}

// ---------------------------------------------------------------- effect templates

const FxDescriptor_Template* FeedbackFXManager::acquireFXTemplate(const StringID& name)
{
    auto it = m_FXTemplateMap.find(name);
    if (it == m_FXTemplateMap.end())
        return nullptr;
    FxDescriptor_Template* tpl = fxTemplateAt(it->second.templateID);
    if (++it->second.refCount == 1 && tpl)
        tpl->m_material.onLoaded(nullptr);
    return tpl;
}

void FeedbackFXManager::releaseFXTemplate(const StringID& name)
{
    auto it = m_FXTemplateMap.find(name);
    // A release without an acquire would wrap the count and unload a
    // material other users still draw with.
    if (it == m_FXTemplateMap.end() || it->second.refCount == 0)
        return;
    if (--it->second.refCount == 0)
        if (FxDescriptor_Template* tpl = fxTemplateAt(it->second.templateID))
            tpl->m_material.onUnLoaded(nullptr);
}

u32 FeedbackFXManager::getFXTemplateRefCount(const StringID& name) const
{
    auto it = m_FXTemplateMap.find(name);
    return it == m_FXTemplateMap.end() ? 0u : it->second.refCount;
}

// ---------------------------------------------------------------- owned resources

namespace
{
// The controls owned by each specific tag of the list, in the order added.
template <typename Visit>
void forOwnedControls(const map<StringID, vector<FXControl*>>& owners, const vector<StringID>& tags, Visit visit)
{
    if (tags.size() < 2)
        return;
    for (u32 i = 0; i + 1 < tags.size(); ++i)
    {
        auto it = owners.find(tags[i]);
        if (it == owners.end())
            continue;
        for (FXControl* control : it->second)
            visit(control);
    }
}
} // namespace

void FeedbackFXManager::acquireExtraResources(const vector<StringID>& tags, vector<const GFX_MATERIAL*>& materials,
                                              vector<Path>& sounds)
{
    forOwnedControls(m_owners, tags, [&](FXControl* control) {
        getExtraSounds(control, sounds);
        acquireExtraMaterials(control, materials);
    });
}

void FeedbackFXManager::releaseExtraResources(const vector<StringID>& tags)
{
    forOwnedControls(m_owners, tags, [&](FXControl* control) { releaseExtraMaterials(control); });
}

void FeedbackFXManager::acquireExtraMaterials(FXControl* control, vector<const GFX_MATERIAL*>& out)
{
    if (!control)
        return;
    for (const StringID& name : control->m_particles)
        if (const FxDescriptor_Template* tpl = acquireFXTemplate(name))
            out.push_back(&tpl->m_material);
}

void FeedbackFXManager::releaseExtraMaterials(FXControl* control)
{
    if (!control)
        return;
    for (const StringID& name : control->m_particles)
        releaseFXTemplate(name);
}

void FeedbackFXManager::getExtraSounds(FXControl* control, vector<Path>& out) const
{
    if (!control)
        return;
    for (const StringID& name : control->m_sounds)
        if (const SoundDescriptor_Template* tpl = getSDTemplate(name))
            for (const Path& file : tpl->m_files)
                out.push_back(file);
}

void FeedbackFXManager::acquireAdditionnalFXDescriptors(const vector<StringID>& tags,
                                                        vector<const FxDescriptor_Template*>& out)
{
    forOwnedControls(m_owners, tags, [&](FXControl* control) {
        for (const StringID& name : control->m_particles)
            if (const FxDescriptor_Template* tpl = acquireFXTemplate(name))
                out.push_back(tpl);
    });
}

void FeedbackFXManager::releaseAdditionnalFXDescriptors(const vector<StringID>& tags)
{
    forOwnedControls(m_owners, tags, [&](FXControl* control) { releaseExtraMaterials(control); });
}

void FeedbackFXManager::getAdditionnalSoundDescriptors(const vector<StringID>& tags,
                                                       vector<const SoundDescriptor_Template*>& out) const
{
    forOwnedControls(m_owners, tags, [&](FXControl* control) {
        for (const StringID& name : control->m_sounds)
            if (const SoundDescriptor_Template* tpl = getSDTemplate(name))
                out.push_back(tpl);
    });
}

// ---------------------------------------------------------------- pools

SoundDescriptor* FeedbackFXManager::getNewSoundDescriptor(const Actor* actor, const SoundDescriptor_Template* tpl,
                                                          SoundComponent* component)
{
    if (!actor || !tpl)
        return nullptr;
    for (u32 i = 0; i < POOL_SIZE; ++i)
    {
        SoundDescriptorPoolElem& slot = m_soundDescPool[i];
        if (!slot.m_isFree)
            continue;
        slot.m_isFree = 0;
        slot.m_owner = actor;
        if (slot.m_descriptor.init(tpl, component, 1))
            return &slot.m_descriptor;
        // A slot kept after a failed binding would only come back when its
        // actor goes: free it now so failures cannot drain the pool.
        releaseSoundDescriptor(i);
        return nullptr;
    }
    return nullptr;
}

void FeedbackFXManager::releaseSoundDescriptors(const Actor* actor, SoundDescriptor* descriptor)
{
    for (u32 i = 0; i < POOL_SIZE; ++i)
    {
        SoundDescriptorPoolElem& slot = m_soundDescPool[i];
        if (slot.m_isFree || slot.m_owner != actor || (descriptor && &slot.m_descriptor != descriptor))
            continue;
        releaseSoundDescriptor(i);
    }
}

void FeedbackFXManager::releaseSoundDescriptor(u32 index)
{
    if (index >= POOL_SIZE)
        return;
    SoundDescriptorPoolElem& slot = m_soundDescPool[index];
    slot.m_isFree = 1;
    slot.m_owner = nullptr;
    slot.m_descriptor.uninit();
}

FxDescriptor* FeedbackFXManager::getNewFxDescriptor(const Actor* actor, const FxDescriptor_Template* tpl)
{
    if (!actor || !tpl)
        return nullptr;
    for (FxDescriptorPoolElem& slot : m_FxDescPool)
    {
        if (!slot.m_isFree)
            continue;
        slot.m_isFree = 0;
        slot.m_owner = actor;
        slot.m_descriptor.m_template = tpl;
        return &slot.m_descriptor;
    }
    return nullptr;
}

void FeedbackFXManager::releaseFxDescriptors(const Actor* actor, FxDescriptor* descriptor)
{
    for (u32 i = 0; i < POOL_SIZE; ++i)
    {
        FxDescriptorPoolElem& slot = m_FxDescPool[i];
        if (slot.m_isFree || slot.m_owner != actor || (descriptor && &slot.m_descriptor != descriptor))
            continue;
        releaseFxDescriptor(i);
    }
}

void FeedbackFXManager::releaseFxDescriptor(u32 index)
{
    if (index >= POOL_SIZE)
        return;
    FxDescriptorPoolElem& slot = m_FxDescPool[index];
    slot.m_isFree = 1;
    slot.m_owner = nullptr;
    slot.m_descriptor.m_template = nullptr;
}

u32 FeedbackFXManager::getLentSoundDescriptorCount() const
{
    u32 count = 0;
    for (const SoundDescriptorPoolElem& slot : m_soundDescPool)
        count += slot.m_isFree ? 0u : 1u;
    return count;
}

u32 FeedbackFXManager::getLentFxDescriptorCount() const
{
    u32 count = 0;
    for (const FxDescriptorPoolElem& slot : m_FxDescPool)
        count += slot.m_isFree ? 0u : 1u;
    return count;
}

} // namespace QAN
