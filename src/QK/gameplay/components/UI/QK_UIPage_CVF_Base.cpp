/*
 * Runs a carousel menu page on a fixed row of slots, each tied to an anchor, over a ring of cover
 * entries that wraps at both ends. Cover actors are few and reused: they sit in a pool, are taken
 * for a slot by type, and go back when a scroll pushes them off the row. Preparing comes in two
 * steps, the pool first and then the binding to the page, before the page enters. Input asks for a
 * scroll, a tape plays it, and the tape's stop shifts the slots by three and restores the focus.
 */
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"

#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/Managers/UI/QK_UICoverWidgetFactory.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CVFArrow.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UIMenu.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_CVF_Base, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_CVF_Base)
QAN_IMPLEMENT_CREATION(QK_UIPage_CVF_Base_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_CVF_Base_Template)

ActorComponent* QK_UIPage_CVF_Base_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_CVF_Base();
}

namespace
{
// The anchor of each slot; the two outermost slots on each side wait in the
// pool, out of view.
const EAnchorID s_slotAnchors[QK_UIPage_CVF_Base::s_slotCount] = {
        UI_ANCHOR_CVF_POOL,         UI_ANCHOR_CVF_POOL,        UI_ANCHOR_CVF_OUTLEFT,     UI_ANCHOR_CVF_FARLEFT,
        UI_ANCHOR_CVF_MIDDLELEFT,   UI_ANCHOR_CVF_BORDERLEFT,  UI_ANCHOR_CVF_COVERLEFT,   UI_ANCHOR_CVF_COVERCENTER,
        UI_ANCHOR_CVF_COVERRIGHT,   UI_ANCHOR_CVF_BORDERRIGHT, UI_ANCHOR_CVF_MIDDLERIGHT, UI_ANCHOR_CVF_FARRIGHT,
        UI_ANCHOR_CVF_OUTRIGHT,     UI_ANCHOR_CVF_POOL,        UI_ANCHOR_CVF_POOL,
};

// The tapes setUpTapes resolves by label. The four scroll labels must stay the ones startScroll
// builds, since finishScroll reads the direction back from the tape's name.
const char* const s_pageTapes[] = {"SCROLL_FORWARD", "SCROLL_FORWARD_FAST", "SCROLL_BACKWARD", "SCROLL_BACKWARD_FAST",
                                   "EXIT_FORWARD",   "HOME",                "SHOP_FILTER_UPDATE"};

QK_UIWidgetGroupMenu* menuOf(const Actor* actor)
{
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
}

// The held left or right direction under the carousel's own names. The
// game's menu map names its held directions as every other menu reads them;
// the carousel counts those toward its fast turn too.
u32 heldDirectionId(const StringID& action)
{
    const u32 id = action.getId();
    if (id == MenuAction::LeftHeld)
        return QK_UIPage_CVF_Base::s_dpadLeftHold;
    if (id == MenuAction::RightHeld)
        return QK_UIPage_CVF_Base::s_dpadRightHold;
    return id;
}

// No configuration counts as no, which leaves the L and R buttons and the fast turn off in
// dispatchInput.
bool loadGame()
{
    const XMLConfig* config = Singletons::get()->m_Config;
    return config && config->m_loadGame != 0;
}
} // namespace

QK_UIPage_CVF_Base::QK_UIPage_CVF_Base() = default;
QK_UIPage_CVF_Base::~QK_UIPage_CVF_Base() = default;

QK_UIWidgetGroupMenu_Cover* QK_UIPage_CVF_Base::coverOf(const Actor* actor)
{
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu_Cover>() : nullptr;
}

// Null for a slot out of range, an empty slot, or an actor without a cover component, so callers
// test one pointer for the three cases.
QK_UIWidgetGroupMenu_Cover* QK_UIPage_CVF_Base::getSlotCover(u32 slot) const
{
    return slot < m_actorsCarousel.size() ? coverOf(m_actorsCarousel[slot].m_widgetActor) : nullptr;
}

// ---------------------------------------------------------------- preparing

void QK_UIPage_CVF_Base::prepareCoverPool()
{
    // The anchors and the slots are appended to their lists, not replaced: unprepareCoverflow has
    // to empty them before this runs a second time.
    initAnchors();
    buildCoverList(-1);
    buildPool();
    initCarousel();
    prepareMenuAssets();
    m_triggeredPoolPrepare = 1;
}

// Collects the anchors found in the page's own scene, which snapToAnchor and getAnchor then search
// by id. The link to an actor is dropped first, so that no anchor starts out pointing at a cover
// of an earlier use.
void QK_UIPage_CVF_Base::initAnchors()
{
    const Scene* scene = GetActor() ? GetActor()->getScene() : nullptr;
    if (!scene)
        return;
    for (Actor* actor : scene->m_ActorsList)
        if (QK_UIAnchor* anchor = actor ? actor->GetComponent<QK_UIAnchor>() : nullptr)
        {
            anchor->m_associatedActor = nullptr;
            m_anchors.push_back(anchor);
        }
}

void QK_UIPage_CVF_Base::initCarousel()
{
    for (u32 i = 0; i < s_slotCount; ++i)
    {
        m_actorsCarousel.push_back(QK_WidgetCover());
        assignAnchor(i);
    }
}

void QK_UIPage_CVF_Base::assignAnchor(u32 slot)
{
    // Both bounds count: the slot must already exist in the carousel, and the anchor table has no
    // entry past s_slotCount.
    if (slot < m_actorsCarousel.size() && slot < s_slotCount)
        m_actorsCarousel[slot].m_anchor = s_slotAnchors[slot];
}

void QK_UIPage_CVF_Base::formatCoverName(String8& name, ECoverType /*type*/) const
{
    // Named by the count of every pooled actor, whatever its type, so the
    // names stay unique in the page's world.
    if (m_coverPool.empty())
        name = String8("ui_widget_cover");
    else
        name.setTextFormat("ui_widget_cover@%u", u32(m_coverPool.size()));
}

