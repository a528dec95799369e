/*
 * Builds a widget out of separately spawned actors. After loading, each described element is
 * spawned far away and recorded; updates then poll the records until none is still loading, and
 * only then are the elements bound to their parents, registered by flag, given the group's view
 * mask and started with the INIT tape. Spawn records serve loading and linking, while the
 * registered list serves label lookups and visibility, so flag lookups find spawned elements only
 * after linking. Both lists hold a pointer with a handle, and the handle must be checked before
 * the pointer is used.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"

#include "QK/gameplay/Managers/UI/QK_UICoverWidgetFactory.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/BindHandler.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/tapes/TapeActorResolvers.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetElementDesc)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroup)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroup_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroup, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroup_Template, mId_Serialization)

const Vec3d QK_UIWidgetGroup::QK_UI_farAway(5000.0f, 5000.0f, 0.0f);

namespace QK_UIWidgetGroupImpl
{

// Spawned actors are held by pointer, but an asynchronous spawn the loader
// refuses is deleted behind our back: every use goes through the handle.
Actor* live(Actor* actor, const ObjectRef& ref)
{
    if (!actor || !ref.isValid())
        return nullptr;
    // The pointer is only compared with what the handle resolves to, so a stale one is never
    // followed.
    return DynamicCast<Actor>(ref.getObject()) == actor ? actor : nullptr;
}

} // namespace QK_UIWidgetGroupImpl

void QK_UIWidgetElementDesc::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_elementPath);
    QAN_SERIALIZE_MEMBER(m_elementName);
    QAN_SERIALIZE_MEMBER(m_flag);
    QAN_SERIALIZE_MEMBER(m_parentIndex);
    // The enum travels as a plain u32, so a value read from data can be checked before it becomes
    // a Bind::PropInherit. A read value of 3 is rejected and m_bindMode keeps what it had.
    u32 mode = u32(m_bindMode);
    QAN_SERIALIZE_MEMBER(mode);
    if (serializer->isReading())
    {
        if (mode > u32(Bind::PropInherit_Combine))
            serializer->rejectValue("element bind mode outside 0..2");
        else
            m_bindMode = Bind::PropInherit(mode);
    }
}

void QK_UIWidgetGroup_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    // Signed, because the mode for no type is -1. A value outside -1 to 5 is rejected and leaves
    // m_modeType unchanged.
    s32 mode = s32(m_modeType);
    QAN_SERIALIZE_MEMBER(mode);
    if (serializer->isReading())
    {
        if (mode < s32(UIWIDGETGROUP_TYPE_NONE) || mode > s32(UIWIDGETGROUP_TYPE_GVX))
            serializer->rejectValue("widget group mode outside -1..5");
        else
            m_modeType = EGroupContextType(mode);
    }
}

ActorComponent* QK_UIWidgetGroup_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroup();
}

QK_UIWidgetGroup::QK_UIWidgetGroup() = default;

QK_UIWidgetGroup::~QK_UIWidgetGroup() = default;

void QK_UIWidgetGroup::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_text);
        QAN_SERIALIZE_MEMBER(m_locId);
        QAN_SERIALIZE_CONTAINER(m_elementsList);
        // An oversized list is dropped whole instead of being cut short, so the group then spawns
        // no elements from it.
        if (serializer->isReading() && m_elementsList.size() > s_maxElements)
        {
            serializer->rejectValue("too many widget elements");
            m_elementsList.clear();
        }
    }
    serializer->closeCondition();
}

// ---------------------------------------------------------------- life cycle

String8 QK_UIWidgetGroup::elementFriendlyName(const QK_UIWidgetElementDesc& desc, u32 groupId)
{
    // The group's id keeps the same element apart in different groups: an element named "title" in
    // group 12 becomes "title@12". An empty name falls back to the file's base name.
    String8 name = desc.m_elementName.isEmpty() ? desc.m_elementPath.getBasenameWithoutExtension() : desc.m_elementName;
    // The longest suffix is "@" with ten digits and the terminator, 12 bytes in all, so 16 is
    // enough.
    char id[16];
    std::snprintf(id, sizeof(id), "@%u", groupId);
    name += id;
    return name;
}

ArchiveMemory* QK_UIWidgetGroup::getElementArchive(const Path& path)
{
    QK_UICoverWidgetFactory* factory = QK_UICoverWidgetFactory::s_instance;
    return factory ? factory->getElementArchive(path) : nullptr;
}

bool QK_UIWidgetGroup::setupElement(SpawnActorInfo& info, const QK_UIWidgetElementDesc& desc)
{
    Actor* group = GetActor();
    // False tells the caller to skip this element; the others are still spawned.
    if (desc.m_elementPath.isEmpty() || !group)
        return false;
    if (Scene* scene = group->getScene())
        info.m_sceneRef = scene->getRef();
    info.m_resourceContainer = &group->getResourceContainer();
    // Elements join the group's own update layer.
    if (const WorldUpdateElement* element = group->getWorldUpdateElement())
        info.m_worldUpdateLayer = element->getUpdateLayer();
    info.m_init = true;
    // The element waits at x and y 5000, at the group's depth, until linkElement moves it to its
    // parent.
    info.m_pos = Vec3d(QK_UI_farAway.m_x, QK_UI_farAway.m_y, group->getDepth());
    // A prepared copy of the element is read from memory instead of its file.
    if (ArchiveMemory* archive = getElementArchive(desc.m_elementPath))
    {
        info.m_archive = *archive;
        // Reading has to start at the first byte, wherever the archive's position was left.
        info.m_archive.rewindForReading();
        // The path names the class of instance the bytes are read into.
        info.m_luaPath = desc.m_elementPath;
    }
    else
    {
        info.m_archive.clear();
        info.m_luaPath = desc.m_elementPath;
    }
    info.m_friendlyName = elementFriendlyName(desc, group->getUserFriendlyID().getId());
    return true;
}

void QK_UIWidgetGroup::onFinalizeLoad()
{
    Actor* group = GetActor();
    m_tapeCase = group ? group->GetComponent<TapeCase_Component>() : nullptr;
    // The records are rebuilt from the descriptions, so finalizing again does not pile up a second
    // set.
    m_spawnedElements.clear();
    WorldManager* worlds = WorldManager::getptr();
    for (const QK_UIWidgetElementDesc& desc : m_elementsList)
    {
        SpawnActorInfo info;
        if (!setupElement(info, desc) || !worlds)
            continue;
        Actor* actor = worlds->spawnActor(info);
        if (!actor)
            continue;
        QK_UIWidgetElementSpawnInfo& record = m_spawnedElements.emplace_back();
        record.m_UIElementActor = actor;
        // The handle is taken right after the spawn, while the pointer is known to be good; later
        // uses compare the two.
        record.m_ref = actor->getRef();
        record.m_flag = desc.m_flag;
        record.m_parentIndex = desc.m_parentIndex;
        record.m_bindMode = desc.m_bindMode;
    }
    // Must follow the lookup of m_tapeCase above, since without a tape case no resolver is made.
    setActorResolver();
}

void QK_UIWidgetGroup::setActorResolver()
{
    if (!m_tapeCase || !GetActor())
        return;
    UIActorResolver* resolver = new (MemoryId::mId_Sequence) UIActorResolver();
    resolver->setParentWidget(ActorRef(GetActor()->getRef()));
    m_tapeCase->setTapeActorResolver(resolver);
    // The tape case owns it from now on.
    m_tapeCase->m_mustDestroyResolver = 1;
}

void QK_UIWidgetGroup::Update(f32 /*dt*/)
{
    // Polls without forcing, so a frame never loads resources here; once the elements are ready
    // this returns at its first test.
    checkElementsReady(false);
    onPostUpdate();
}

void QK_UIWidgetGroup::onBecomeActive()
{
    Actor* group = GetActor();
    if (!group)
        return;
    // Children already bound to the group are registered with an empty flag. They take part in the
    // view mask, but a lookup by a non-empty flag does not find them.
    for (const ObjectRef& ref : group->getChildrenBindHandler().getChildren())
        if (Actor* child = DynamicCast<Actor>(ref.getObject()))
            registerElement(child, String8());
}

void QK_UIWidgetGroup::onStartDestroy()
{
    // The group asks for the destruction of what it spawned. Children that were merely bound to it
    // are dropped from the registered list and otherwise left alone.
    for (QK_UIWidgetElementSpawnInfo& record : m_spawnedElements)
        if (Actor* actor = QK_UIWidgetGroupImpl::live(record.m_UIElementActor, record.m_ref))
            actor->requestDestruction();
    m_allElementsReady = false;
    m_registeredElements.clear();
}

// Goes through the spawn records and calls onElementsReady once nothing is pending. The flag set
// there makes later calls return at once, so linking runs a single time. A group without spawned
// elements is ready on the first call.
bool QK_UIWidgetGroup::checkElementsReady(bool forceLoad)
{
    if (m_allElementsReady)
        return true;
    bool allReady = true;
    for (QK_UIWidgetElementSpawnInfo& record : m_spawnedElements)
    {
        Actor* actor = QK_UIWidgetGroupImpl::live(record.m_UIElementActor, record.m_ref);
        if (!actor)
        {
            // A refused spawn never becomes ready: the group goes on without it.
            continue;
        }
        // Nothing of a spawn is read while the loader thread still builds
        // it: even its ready flag shares a word with flags the loader writes.
        if (actor->isAsyncLoading())
        {
            allReady = false;
            continue;
        }
        if (actor->isPhysicalReady())
            continue;
        // Forcing loads the resources on the spot and tests again below, but it cannot hurry a
        // spawn that is still loading asynchronously: that one was already counted as not ready.
        if (forceLoad)
        {
            actor->loadResources();
            actor->updatePhysicalReady();
        }
        if (!actor->isPhysicalReady())
            allReady = false;
    }
    if (allReady)
        onElementsReady();
    return m_allElementsReady;
}