void QK_UIPage_CVF_Base::fillPool(ECoverType type, u32 count)
{
    QK_UICoverWidgetFactory* factory = QK_UICoverWidgetFactory::s_instance;
    World* world = GetActor() ? GetActor()->getWorld() : nullptr;
    for (u32 i = 0; i < count && factory; ++i)
    {
        String8 name;
        formatCoverName(name, type);
        // An actor the factory fails to give is not pooled. The pool's size then stays as it was,
        // and the next try uses the same name again.
        if (Actor* actor = factory->duplicateCoverWidget(type, name, world))
            m_coverPool.push_back(actor);
    }
}

// Rebuilds the pool from the covers already present in the page's scene. The old list is dropped
// even when there is no scene, which leaves the pool empty.
void QK_UIPage_CVF_Base::initCoverPool()
{
    m_coverPool.clear();
    const Scene* scene = GetActor() ? GetActor()->getScene() : nullptr;
    if (!scene)
        return;
    for (Actor* actor : scene->m_ActorsList)
        if (coverOf(actor))
            m_coverPool.push_back(actor);
}

// Polls the loading of the pooled actors. An empty pool is ready; one null entry, one actor still
// loading, or one widget group with elements missing is enough to answer no.
bool QK_UIPage_CVF_Base::isPoolReady() const
{
    for (const Actor* actor : m_coverPool)
    {
        if (!actor || actor->isAsyncLoading())
            return false;
        const QK_UIWidgetGroup* group = actor->GetComponent<QK_UIWidgetGroup>();
        if (group && !group->areElementsLoaded())
            return false;
    }
    return true;
}

void QK_UIPage_CVF_Base::prepareCoverflow()
{
    // Binding comes first because it registers the covers' widgets with the page and moves them to
    // the pool anchor. It changes no slot: setUp fills those on entering.
    bindPoolActors();
    initEnteringCover();
    setUpTapes();
    m_buttonsOver.clear();
    m_triggeredPrepare = 1;
}

void QK_UIPage_CVF_Base::bindPoolActors()
{
    Actor* page = GetActor();
    if (!page)
        return;
    for (Actor* actor : m_coverPool)
    {
        // An actor that already has a parent was bound by an earlier call. Skipping it keeps its
        // widget from being registered twice and leaves it where it is.
        if (!actor || actor->getParentBind())
            continue;
        actor->createParentBind(0, page, Bind::Root, StringID::InvalidId, 0, Bind::PropInherit_UseChild, 0, 1);
        if (QK_UIWidgetGroupMenu* widget = menuOf(actor))
            registerWidget(widget);
        // Done after the bind, since setPosition writes an offset from the page for a bound actor
        // and a world position for a free one.
        snapToAnchor(actor, UI_ANCHOR_CVF_POOL);
    }
}

void QK_UIPage_CVF_Base::initEnteringCover()
{
    // -1 means that no entering cover was set yet; a value set earlier is kept.
    if (m_enteringCover == -1)
        setEnteringCover(1);
}

void QK_UIPage_CVF_Base::setUpTapes()
{
    if (!m_tapeCase)
        return;
    for (const char* label : s_pageTapes)
        m_tapeCase->forceResolve(String8(label));
}

// Takes the page back to its state before prepareCoverPool. The slots hand their covers to the
// pool first, so that the single loop over the pool below reaches those covers too. The index of
// the last highlighted cover is not reset here.
void QK_UIPage_CVF_Base::unprepareCoverflow()
{
    for (u32 s = 0; s < m_actorsCarousel.size(); ++s)
    {
        // The groups are three slots wide, so each begins at a multiple of three: with fifteen
        // slots, 0, 3, 6, 9 and 12.
        if (s % 3 == 0)
        {
            unPrepareGroup(ECarouselPos(s));
            unprepareExpand(ECarouselPos(s));
        }
        discardCoverWidget(s);
    }
    m_actorsCarousel.clear();
    m_anchors.clear();
    m_coverList.clear();
    for (Actor*& actor : m_coverPool)
    {
        if (!actor || actor->isDestructionRequested())
            continue;
        // Unregistered and unbound before the destruction is asked for, so the page keeps no
        // pointer to a widget that is about to go.
        if (QK_UIWidgetGroupMenu* widget = menuOf(actor))
            unregisterWidget(widget);
        actor->unbindFromParent();
        actor->requestDestruction();
        actor = nullptr;
    }
    m_coverPool.clear();
    // The highlighted cover was one of the pool's actors; the pointer must not outlive it.
    m_currentHighlightedCover = nullptr;
    m_triggeredPoolPrepare = 0;
    m_triggeredPrepare = 0;
}

// ---------------------------------------------------------------- entering and leaving

void QK_UIPage_CVF_Base::onEnterBegin()
{
    // A negative entering cover, such as the unset -1, starts the ring at its first entry.
    setUp(u32(m_enteringCover < 0 ? 0 : m_enteringCover));
    updateCoverActorsPosition();
    // setUp has already set the arrows once; with the flag cleared, the next Update sets them
    // again, after the page's own entering code has run.
    m_hasCheckArrowAvailability = 0;
    QK_UIPage::onEnterBegin();
}

void QK_UIPage_CVF_Base::placeCovers(u32 center)
{
    // Slot s shows the entry that lies s - s_centerSlot places from the centre, so the slot before
    // the central one shows the entry before it. An invalid descriptor leaves its slot empty.
    for (u32 s = 0; s < m_actorsCarousel.size(); ++s)
    {
        const QK_CoverDescriptor desc = getRelativeCoverDesc(center, s32(s) - s32(s_centerSlot));
        if (desc.isValid())
            assignCoverToWidget(desc, s);
        else
            m_actorsCarousel[s].m_widgetActor = nullptr;
    }
}

void QK_UIPage_CVF_Base::setUp(u32 center)
{
    // The slots are filled first because enableGroup finds its covers through them. The centre
    // group and both its neighbours are expanded, a state startScroll keeps up from one scroll to
    // the next.
    placeCovers(center);
    m_currentCenter = center;
    prepareGroup(CVF_CAROUSEL_GROUP_CENTER);
    prepareExpand(CVF_CAROUSEL_GROUP_CENTER);
    prepareExpand(CVF_CAROUSEL_GROUP_MIDDLERIGHT);
    prepareExpand(CVF_CAROUSEL_GROUP_MIDDLELEFT);
    enableGroup(CVF_CAROUSEL_GROUP_CENTER, 1);
    checkArrowAvailability();
}

void QK_UIPage_CVF_Base::onEnterEnd()
{
    // The highlight is chosen before the base page ends its entering, so that
    // initCurrentFocusedWidget can find the cover from then on.
    initializeCurrentHighlighted();
    QK_UIPage::onEnterEnd();
}

void QK_UIPage_CVF_Base::onExitBegin()
{
    setUpTapes();
    QK_UIPage::onExitBegin();
}

void QK_UIPage_CVF_Base::onExitEnd()
{
    QK_UIPage::onExitEnd();
    // Kept as a place from 0 to 2 in the centre group, not as an actor. If the highlighted cover
    // is not in that group it becomes -1, and getDefaultHighlighted then picks the first enabled
    // cover.
    m_lastCoverHighlighted = getCoverId(m_currentHighlightedCover);
}

void QK_UIPage_CVF_Base::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    if (!m_hasCheckArrowAvailability)
        checkArrowAvailability();
    if (m_fastScrollActivated || m_fastScrollRequested)
    {
        // A hold is sent on every frame the direction stays down: a frame
        // without one means it was let go, and the next hold starts afresh.
        // Otherwise a short tap left the request set and the time counting
        // while the remote rested, and the next tap turned fast at once and
        // kept the focused cover from ever lighting.
        if (m_fastScrollHeld)
            m_fastScrollTimer += dt;
        else
            stopFastScroll();
    }
    // Valid for one frame: checkFastScroll raises it again when the next hold arrives.
    m_fastScrollHeld = 0;
}

void QK_UIPage_CVF_Base::stopFastScroll()
{
    m_fastScrollActivated = 0;
    m_fastScrollRequested = 0;
    m_fastScrollTimer = 0.0f;
}

// ---------------------------------------------------------------- ring

QK_CoverDescriptor QK_UIPage_CVF_Base::getRelativeCoverDesc(u32 center, s32 offset) const
{
    // Wraps in both directions, and an empty ring gives a default descriptor. The remainder of a
    // negative number is negative, hence the correction: with 10 entries, centre 0 and offset -7,
    // -7 % 10 stays -7 and becomes 3.
    if (m_coverList.empty())
        return QK_CoverDescriptor();
    const s64 size = s64(m_coverList.size());
    s64 at = (s64(center) + s64(offset)) % size;
    if (at < 0)
        at += size;
    return m_coverList[u32(at)];
}

// Finds the entry by comparing descriptors, so if two entries of the list are equal the lower
// index is returned. -1 when the ring is empty.
s32 QK_UIPage_CVF_Base::getRelativeCoverDescIdx(u32 center, s32 offset) const
{
    const QK_CoverDescriptor desc = getRelativeCoverDesc(center, offset);
    for (u32 i = 0; i < m_coverList.size(); ++i)
        if (m_coverList[i] == desc)
            return s32(i);
    return -1;
}

// The first entry of that type; an id of -1 accepts any id. -1 is also the answer when nothing
// matches.
s32 QK_UIPage_CVF_Base::findCoverDesc(ECoverType type, s32 id) const
{
    for (u32 i = 0; i < m_coverList.size(); ++i)
        if (m_coverList[i].m_coverType == type && (id == -1 || m_coverList[i].m_coverId == id))
            return s32(i);
    return -1;
}

// The place of an actor in the centre group, 0 for the left cover to 2 for the right one. An actor
// in any other slot gives -1, as does null.
s32 QK_UIPage_CVF_Base::getCoverId(const Actor* actor) const
{
    if (!actor)
        return -1;
    for (u32 i = 0; i < 3; ++i)
    {
        const u32 slot = CVF_CAROUSEL_GROUP_CENTER + i;
        if (slot < m_actorsCarousel.size() && m_actorsCarousel[slot].m_widgetActor == actor)
            return s32(i);
    }
    return -1;
}

// ---------------------------------------------------------------- covers

u32 QK_UIPage_CVF_Base::getNbCoverInPool(ECoverType type) const
{
    // CVF_COVERTYPE_NONE stands for no filter here. Covers held by a slot are not counted, because
    // getCoverFromPool takes them out of the list.
    if (type == CVF_COVERTYPE_NONE)
        return u32(m_coverPool.size());
    u32 count = 0;
    for (const Actor* actor : m_coverPool)
        if (const QK_UIWidgetGroupMenu_Cover* cover = coverOf(actor))
            count += cover->getCoverType() == type ? 1u : 0u;
    return count;
}

// Searched from the end, where discardCoverWidget adds, so the cover given back last is the first
// of its type to be used again. It leaves the pool here and belongs to its slot until it is
// discarded; two slots can therefore not share one.
Actor* QK_UIPage_CVF_Base::getCoverFromPool(ECoverType type)
{
    for (u32 i = u32(m_coverPool.size()); i-- > 0;)
    {
        const QK_UIWidgetGroupMenu_Cover* cover = coverOf(m_coverPool[i]);
        if (cover && cover->getCoverType() == type)
        {
            Actor* actor = m_coverPool[i];
            m_coverPool.erase(m_coverPool.begin() + i);
            return actor;
        }
    }
    return nullptr;
}

void QK_UIPage_CVF_Base::assignCoverToWidget(const QK_CoverDescriptor& desc, u32 slot)
{
    if (slot >= m_actorsCarousel.size())
        return;
    // Null when the pool has no cover of this type left. The slot then stays empty until
    // fillEmptySlots tries again, and setCoverSpecificData is still called, with a null actor.
    Actor* actor = getCoverFromPool(desc.m_coverType);
    m_actorsCarousel[slot].m_widgetActor = actor;
    setCoverSpecificData(desc, actor);
}