bool QK_UIWidgetGroup::areElementsLoaded() const
{
    if (m_allElementsReady)
        return true;
    // Looks only at whether the spawns are built, not at their resources, and goes down into
    // nested groups. A spawn that is gone counts as not loaded here, whereas checkElementsReady
    // passes over it.
    for (const QK_UIWidgetElementSpawnInfo& record : m_spawnedElements)
    {
        Actor* actor = QK_UIWidgetGroupImpl::live(record.m_UIElementActor, record.m_ref);
        if (!actor || actor->isAsyncLoading())
            return false;
        const QK_UIWidgetGroup* nested = actor->GetComponent<QK_UIWidgetGroup>();
        if (nested && !nested->areElementsLoaded())
            return false;
    }
    return true;
}

const QK_UIWidgetElementDesc* QK_UIWidgetGroup::getElementDesc(u32 index) const
{
    return index < m_elementsList.size() ? &m_elementsList[index] : nullptr;
}

void QK_UIWidgetGroup::onElementsReady()
{
    // Set before linking, so a call to checkElementsReady from within a link returns instead of
    // starting the linking again.
    m_allElementsReady = true;
    // The size is read again on each pass because the list may change while elements are linked.
    for (u32 i = 0; i < m_spawnedElements.size(); ++i)
    {
        // A copy: a derived link may spawn or drop records.
        const QK_UIWidgetElementSpawnInfo record = m_spawnedElements[i];
        linkElement(record);
    }
    // Comes after the links, since it walks the registered elements and those are filled in by
    // linkElement.
    propagateParentDisplayView();
    const String8 init("INIT");
    noteLabel(init);
    if (m_tapeCase)
        m_tapeCase->play(init);
    QAN_LOG_VERBOSE("widget '%s': %u elements linked, INIT played", GetActor() ? GetActor()->getUserFriendly().cStr() : "",
                    u32(m_registeredElements.size()));
}

// An actor is registered once: a second call for it returns early, and the first entry keeps its
// flag.
void QK_UIWidgetGroup::registerElement(Actor* actor, const String8& flag)
{
    for (const QK_UIElementRegistered& entry : m_registeredElements)
        if (entry.m_element == actor)
            return;
    QK_UIElementRegistered& entry = m_registeredElements.emplace_back();
    entry.m_element = actor;
    entry.m_ref = actor->getRef();
    entry.m_elementFlag = flag;
}