void QK_UIPage_CVF_Base::discardCoverWidget(u32 slot)
{
    if (slot >= m_actorsCarousel.size() || !m_actorsCarousel[slot].m_widgetActor)
        return;
    Actor* actor = m_actorsCarousel[slot].m_widgetActor;
    if (QK_UIWidgetGroupMenu* widget = menuOf(actor))
    {
        // Through Enabled to Disabled: it leaves any focus or highlight.
        widget->setEnable(true);
        widget->setEnable(false);
        // Undoes the hiding that updateCoverWidgetState applies in a short ring, so a reused cover
        // does not come back invisible.
        widget->showWidget(View::MASKID_ALL);
        widget->onBecomeInactive();
    }
    // Runs while the slot still holds its actor, since it is given the slot's number alone. The
    // slot is emptied last.
    cleanCoverSpecificData(slot);
    // The highlight record keeps a cover the ring gave back: the next cover
    // to take the highlight resets it and takes its place. Forgetting it
    // would leave no highlight to hand over, and the next covers to light
    // would all stay lit and all count as under the pointer.
    m_coverPool.push_back(actor);
    snapToAnchor(actor, UI_ANCHOR_CVF_POOL);
    m_actorsCarousel[slot].m_widgetActor = nullptr;
}

void QK_UIPage_CVF_Base::updateCoverActorsPosition()
{
    for (u32 s = 0; s < m_actorsCarousel.size(); ++s)
    {
        Actor* actor = m_actorsCarousel[s].m_widgetActor;
        if (actor)
            updateCoverWidgetState(s);
        // Called for empty slots too: with a null actor nothing moves, but the anchor forgets the
        // cover it had before.
        snapToAnchor(actor, m_actorsCarousel[s].m_anchor);
    }
}

void QK_UIPage_CVF_Base::updateCoverWidgetState(u32 slot)
{
    // Covers of the centre group keep their state. The others are disabled, and so are the covers
    // that have just been scrolled out of the centre.
    if (isInGroup(slot, CVF_CAROUSEL_GROUP_CENTER))
        return;
    QK_UIWidgetGroupMenu_Cover* cover = getSlotCover(slot);
    if (!cover || !cover->m_isAvailable)
        return;
    // With fewer than four entries the side groups repeat the centre ones.
    if (m_coverList.size() < 4)
        cover->showWidget(View::MASKID_NONE);
    // DPadGoRight relies on this: a disabled cover to the right of the focused one tells it that
    // the group ends there and the carousel must turn.
    cover->setEnable(false);
}

Actor* QK_UIPage_CVF_Base::getAnchor(EAnchorID id) const
{
    for (const QK_UIAnchor* anchor : m_anchors)
        if (anchor && anchor->m_anchorID == s32(id))
            return anchor->GetActor();
    return nullptr;
}

// Moves the actor and records it on the first anchor with this id. The pool anchor serves many
// covers, so it remembers just the last one sent there.
void QK_UIPage_CVF_Base::snapToAnchor(Actor* actor, EAnchorID id)
{
    if (actor)
        setPosition(actor, id);
    for (QK_UIAnchor* anchor : m_anchors)
        if (anchor && anchor->m_anchorID == s32(id))
        {
            anchor->m_associatedActor = actor;
            return;
        }
}

// Does nothing without an actor or an anchor of that id. The anchor gives x and y, while the actor
// keeps its own initial depth.
void QK_UIPage_CVF_Base::setPosition(Actor* actor, EAnchorID id)
{
    const Actor* anchor = getAnchor(id);
    if (!actor || !anchor)
        return;
    const Vec3d at = anchor->getPos();
    const f32 z = actor->getLocalInitialZ();
    if (Bind* bind = actor->getParentBind())
    {
        const Vec3d pagePos = GetActor() ? GetActor()->getPos() : Vec3d(0.0f, 0.0f, 0.0f);
        // World positions are in the current resolution and the bind's offset in the reference
        // one, so the difference is divided by the factor: 300 units from the page at a factor of
        // 1.5 become an offset of 200. A factor of 0 is taken as 1 to avoid the division.
        const f32 factor = Pickable::referenceToCurrentResolutionFactor();
        const f32 scale = factor != 0.0f ? 1.0f / factor : 1.0f;
        const Vec3d offset((at.m_x - pagePos.m_x) * scale, (at.m_y - pagePos.m_y) * scale, z);
        bind->setPosOffset(offset);
        bind->setInitialPositionOffset(offset);
        // Placed now, not at the next world update: the focus search of the
        // same frame reads the covers' positions.
        actor->updateWorldCoordinatesFromBoundParent();
    }
    else
    {
        actor->setPos(Vec3d(at.m_x, at.m_y, z));
        actor->setLocalInitialPos(Vec3d(at.m_x, at.m_y, z));
    }
}

void QK_UIPage_CVF_Base::enableGroup(ECarouselPos group, int enable)
{
    // The group's value is its first slot. Covers that are not available are left as they are,
    // whichever way the group is switched.
    for (u32 s = u32(group); s < u32(group) + 3; ++s)
        if (QK_UIWidgetGroupMenu_Cover* cover = getSlotCover(s))
            if (cover->m_isAvailable)
                cover->setEnable(enable != 0);
}

// ---------------------------------------------------------------- scrolling

void QK_UIPage_CVF_Base::startScroll(bool right, ECarouselScrollMode mode)
{
    // Up to three entries fit in the centre group, so there is nothing to turn to. The arrows
    // follow the same limit in checkArrowAvailability.
    if (m_coverList.size() < 4)
        return;
    m_blockInputs = 1;
    const ECarouselPos side = right ? CVF_CAROUSEL_GROUP_MIDDLERIGHT : CVF_CAROUSEL_GROUP_MIDDLELEFT;
    // The arriving group is enabled before updateCurrentHighlighted runs below, because that one
    // passes over widgets that are not enabled and the highlight would stay on the leaving group.
    enableGroup(side, 1);
    prepareGroup(side);
    // Keeps the centre group and its two neighbours expanded after the shift. Going right, the far
    // right group becomes the middle right one and is prepared now; the middle left one moves out
    // to the far left and is released.
    unprepareExpand(right ? CVF_CAROUSEL_GROUP_MIDDLELEFT : CVF_CAROUSEL_GROUP_MIDDLERIGHT);
    unprepareExpand(right ? CVF_CAROUSEL_GROUP_FARLEFT : CVF_CAROUSEL_GROUP_FARRIGHT);
    prepareExpand(right ? CVF_CAROUSEL_GROUP_FARRIGHT : CVF_CAROUSEL_GROUP_FARLEFT);
    updateCurrentHighlighted(right ? CVF_DIRECTION_RIGHT : CVF_DIRECTION_LEFT);
    setUpTapes();
    // While this is null, onStop takes no player for the scroll's own.
    m_scrollTapePlayer = nullptr;
    const bool fast = mode == CVF_SCROLL_FAST;
    const String8 label(right ? (fast ? "SCROLL_FORWARD_FAST" : "SCROLL_FORWARD")
                              : (fast ? "SCROLL_BACKWARD_FAST" : "SCROLL_BACKWARD"));
    // Without a tape case the page reports its stop at once; the shift must
    // not wait for a stop that already happened.
    m_scrollTapePlayer = m_tapeCase ? playPageAnim(label, Transition_Max, false) : nullptr;
    if (!m_scrollTapePlayer)
    {
        m_blockInputs = 0;
        finishScroll(label);
    }
}

void QK_UIPage_CVF_Base::requestLeft(ECarouselScrollMode mode)
{
    startScroll(false, mode);
}

void QK_UIPage_CVF_Base::requestRight(ECarouselScrollMode mode)
{
    startScroll(true, mode);
}

void QK_UIPage_CVF_Base::onStop(const void* player)
{
    // Other tapes of the page stop here as well; the scroll's own player alone unlocks the input
    // and shifts the slots.
    if (player && player == static_cast<const void*>(m_scrollTapePlayer))
    {
        m_blockInputs = 0;
        const Tape* tape = m_scrollTapePlayer->getTape();
        // Cleared before the shift, so the same player cannot finish the scroll a second time.
        m_scrollTapePlayer = nullptr;
        finishScroll(tape ? tape->getName() : String8());
    }
    QK_UIPage::onStop(player);
}

void QK_UIPage_CVF_Base::finishScroll(const String8& tapeName)
{
    String8 name = tapeName;
    name.toUpper();
    // The orders in which the centre group's places are tried for the focus. After a forward
    // scroll the focus comes in from the left, so place 0 goes first; after a backward one it
    // comes in from the right, starting at place 2.
    static const s32 s_fromLeft[] = {0, 1, 2};
    static const s32 s_fromRight[] = {2, 1, 0};
    static const s32 s_home[] = {1, 2};
    static const s32 s_first[] = {0};
    // Matching a part of the name covers both speeds, as SCROLL_FORWARD_FAST contains
    // SCROLL_FORWARD. A name with neither scroll label moves the focus without shifting any slot.
    if (name.find("SCROLL_FORWARD") >= 0)
    {
        goRight(3);
        focusCenterFrom(s_fromLeft, 3);
    }
    else if (name.find("SCROLL_BACKWARD") >= 0)
    {
        goLeft(3);
        focusCenterFrom(s_fromRight, 3);
    }
    else if (name.find("HOME") >= 0)
        focusCenterFrom(s_home, 2);
    else
        focusCenterFrom(s_first, 1);
}

void QK_UIPage_CVF_Base::focusCenterFrom(const s32* order, u32 count)
{
    // The covers have changed places, so the grid is rebuilt before any coordinate is read from
    // it. If no candidate is enabled and in the grid, the focus indices stay unchanged.
    initNavigationGrid();
    for (u32 i = 0; i < count; ++i)
    {
        const QK_UIWidgetGroupMenu* widget = menuOf(
                CVF_CAROUSEL_GROUP_CENTER + u32(order[i]) < m_actorsCarousel.size()
                        ? m_actorsCarousel[CVF_CAROUSEL_GROUP_CENTER + u32(order[i])].m_widgetActor
                        : nullptr);
        u32 row = 0;
        u32 column = 0;
        if (widget && widget->isEnabled() && getWidgetCoordInNavigationGrid(widget, row, column))
        {
            m_currentFocusedLayout = row;
            m_currentFocusedIndex = column;
            return;
        }
    }
}

void QK_UIPage_CVF_Base::goRight(u32 count)
{
    const u32 size = u32(m_coverList.size());
    if (size == 0)
        return;
    m_currentCenter = (m_currentCenter + count) % size;
    // Must come before the loop, while the centre slots still hold the covers that are leaving.
    unPrepareGroup(CVF_CAROUSEL_GROUP_CENTER);
    // Going up, each cover moves to a slot that was emptied earlier. With a count of 3, slots 0 to
    // 2 go to the pool, slot 3 moves to 0, slot 6 to 3, and slots 12 to 14 end up empty. The
    // opposite order would overwrite covers that have not moved yet.
    for (u32 s = 0; s < m_actorsCarousel.size(); ++s)
    {
        if (isInGroup(s, CVF_CAROUSEL_GROUP_FARLEFT))
        {
            discardCoverWidget(s);
            continue;
        }
        if (s >= count)
            m_actorsCarousel[s - count].m_widgetActor = m_actorsCarousel[s].m_widgetActor;
        m_actorsCarousel[s].m_widgetActor = nullptr;
    }
    // The group that came in empty takes its covers here, with any slot a
    // short pool had left empty.
    fillEmptySlots();
    updateCoverActorsPosition();
}