void QK_UIWidgetGroup::linkElement(const QK_UIWidgetElementSpawnInfo& record)
{
    Actor* group = GetActor();
    const s32 count = s32(m_spawnedElements.size());
    // Index -1 means the group itself, and 0 and up a spawned record. With 3 records, -1 to 2 are
    // accepted, while -2 and 3 leave the element unlinked.
    if (!group || record.m_parentIndex < -1 || record.m_parentIndex >= count)
        return;
    Actor* element = QK_UIWidgetGroupImpl::live(record.m_UIElementActor, record.m_ref);
    Actor* parent = group;
    if (record.m_parentIndex >= 0)
    {
        const QK_UIWidgetElementSpawnInfo& parentRecord = m_spawnedElements[u32(record.m_parentIndex)];
        parent = QK_UIWidgetGroupImpl::live(parentRecord.m_UIElementActor, parentRecord.m_ref);
    }
    // An element bound to itself would make a cycle of binds.
    if (!element || !parent || element == parent)
        return;
    const Vec3d at = parent->getPos();
    // The element takes its parent's x and y and adds its own initial depth: a parent at (100,
    // 200, 3) and a local z of 0.5 give (100, 200, 3.5). This precedes the bind so that the
    // element no longer sits at the far-away spawn point when it is bound.
    element->setPos(Vec3d(at.m_x, at.m_y, at.m_z + element->getLocalInitialZ()));
    // The bind's offsets are computed at the group's initial scale, so that
    // a group scaled by its own animation does not scale its elements twice.
    const Vec2d savedScale = group->getScale();
    group->setScale(group->getLocalInitialScale());
    // An element that already has a parent bind keeps it, but is still registered and given its
    // text below.
    if (!element->getParentBind())
        element->createParentBind(0, parent, Bind::Root, 0xFFFFFFFFu, 0, record.m_bindMode, 1, 0);
    group->setScale(savedScale);
    registerElement(element, record.m_flag);
    if (UITextBox* box = element->GetComponent<UITextBox>())
    {
        // A valid localisation id wins over the plain text; with neither, the box keeps its own
        // content. Each linked element with a text box gets the same one.
        if (m_locId.isValid())
            box->setLoc(m_locId);
        else if (!m_text.isEmpty())
            box->setText(m_text, 0);
    }
}

// ---------------------------------------------------------------- tapes

void QK_UIWidgetGroup::noteLabel(const String8& label)
{
    // The oldest label is dropped before the new one goes in, so the history stays at
    // LABEL_HISTORY entries and ends with the latest.
    if (m_labelHistory.size() >= LABEL_HISTORY)
        m_labelHistory.erase(m_labelHistory.begin());
    m_labelHistory.push_back(label);
}

void QK_UIWidgetGroup::playUITapeLabel(const String8& label, bool onBrick)
{
    // Noted before the tape case is checked, so the history holds the labels asked for, even in a
    // group that cannot play them.
    noteLabel(label);
    if (!m_tapeCase)
        return;
    if (onBrick)
        m_tapeCase->playOnBrick(label, MusicScoreType_Gameplay);
    else
        m_tapeCase->play(label);
}

void QK_UIWidgetGroup::stopUITapeLabel(const String8& label)
{
    if (m_tapeCase)
        m_tapeCase->stop(label);
}

bool QK_UIWidgetGroup::isPlayingUITapeLabel(const String8& label) const
{
    return m_tapeCase && m_tapeCase->isPlaying(label);
}

// ---------------------------------------------------------------- elements by flag

Actor* QK_UIWidgetGroup::getElementByFlag(const String8& flag) const
{
    // The first entry with the flag decides. If its actor is gone the result is null, without
    // trying later entries of the same flag; getElementsByFlag skips dead ones instead.
    for (const QK_UIElementRegistered& entry : m_registeredElements)
        if (entry.m_elementFlag == flag)
            return QK_UIWidgetGroupImpl::live(entry.m_element, entry.m_ref);
    return nullptr;
}

void QK_UIWidgetGroup::getElementsByFlag(const String8& flag, vector<Actor*>& out) const
{
    // Results are appended in registration order, and whatever the caller already had in the
    // vector stays.
    for (const QK_UIElementRegistered& entry : m_registeredElements)
        if (entry.m_elementFlag == flag)
            if (Actor* actor = QK_UIWidgetGroupImpl::live(entry.m_element, entry.m_ref))
                out.push_back(actor);
}

UITextBox* QK_UIWidgetGroup::GetUITextBox(const String8& flag) const
{
    Actor* actor = getElementByFlag(flag);
    return actor ? actor->GetComponent<UITextBox>() : nullptr;
}

void QK_UIWidgetGroup::GetUITextBoxes(const String8& flag, vector<UITextBox*>& out) const
{
    vector<Actor*> actors;
    getElementsByFlag(flag, actors);
    for (Actor* actor : actors)
        if (UITextBox* box = actor->GetComponent<UITextBox>())
            out.push_back(box);
}

void QK_UIWidgetGroup::updateLabel(const String8& flag, const String8& text)
{
    if (UITextBox* box = GetUITextBox(flag))
        box->setText(text, 0);
}

void QK_UIWidgetGroup::updateLabel(const String8& flag, const int& value)
{
    // The longest int, -2147483648, takes 11 characters and the terminator, so it fits.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    updateLabel(flag, String8(text));
}