void QK_UIPage_CVF_Base::goLeft(u32 count)
{
    const u32 size = u32(m_coverList.size());
    if (size == 0)
        return;
    // The size is added before the subtraction so that the unsigned value cannot fall below zero:
    // from centre 1 in a ring of 12, three back is (1 + 12 - 3) % 12 = 10.
    m_currentCenter = (m_currentCenter + size - (count % size)) % size;
    unPrepareGroup(CVF_CAROUSEL_GROUP_CENTER);
    // The mirror of goRight, walked downwards for the same reason: slots 12 to 14 go to the pool,
    // slot 11 moves to 14, and slots 0 to 2 end up empty.
    for (u32 s = u32(m_actorsCarousel.size()); s-- > 0;)
    {
        if (isInGroup(s, CVF_CAROUSEL_GROUP_FARRIGHT))
        {
            discardCoverWidget(s);
            continue;
        }
        if (s + count < m_actorsCarousel.size())
            m_actorsCarousel[s + count].m_widgetActor = m_actorsCarousel[s].m_widgetActor;
        m_actorsCarousel[s].m_widgetActor = nullptr;
    }
    // The group that came in empty takes its covers here, with any slot a
    // short pool had left empty.
    fillEmptySlots();
    updateCoverActorsPosition();
}

void QK_UIPage_CVF_Base::fillEmptySlots()
{
    // A ring shorter than the fifteen slots shows some entries twice, and a
    // type's pool may run out before every copy has a cover. A slot left
    // empty so takes a cover once a shift has given one back, or the group
    // it reaches the centre with stays empty and holds no focus. The slots
    // nearest the centre go first; with a pool large enough the only empty
    // slots are those of the group the shift brought in, filled from the
    // centre outward as before.
    for (u32 distance = 0; distance <= s_centerSlot; ++distance)
        for (const s32 side : {-1, 1})
        {
            // At distance 0 both sides name the central slot, so one pass is enough. With the
            // centre at 7 the slots are tried in the order 7, 6, 8, 5, 9 and so on.
            if (distance == 0 && side == 1)
                continue;
            const s32 slot = s32(s_centerSlot) + side * s32(distance);
            if (slot < 0 || u32(slot) >= m_actorsCarousel.size() || m_actorsCarousel[u32(slot)].m_widgetActor)
                continue;
            const QK_CoverDescriptor desc = getRelativeCoverDesc(m_currentCenter, slot - s32(s_centerSlot));
            if (!desc.isValid())
                continue;
            assignCoverToWidget(desc, u32(slot));
            QK_UIWidgetGroupMenu_Cover* cover = getSlotCover(u32(slot));
            // startScroll could not enable a cover that was not there yet, so one that fills a gap
            // in the centre group is enabled here. Covers outside it get their state from
            // updateCoverActorsPosition, which the shifts call next.
            if (cover && cover->m_isAvailable && isInGroup(u32(slot), CVF_CAROUSEL_GROUP_CENTER))
                cover->setEnable(true);
        }
}

// ---------------------------------------------------------------- highlight and focus

void QK_UIPage_CVF_Base::updateCurrentHighlighted(ECarouselDirection direction)
{
    const bool left = direction == CVF_DIRECTION_LEFT;
    const ECarouselPos group = left ? CVF_CAROUSEL_GROUP_MIDDLELEFT : CVF_CAROUSEL_GROUP_MIDDLERIGHT;
    for (u32 i = 0; i < 3; ++i)
    {
        // Starts with the cover nearest the centre: going left tries places 2, 1, 0 of the middle
        // left group, going right 0, 1, 2 of the middle right one.
        const s32 index = left ? s32(2 - i) : s32(i);
        const u32 slot = u32(group) + u32(index);
        const QK_UIWidgetGroupMenu* widget =
                slot < m_actorsCarousel.size() ? menuOf(m_actorsCarousel[slot].m_widgetActor) : nullptr;
        if (widget && widget->isEnabled())
        {
            updateCurrentHighlighted(group, index);
            return;
        }
    }
}

void QK_UIPage_CVF_Base::updateCurrentHighlighted(ECarouselPos group, s32 index)
{
    QK_UIWidgetGroupMenu_Cover* focused = DynamicCast<QK_UIWidgetGroupMenu_Cover>(getCurrentFocusedWidget());
    const u32 slot = u32(group) + u32(index);
    QK_UIWidgetGroupMenu_Cover* next = index >= 0 && index < 3 ? getSlotCover(slot) : nullptr;
    // The focus is handed over from one cover to another. If it lies on another kind of widget, or
    // the target slot has no cover, nothing changes.
    if (!focused || !next)
        return;
    focused->loseFocus(0);
    next->gainFocus(0);
    u32 row = 0;
    u32 column = 0;
    if (getWidgetCoordInNavigationGrid(next, row, column))
    {
        m_currentFocusedLayout = row;
        m_currentFocusedIndex = column;
    }
}

Actor* QK_UIPage_CVF_Base::getDefaultHighlighted()
{
    // Without a remembered place, the first enabled cover of the centre group is taken. A
    // remembered one is used as it is, enabled or not, and gives null if its slot is empty.
    if (m_lastCoverHighlighted == -1)
    {
        for (u32 s = CVF_CAROUSEL_GROUP_CENTER; s < CVF_CAROUSEL_GROUP_CENTER + 3 && s < m_actorsCarousel.size(); ++s)
            if (const QK_UIWidgetGroupMenu* widget = menuOf(m_actorsCarousel[s].m_widgetActor))
                if (widget->isEnabled())
                    return m_actorsCarousel[s].m_widgetActor;
        return nullptr;
    }
    const u32 slot = u32(m_lastCoverHighlighted) + CVF_CAROUSEL_GROUP_CENTER;
    return slot < m_actorsCarousel.size() ? m_actorsCarousel[slot].m_widgetActor : nullptr;
}

void QK_UIPage_CVF_Base::initializeCurrentHighlighted()
{
    // The record is set before the cover gains the focus, so onButtonChange sees this cover as the
    // current one and has nothing to swap.
    m_currentHighlightedCover = getDefaultHighlighted();
    if (QK_UIWidgetGroupMenu_Cover* cover = coverOf(m_currentHighlightedCover))
        cover->gainFocus(0);
}

void QK_UIPage_CVF_Base::initCurrentFocusedWidget()
{
    // A highlighted cover that is missing from the navigation grid leaves the focus untouched; the
    // base page's choice is used just when there is no such widget at all.
    const QK_UIWidgetGroupMenu* widget = menuOf(m_currentHighlightedCover);
    u32 row = 0;
    u32 column = 0;
    if (widget && getWidgetCoordInNavigationGrid(widget, row, column))
    {
        m_currentFocusedLayout = row;
        m_currentFocusedIndex = column;
    }
    else if (!widget)
    {
        // No cover to highlight (an empty ring): the page's other buttons
        // must still be reachable with the D-pad.
        QK_UIPage::initCurrentFocusedWidget();
    }
}

void QK_UIPage_CVF_Base::onButtonCursorIn(const Actor* button, u32 player)
{
    // A button is listed once, however often the pointer reports it, which lets onButtonCursorOut
    // stop at the first match.
    bool known = false;
    for (const Actor* over : m_buttonsOver)
        known = known || over == button;
    if (!known)
        m_buttonsOver.push_back(button);
    if (!coverOf(button))
        return;
    // One cover of the centre group is lit at a time, so the others lose their focus. Entering a
    // button that is not a cover returns above and leaves them alone.
    for (u32 s = CVF_CAROUSEL_GROUP_CENTER; s < CVF_CAROUSEL_GROUP_CENTER + 3 && s < m_actorsCarousel.size(); ++s)
        if (m_actorsCarousel[s].m_widgetActor != button)
            if (QK_UIWidgetGroupMenu_Cover* other = getSlotCover(s))
                other->loseFocus(player);
}

void QK_UIPage_CVF_Base::onButtonCursorOut(const Actor* button, u32 /*player*/)
{
    for (u32 i = 0; i < m_buttonsOver.size(); ++i)
        if (m_buttonsOver[i] == button)
        {
            m_buttonsOver.erase(m_buttonsOver.begin() + i);
            return;
        }
}

bool QK_UIPage_CVF_Base::onButtonChange(const Actor* button, u32 player)
{
    // There must be a cover to take over from: until initializeCurrentHighlighted has set one,
    // changes are refused, as are a null button and the button already highlighted.
    if (!button || button == m_currentHighlightedCover || !m_currentHighlightedCover)
        return false;
    Actor* old = m_currentHighlightedCover;
    if (QK_UIWidgetGroupMenu_Cover* cover = coverOf(old))
    {
        cover->returnToEnabled(player);
        // The old cover leaves the list and the new button joins it, so the count
        // checkButtonsOverStillValid reads does not grow with each change.
        onButtonCursorOut(old, player);
        onButtonCursorIn(button, player);
    }
    u32 row = 0;
    u32 column = 0;
    if (const QK_UIWidgetGroupMenu* widget = menuOf(button))
        if (getWidgetCoordInNavigationGrid(widget, row, column))
        {
            m_currentFocusedLayout = row;
            m_currentFocusedIndex = column;
        }
    // The page keeps the actor, not a const view: it is one of its own.
    m_currentHighlightedCover = const_cast<Actor*>(button);
    return true;
}

bool QK_UIPage_CVF_Base::checkButtonsOverStillValid()
{
    // The list is walked on a copy: dropping an entry changes it.
    const vector<const Actor*> over = m_buttonsOver;
    for (const Actor* button : over)
    {
        const QK_UIWidgetGroupMenu* widget = menuOf(button);
        const QK_UIWidgetState* state = widget ? widget->getCurrentState() : nullptr;
        // An entry is dropped when its state is known and is none of the three lit ones. One
        // without a widget or a state stays in the list. The answer is whether at least three
        // entries remain.
        if (state && (state->m_ID != ST_Focused && state->m_ID != ST_Highlighted && state->m_ID != ST_Selected))
            onButtonCursorOut(button, 0);
    }
    return m_buttonsOver.size() >= 3;
}

bool QK_UIPage_CVF_Base::isCursorOnArrow() const
{
    for (const Actor* button : m_buttonsOver)
        if (button && button->GetComponent<QK_UIWidgetGroupMenu_CVFArrow>())
            return true;
    return false;
}

// ---------------------------------------------------------------- input

bool QK_UIPage_CVF_Base::dispatchInput(QK_PlayerId player, const StringID& action, PadType padType)
{
    if (player != PLAYER_0)
        return false;
    // Done before the base page handles the action, since that may lead to DPadGoLeft or
    // DPadGoRight, which choose the scroll's speed from this flag. Any action but a held left or
    // right ends the fast turn.
    const u32 id = heldDirectionId(action);
    if (m_fastScrollActivated && id != s_dpadRightHold && id != s_dpadLeftHold)
        stopFastScroll();
    if (!QK_UIPage::dispatchInput(player, action, padType))
        return false;
    const QK_UIInputManager* input = QK_UIInputManager::getptr();
    // A D-pad press while the pointer still has priority clears the buttons counted as under it,
    // so that the two ways of pointing do not mix.
    if (isDPadAction(action) && input && input->getInputPriority() == EInputPriority_Cursor)
        resetButtonsOver(player);
    if (loadGame())
    {
        checkLRButtons(player, action);
        checkFastScroll(player, action);
    }
    return true;
}

void QK_UIPage_CVF_Base::checkLRButtons(QK_PlayerId player, const StringID& action)
{
    if (player != PLAYER_0)
        return;
    if (action.getId() == s_buttonL)
        requestLeft(CVF_SCROLL_STANDARD);
    else if (action.getId() == s_buttonR)
        requestRight(CVF_SCROLL_STANDARD);
}