void QK_UIWidgetGroup::clearLabel(const String8& flag)
{
    if (UITextBox* box = GetUITextBox(flag))
    {
        // Both sources of a label are emptied, the plain text and the localisation id.
        box->setText(String8(""), 0);
        box->setLoc(LocalisationId());
    }
}

void QK_UIWidgetGroup::updateLocalisedLabel(const String8& flag, const LocalisationId& id)
{
    if (UITextBox* box = GetUITextBox(flag))
        box->setLoc(id);
}

void QK_UIWidgetGroup::updateLocalisedLabel(const String8& flag, const LocalisationId& id, const String8& name,
                                            const String8& value)
{
    if (UITextBox* box = GetUITextBox(flag))
    {
        box->setLoc(id);
        box->m_textArea.insertTextValue(name, value);
    }
}

void QK_UIWidgetGroup::updateLocalisedLabel(const String8& flag, const LocalisationId& id, const String8& name,
                                            const int& value)
{
    if (UITextBox* box = GetUITextBox(flag))
    {
        box->setLoc(id);
        box->m_textArea.insertTextValue(name, s32(value));
    }
}

void QK_UIWidgetGroup::updateLocalisedLabelVariable(const String8& flag, const String8& name, const String8& value)
{
    // Changes one variable and leaves the box's localisation id as it is, for a label whose id was
    // set earlier.
    if (UITextBox* box = GetUITextBox(flag))
        box->m_textArea.insertTextValue(name, value);
}

// ---------------------------------------------------------------- view and position

void QK_UIWidgetGroup::showWidget(View::MaskIds mask)
{
    Actor* group = GetActor();
    if (group && group->getWorldUpdateElement())
        group->getWorldUpdateElement()->setViewMask(u32(mask));
    // The elements have update elements and masks of their own, so the group's new mask has to be
    // copied to them.
    propagateParentDisplayView();
}

void QK_UIWidgetGroup::propagateParentDisplayView()
{
    const Actor* group = GetActor();
    const WorldUpdateElement* own = group ? group->getWorldUpdateElement() : nullptr;
    if (!own)
        return;
    // The group's mask is the single source: whatever the elements had is overwritten, both in the
    // world update and as the default display mask of their UI component.
    const u32 mask = own->m_viewMask;
    for (const QK_UIElementRegistered& entry : m_registeredElements)
    {
        Actor* actor = QK_UIWidgetGroupImpl::live(entry.m_element, entry.m_ref);
        if (!actor)
            continue;
        if (WorldUpdateElement* element = actor->getWorldUpdateElement())
            element->setViewMask(mask);
        if (UIComponent* ui = actor->GetComponent<UIComponent>())
            ui->setUIDisplayMaskDefault(UIDisplayMask(mask), 1);
    }
}

Vec2d QK_UIWidgetGroup::getAbsolutePosition() const
{
    return GetActor() ? GetActor()->get2DPos() : Vec2d(0.0f, 0.0f);
}

// Moves the group to a world position. For a bound group the bind's offset is recomputed as well,
// because a new actor position alone would leave the bind holding the old offset. With setInitial
// the starting values move too.
void QK_UIWidgetGroup::setAbsolutePosition(const Vec2d& pos, bool setInitial)
{
    Actor* group = GetActor();
    if (!group)
        return;
    Bind* bind = group->getParentBind();
    Actor* parent = bind ? group->getParent().getActor() : nullptr;
    if (parent)
    {
        if (Actor* above = parent->getParent().getActor())
            parent = above;
        Vec3d local;
        f32 angle = 0.0f;
        if (parent->getChildrenBindHandler().computeLocalCoordinates(
                    bind, Vec3d(pos.m_x, pos.m_y, group->getDepth()), group->getAngle(), local, angle))
        {
            // Only x and y come from the computation; the bind keeps its depth offset, so moving a
            // widget does not change its layering.
            local.m_z = bind->m_positionOffset.m_z;
            bind->setPosOffset(local);
            if (setInitial)
                bind->setInitialPositionOffset(local);
        }
    }
    group->set2DPos(pos);
    // The initial depth is read back and kept, so just the initial x and y change.
    if (setInitial)
        group->setWorldInitialPos(Vec3d(pos.m_x, pos.m_y, group->getBoundWorldInitialPos(0).m_z), 0, nullptr, 0);
}

} // namespace QAN