void QK_UIPage_CVF_Base::checkFastScroll(QK_PlayerId player, const StringID& action)
{
    if (player != PLAYER_0 || !m_DPadNavigationAllow)
        return;
    const u32 id = heldDirectionId(action);
    // Fast turning works from a focused cover alone: any other action, or a focus on another
    // widget, starts the count from zero.
    if (!DynamicCast<QK_UIWidgetGroupMenu_Cover>(getCurrentFocusedWidget()) ||
        (id != s_dpadLeftHold && id != s_dpadRightHold))
    {
        stopFastScroll();
        return;
    }
    m_fastScrollRequested = 1;
    m_fastScrollHeld = 1;
    // Update adds up the time between holds. The first hold makes the request, s_fastScrollDelay
    // must pass to activate it, and from then on one step is made each time s_fastScrollStep has
    // passed. As this test comes before the activation below, the first step also waits a full
    // s_fastScrollStep.
    if (m_fastScrollActivated && m_fastScrollTimer > s_fastScrollStep)
    {
        if (GetActor())
            QAN_LOG_INFO("page '%s': fast scroll step %s", GetActor()->getUserFriendly().cStr(),
                         id == s_dpadLeftHold ? "left" : "right");
        if (id == s_dpadLeftHold)
            DPadGoLeft();
        else
            DPadGoRight();
        m_fastScrollTimer = 0.0f;
    }
    if (!m_fastScrollActivated && m_fastScrollRequested && m_fastScrollTimer > s_fastScrollDelay)
    {
        m_fastScrollActivated = 1;
        m_fastScrollTimer = 0.0f;
    }
}

void QK_UIPage_CVF_Base::DPadGoLeft()
{
    if (!m_DPadNavigationAllow)
        return;
    const QK_UIWidgetGroupMenu* focused = getCurrentFocusedWidget();
    // Place 0 is the left edge of the centre group, where a move left turns the carousel.
    // Elsewhere the focus moves as on any other page.
    if (focused && getCoverId(focused->GetActor()) == 0)
        requestLeft(m_fastScrollActivated ? CVF_SCROLL_FAST : CVF_SCROLL_STANDARD);
    else
        QK_UIPage::DPadGoLeft();
}

void QK_UIPage_CVF_Base::DPadGoRight()
{
    if (!m_DPadNavigationAllow)
        return;
    const QK_UIWidgetGroupMenu* focused = getCurrentFocusedWidget();
    const s32 index = focused ? getCoverId(focused->GetActor()) : -1;
    // The slot to the right of the focused cover. With the centre group at slot 6, place 0 gives 7
    // and place 2 gives 9, the first slot of the next group, which is disabled and so causes a
    // turn. A focus outside the group counts as -1 and gives slot 6.
    const u32 next = u32(index + 1 + s32(CVF_CAROUSEL_GROUP_CENTER));
    const QK_UIWidgetGroupMenu* nextWidget =
            next < m_actorsCarousel.size() ? menuOf(m_actorsCarousel[next].m_widgetActor) : nullptr;
    if (!nextWidget || !nextWidget->isEnabled())
        requestRight(m_fastScrollActivated ? CVF_SCROLL_FAST : CVF_SCROLL_STANDARD);
    else
        QK_UIPage::DPadGoRight();
}

void QK_UIPage_CVF_Base::updateCarouselHelp(u32& currentPrior, int& delayPrior, u32 validateId, u32 navigateId,
                                            u32 remoteId)
{
    const QK_UIInputManager* input = QK_UIInputManager::getptr();
    const u32 priority = input ? u32(input->getInputPriority()) : 0u;
    // The lines are written again on a change of priority or while an update is pending. Both
    // values belong to the caller and must be kept between calls.
    if (priority == currentPrior && !delayPrior)
        return;
    currentPrior = priority;
    if (priority == u32(EInputPriority_DPad))
    {
        // With the D-pad in use the lines are left alone and the update stays pending, so the
        // first call made under another priority gets past the test above and writes them.
        delayPrior = 1;
        return;
    }
    delayPrior = 0;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    modules->switchAlternateHelp(HELP_WIDGET_MAIN, 0);
    modules->updateLines(HELP_WIDGET_MAIN, LocalisationId(validateId), LocalisationId(navigateId),
                         LocalisationId::Invalid, LocalisationId::Invalid);
    modules->switchAlternateHelp(HELP_WIDGET_REMOTE, 1);
    modules->updateAlternateLine(HELP_WIDGET_REMOTE, LocalisationId(remoteId));
}

void QK_UIPage_CVF_Base::enterCarouselHelp(u32& currentPrior, int& delayPrior, u32 validateId, u32 navigateId,
                                           u32 remoteId)
{
    const QK_UIInputManager* input = QK_UIInputManager::getptr();
    currentPrior = input ? u32(input->getInputPriority()) : 0u;
    // The priority has just been stored, so updateCarouselHelp would see no change and return; the
    // pending mark makes it go on.
    delayPrior = 1;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        modules->showHelpWidget(HELP_WIDGET_REMOTE);
        modules->showHelpWidget(HELP_WIDGET_MAIN);
    }
    updateCarouselHelp(currentPrior, delayPrior, validateId, navigateId, remoteId);
}

void QK_UIPage_CVF_Base::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    if (const auto* arrow = DynamicCast<QK_UIArrowSelected>(event))
    {
        if (arrow->m_arrowType == QK_UIArrowSelected::CVF_ARROW_LEFT)
            requestLeft(CVF_SCROLL_STANDARD);
        else if (arrow->m_arrowType == QK_UIArrowSelected::CVF_ARROW_RIGHT)
            requestRight(CVF_SCROLL_STANDARD);
    }
}

// ---------------------------------------------------------------- arrows

void QK_UIPage_CVF_Base::checkArrowAvailability()
{
    // Four entries or more, the same limit as in startScroll: with three the arrows are switched
    // off, since a scroll would be refused.
    enableArrowNavigation(m_coverList.size() > 3 ? 1 : 0);
    m_hasCheckArrowAvailability = 1;
}

void QK_UIPage_CVF_Base::enableArrowNavigation(int enable)
{
    for (QK_UIWidgetGroupMenu* widget : m_widgets)
        if (auto* arrow = DynamicCast<QK_UIWidgetGroupMenu_CVFArrow>(widget))
        {
            // Disabled as well as hidden, so an arrow that cannot be seen is not left enabled
            // either.
            arrow->setEnable(enable != 0);
            arrow->showWidget(enable ? View::MASKID_ALL : View::MASKID_NONE);
        }
}

} // namespace QAN
