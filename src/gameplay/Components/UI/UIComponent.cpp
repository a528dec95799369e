/*
 * Decides whether a UI actor is shown, runs its show and hide transitions, and offers lookups,
 * cloning and placement over the actors' bind hierarchy. Update first adapts the placement, then
 * checkDisplayState combines m_wantDisplay, the mask flag and the parent's state into a wish for
 * updateState. That method steps the display state in m_UIState, but the actor's activation
 * callbacks complete the cycle: onBecomeActive sets Showing and onBecomeInactive sets Hidden.
 * updateTransition turns the clock, spring and fade cursor prepared by setIsInTransition into
 * scale, position and EventShow.
 */
#include "gameplay/Components/UI/UIComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/display/FontTextArea.h"
#include "engine/events/EngineEvents.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldUpdate.h"
#include "gameplay/Components/UI/TextAnimScaleComponent.h"
#include "gameplay/Components/UI/UIComponent_Template.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/BinaryClone.h"

#include <cmath>
#include <cstdarg>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIComponent)
QAN_IMPLEMENT_CREATION(UIComponent, mId_Serialization)

namespace UIComponentImpl
{
// Bind hierarchies are data: a deeper walk than this is a loop.
constexpr int kMaxDepth = 64;
thread_local int s_depth = 0;

// Counts up before the caller tests tooDeep, so the destructor balances the count on an early
// return too. The 65th nested level on a thread is the first refused.
struct DepthGuard
{
    DepthGuard() { ++s_depth; }
    ~DepthGuard() { --s_depth; }
    bool tooDeep() const { return s_depth > kMaxDepth; }
};

const vector<ObjectRef>& noChildren()
{
    static const vector<ObjectRef> s_none;
    return s_none;
}
} // namespace UIComponentImpl

UIComponent::UIComponent()
    : m_screenSpace(Pickable::s_screenSpaceReference), m_currentScreenSpace(Pickable::s_screenSpaceReference)
{
}

UIComponent::~UIComponent() = default;

void UIComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_useTransition);
        QAN_SERIALIZE_MEMBER(m_wantDisplay);
        FontTextArea::serializeEnumInRange(serializer, m_displayMaskDefault, UI_DisplayMask_None,
                                           UI_DisplayMask_MainAndRemote, "UI display mask");
    }
    serializer->closeCondition();
    if (serializer->meetsConditionFlags(flags, 0xC0))
        QAN_SERIALIZE_MEMBER(m_screenSpace);
    serializer->closeCondition();
}

const UIComponent_Template* UIComponent::getUITemplate() const
{
    return DynamicCast<UIComponent_Template>(m_template);
}

// ---------------------------------------------------------------- hierarchy

UIComponent* UIComponent::getUIComponent(ObjectRef ref)
{
    const Actor* actor = ActorRef(ref).getActor();
    return actor ? actor->GetComponent<UIComponent>() : nullptr;
}

ObjectRef UIComponent::getParentObject() const
{
    return m_actor ? ObjectRef(m_actor->getParent()) : ObjectRef::InvalidRef;
}

const vector<ObjectRef>& UIComponent::getChildObjectsList() const
{
    return m_actor ? m_actor->getChildrenBindHandler().getChildren() : UIComponentImpl::noChildren();
}

StringID UIComponent::getFriendlyID() const
{
    return m_actor ? m_actor->getUserFriendlyID() : StringID::Invalid;
}

// The first child with the ID settles the search: if it has no UI component the result is null,
// even when a later sibling shares the ID.
UIComponent* UIComponent::getChildComponent(StringID id) const
{
    for (ObjectRef ref : getChildObjectsList())
    {
        const Actor* child = ActorRef(ref).getActor();
        if (child && child->getUserFriendlyID() == id)
            return child->GetComponent<UIComponent>();
    }
    return nullptr;
}

// Searches depth first in list order, so a descendant wins over its ancestor. A child's own box is
// tested last, which lets a descendant be hit outside that box.
UIComponent* UIComponent::getChildComponentFromPosition(const Vec2d& pos, u32 required, u32 excluded) const
{
    const UIComponentImpl::DepthGuard depth;
    if (depth.tooDeep())
        return nullptr;
    // A copy: a lookup never changes the list, but its callers may.
    const vector<ObjectRef> children = getChildObjectsList();
    for (ObjectRef ref : children)
    {
        UIComponent* child = getUIComponent(ref);
        // A child that fails the state filter takes its whole subtree out of the search.
        if (!child || !child->m_actor || !child->matchUIState(required, excluded))
            continue;
        if (UIComponent* deeper = child->getChildComponentFromPosition(pos, required, excluded))
            return deeper;
        if (child->m_actor->getAABB().contains(pos))
            return child;
    }
    return nullptr;
}

UIComponent* UIComponent::getChildComponentToDirection(UIComponent* from, const Vec2d& dir, u32 required,
                                                       u32 excluded) const
{
    const f32 limit = f32(std::cos(1.0471975803375244));
    UIComponent* best = from;
    f32 bestDistance = 3.4028235e38f;
    const Vec2d origin = from ? from->getAbsolutePosition() : getAbsolutePosition();
    const vector<ObjectRef> children = getChildObjectsList();
    for (ObjectRef ref : children)
    {
        UIComponent* candidate = getUIComponent(ref);
        if (!candidate || candidate == best || !candidate->matchUIState(required, excluded))
            continue;
        Vec2d v = candidate->getAbsolutePosition() - origin;
        const f32 d = std::sqrt(v.m_x * v.m_x + v.m_y * v.m_y);
        // A candidate at the origin is not normalised, which avoids a division by zero; its
        // near-zero vector then fails the limit.
        if (d > 0.00001f)
            v = Vec2d(v.m_x / d, v.m_y / d);
        if (v.m_x * dir.m_x + v.m_y * dir.m_y >= limit && d < bestDistance)
        {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

// Copies the model's actor into the model's own scene. A null result can also mean that the copy
// has no UI component, in which case its actor is already registered.
UIComponent* UIComponent::cloneChild(UIComponent* model)
{
    Actor* source = model ? model->m_actor : nullptr;
    Scene* scene = source ? source->getScene() : nullptr;
    if (!source || !scene)
        return nullptr;
    Actor* copy = new (MemoryId::mId_Gameplay) Actor();
    if (!copy)
        return nullptr;
    if (!BinaryClone(source, copy))
    {
        deleteCategory(copy);
        return nullptr;
    }
    // Its components know their actor before it loads, so that callers may
    // reach it through the component returned.
    for (ActorComponent* component : copy->getComponents())
        if (component)
            component->setActor(copy);
    copy->generateUniqueName(scene, source->getUserFriendly(), nullptr);
    copy->onCreate();
    scene->registerPickable(copy);
    return copy->GetComponent<UIComponent>();
}

// ---------------------------------------------------------------- placement

Vec2d UIComponent::getAbsolutePosition() const
{
    return m_actor ? m_actor->get2DPos() : Vec2d(0.0f, 0.0f);
}

// A bound actor needs its bind offset changed as well as its position, and that offset is in the
// parent's local space. With setInitial at 0 the initial placement stays as it was, which the
// slide in updateTransition relies on to find its target.
void UIComponent::setAbsolutePosition(const Vec2d& pos, int setInitial)
{
    if (!m_actor)
        return;
    Bind* bind = m_actor->getParentBind();
    const Actor* parent = bind ? ActorRef(bind->m_runtimeParent).getActor() : nullptr;
    if (parent)
    {
        Vec2d offset = pos - parent->get2DPos();
        parent->transformWorldVectorToLocal(offset);
        const Vec3d local(offset.m_x, offset.m_y, bind->m_initialPositionOffset.m_z);
        bind->setPosOffset(local);
        if (setInitial)
            bind->setInitialPositionOffset(local);
    }
    m_actor->set2DPos(pos);
    if (setInitial)
        m_actor->setWorldInitialPos(Vec3d(pos.m_x, pos.m_y, 0.0f), 0, nullptr, 1);
}

// The bind stores depth relative to the parent: depth 12 under a parent at 5 gives an offset of 7.
// The current x and y offsets are written into the initial offset along with it.
void UIComponent::setAbsoluteDepth(int depth)
{
    if (!m_actor)
        return;
    Bind* bind = m_actor->getParentBind();
    const Actor* parent = bind ? ActorRef(bind->m_runtimeParent).getActor() : nullptr;
    if (parent)
    {
        const Vec3d offset(bind->m_positionOffset.m_x, bind->m_positionOffset.m_y, f32(depth) - parent->getDepth());
        bind->setPosOffset(offset);
        bind->setInitialPositionOffset(offset);
    }
    m_actor->setDepth(f32(depth));
    m_actor->setWorldInitialZ(f32(depth), 0, nullptr);
}

int UIComponent::getAbsoluteDepth() const
{
    return m_actor ? int(m_actor->getDepth()) : 0;
}

// A 2D scale is converted here and converted back by getBaseScale, so the actor's 2D flag has to
// be the same for both calls.
void UIComponent::setBaseScale(const Vec2d& scale)
{
    const bool is2D = m_actor && m_actor->getIs2D();
    m_baseScale = is2D ? scale * Pickable::currentResolutionToReferenceFactor() : scale;
}

Vec2d UIComponent::getBaseScale() const
{
    const bool is2D = m_actor && m_actor->getIs2D();
    return is2D ? m_baseScale * Pickable::referenceToCurrentResolutionFactor() : m_baseScale;
}

// ---------------------------------------------------------------- text

void UIComponent::setText(const String8& text)
{
    if (UITextBox* box = m_actor ? m_actor->GetComponent<UITextBox>() : nullptr)
        box->setText(text, 0);
}

void UIComponent::setArgs(u32 count, ...)
{
    UITextBox* box = m_actor ? m_actor->GetComponent<UITextBox>() : nullptr;
    if (!box)
        return;
    va_list args;
    va_start(args, count);
    box->setArgs(count, args);
    va_end(args);
}

// ---------------------------------------------------------------- life cycle

void UIComponent::onActorLoaded(HotReloadType)
{
    if (!m_actor)
        return;
    // Set before the checks below, because both return early on a component that is not the
    // master. The 2D flag likewise has to precede checkComponentState.
    m_isMasterComponent = m_actor->GetComponent<UIComponent>() == this ? 1 : 0;
    if (const UIComponent_Template* t = getUITemplate())
        m_actor->setIs2D(t->m_is2D ? 1 : 0);
    if (!getParentComponent())
        m_wantDisplay = m_actor->isEnabled() ? 1 : 0;
    checkComponentState(1);
    checkDisplayState(0.0f);
    m_actor->registerEvent(EventQueryBackgroundBoxResizeAllowed::GetClassCRCStatic(), this);
}

void UIComponent::onFinalizeLoad()
{
    if (!m_actor)
        return;
    const UIComponent* parent = getParentComponent();
    if (!parent)
        m_wantDisplay = m_actor->isEnabled() ? 1 : 0;
    checkDisplayState(0.0f);
    m_baseScale = m_actor->getLocalInitialScale();
    // The child joins its parent's transition. A flag set on a grandparent arrives here if the
    // parent was finalized first.
    if (parent)
        m_useTransition |= parent->m_useTransition;
    if (m_isMasterComponent)
        applyViewMask(m_displayMaskDefault);
}

void UIComponent::Update(f32 dt)
{
    checkComponentState(0);
    checkDisplayState(dt);
}

void UIComponent::onBecomeActive()
{
    if (!m_isMasterComponent || !m_actor)
        return;
    // Has to precede setIsInTransition, which runs a first transition step at once, and that step
    // branches on the display state.
    setDisplayState(UI_STATE_Showing);
    if (m_useTransition)
        setIsInTransition(0);
    if (!getParentComponent())
        m_wantDisplay = 1;
    applyViewMask(m_displayMaskActive != UI_DisplayMask_None ? m_displayMaskActive : m_displayMaskDefault);
}

void UIComponent::onBecomeInactive()
{
    if (!m_isMasterComponent || !m_actor)
        return;
    // An interrupted show is ended and its hide begun before the state becomes Hidden, so
    // overrides of both hooks still get their calls.
    if (getDisplayState() == UI_STATE_Showing)
        onShowingEnd();
    if (getDisplayState() == UI_STATE_Showed)
        onHiddingBegin();
    setDisplayState(UI_STATE_Hidden);
    if (!getParentComponent() && !hasUIState(UI_STATE_IsMasked))
        m_wantDisplay = m_actor->isEnabled() ? 1 : 0;
    // A hide cut short by updateState left m_needReactive at 1, which turns this into a request
    // for a new show. The flag is cleared afterwards, or the request would be lost.
    setIsDisplay(m_needReactive || m_wantDisplay);
    m_needReactive = 0;
}

void UIComponent::onEvent(Event* event)
{
    if (auto* query = DynamicCast<EventQueryBackgroundBoxResizeAllowed>(event))
        if (hasUIState(UI_STATE_Hiding))
            query->m_isResizeAllowed = 0;
}

// ---------------------------------------------------------------- display

bool UIComponent::getIsDisplay() const
{
    return m_actor && m_actor->isActive() && !hasUIState(UI_STATE_Hiding);
}

void UIComponent::setIsDisplay(int display)
{
    // Reduced to 0 or 1 for the comparisons below. The early return needs wish and visible result
    // to agree, so a repeated request goes through while one is pending.
    display = display ? 1 : 0;
    if (m_wantDisplay == display && (getIsDisplay() ? 1 : 0) == display)
        return;
    m_wantDisplay = display;
    checkComponentState(0);
    checkDisplayState(0.0f);
}

// Masking hides the component without touching m_wantDisplay, so removing the mask restores what
// was last asked for.
void UIComponent::setIsMasked(int masked)
{
    if (hasUIState(UI_STATE_IsMasked) == (masked != 0))
        return;
    setUIState(UI_STATE_IsMasked, masked);
    checkDisplayState(0.0f);
}

void UIComponent::applyViewMask(UIDisplayMask mask)
{
    if (WorldUpdateElement* element = m_actor ? m_actor->getWorldUpdateElement() : nullptr)
        element->setViewMask(u32(mask));
}

// Writes the mask to the view at once, even if an active mask is in use. setUIDisplayMaskActive
// just stores its value, which is applied at the next onBecomeActive.
void UIComponent::setUIDisplayMaskDefault(UIDisplayMask mask, int recursive)
{
    if (recursive)
    {
        const UIComponentImpl::DepthGuard depth;
        if (!depth.tooDeep())
            for (ObjectRef ref : vector<ObjectRef>(getChildObjectsList()))
                if (UIComponent* child = getUIComponent(ref))
                    child->setUIDisplayMaskDefault(mask, recursive);
    }
    applyViewMask(mask);
    m_displayMaskDefault = mask;
}

void UIComponent::setUIDisplayMaskActive(UIDisplayMask mask, int recursive)
{
    if (recursive)
    {
        const UIComponentImpl::DepthGuard depth;
        if (!depth.tooDeep())
            for (ObjectRef ref : vector<ObjectRef>(getChildObjectsList()))
                if (UIComponent* child = getUIComponent(ref))
                    child->setUIDisplayMaskActive(mask, recursive);
    }
    m_displayMaskActive = mask;
}

UIDisplayMask UIComponent::getUIDisplayMask() const
{
    const WorldUpdateElement* element = m_actor ? m_actor->getWorldUpdateElement() : nullptr;
    return element ? UIDisplayMask(element->m_viewMask) : UI_DisplayMask_None;
}

// Keeps a single display bit set, as the switch in updateState needs. Going from 0x5 (Hidden and
// Item) to Showing gives 0x1004, with Item untouched.
void UIComponent::setDisplayState(u32 state)
{
    removeUIState(UI_STATE_DisplayMask);
    addUIState(state);
}

void UIComponent::checkDisplayState(f32 dt)
{
    if (!m_isMasterComponent || !m_actor)
        return;
    const UIComponentImpl::DepthGuard depth;
    if (depth.tooDeep())
        return;
    int want = (m_wantDisplay && !hasUIState(UI_STATE_IsMasked)) ? 1 : 0;
    const UIComponent* parent = getParentComponent();
    // An enabled parent is enough even before it becomes active, so both can come up together; a
    // hiding parent takes the child down with it.
    if (parent && parent->m_actor)
        want = want && (parent->getIsDisplay() ||
                        (parent->m_actor->isEnabled() && !parent->hasUIState(UI_STATE_Hiding)));
    updateState(want, dt);
    // Children normally step in their own Update. They are visited from here while the result lags
    // behind the wish, or when dt is 0, which checks the subtree without advancing time.
    if (want != (getIsDisplay() ? 1 : 0) || dt == 0.0f)
        for (ObjectRef ref : vector<ObjectRef>(getChildObjectsList()))
            if (UIComponent* child = getUIComponent(ref))
                child->checkDisplayState(dt);
}

// Takes one step towards the wish. Hidden has no exit here: enabling the actor leads to
// onBecomeActive, which sets Showing. A wish dropped during a show moves to Showed, and the next
// check starts the hide.
void UIComponent::updateState(int want, f32 dt)
{
    switch (getDisplayState())
    {
    case UI_STATE_Hidden:
        if (want)
            m_actor->enable();
        else
            m_actor->disable();
        break;
    case UI_STATE_Showing:
        if (!want || !onIsShowing(dt))
            onShowingEnd();
        break;
    case UI_STATE_Showed:
        onIsShowed(dt);
        if (!want)
            onHiddingBegin();
        break;
    case UI_STATE_Hiding:
        if (!want)
        {
            if (!onIsHidding(dt))
            {
                m_actor->disable();
                m_needReactive = 0;
            }
        }
        else
        {
            // Cut short: shown again once the actor has become inactive.
            m_actor->disable();
            // onBecomeInactive reads this and asks for display again, so the component passes
            // through Hidden into a new show.
            m_needReactive = 1;
        }
        break;
    default:
        break;
    }
}

bool UIComponent::onIsShowing(f32 dt)
{
    return m_useTransition ? updateTransition(dt) : false;
}

void UIComponent::onShowingEnd()
{
    setDisplayState(UI_STATE_Showed);
}

void UIComponent::onIsShowed(f32) {}

void UIComponent::onHiddingBegin()
{
    setDisplayState(UI_STATE_Hiding);
    if (m_useTransition)
        setIsInTransition(1);
}

bool UIComponent::onIsHidding(f32 dt)
{
    return m_useTransition ? updateTransition(dt) : false;
}

// ---------------------------------------------------------------- screen space

void UIComponent::checkComponentState(int force)
{
    if (!m_isMasterComponent || !m_actor || !m_actor->getIs2D())
        return;
    bool changed = force != 0;
    const Vec2d reference = Pickable::s_screenSpaceReference;
    // m_screenSpace is the resolution the placement was authored for; it becomes the reference
    // after scaling, so the ratio is applied once. Going from 1280x720 to 1920x1080 the ratio is
    // 1.5, and a local position of (100, 40) becomes (150, 60).
    if (m_screenSpace != reference)
    {
        // An axis authored at no size cannot be scaled from: it keeps its
        // placement.
        const Vec2d ratio(m_screenSpace.m_x > 0.0f ? reference.m_x / m_screenSpace.m_x : 1.0f,
                          m_screenSpace.m_y > 0.0f ? reference.m_y / m_screenSpace.m_y : 1.0f);
        if (Bind* bind = m_actor->getParentBind())
        {
            m_actor->updateWorldCoordinatesFromBoundParent();
            const Vec3d p = m_actor->getBoundLocalInitialPos();
            if (p != m_actor->getPos())
            {
                const Vec3d scaled(p.m_x * ratio.m_x, p.m_y * ratio.m_y, p.m_z);
                bind->setInitialPositionOffset(scaled);
                bind->setPosOffset(scaled);
                m_actor->setWorldInitialPos(m_actor->getBoundWorldInitialPos(0), 0, nullptr, 1);
                if (bind->m_scalePropInherit == Bind::PropInherit_UseParent ||
                    bind->m_scalePropInherit == Bind::PropInherit_Combine)
                    m_actor->setWorldInitialScale(m_actor->getWorldInitialScale() * ratio, 0, nullptr);
            }
            if (bind->m_scalePropInherit == Bind::PropInherit_UseChild)
            {
                m_actor->setWorldInitialScale(m_actor->getWorldInitialScale() * ratio, 0, nullptr);
                m_actor->setScale(m_actor->getScale() * ratio);
            }
        }
        else
        {
            const Vec3d p = m_actor->getWorldInitialPos();
            m_actor->setWorldInitialPos(Vec3d(p.m_x * ratio.m_x, p.m_y * ratio.m_y, p.m_z), 0, nullptr, 1);
            m_actor->setWorldInitialScale(m_actor->getWorldInitialScale() * ratio, 0, nullptr);
        }
        m_screenSpace = reference;
        changed = true;
    }
    if (changed)
    {
        // Puts the actor back at its initial placement, dropping movement made at run time. A
        // forced call does this even without a rescale.
        m_actor->setPos(m_actor->getParentBind() ? m_actor->getBoundWorldInitialPos(0) : m_actor->getWorldInitialPos());
        m_actor->setScale(m_actor->getWorldInitialScale());
        m_currentScreenSpace = Pickable::getScreenSize();
    }
    // Runs on unchanged frames too, so on a 2D master a value given to setBaseScale lasts until
    // the next check.
    m_baseScale = m_actor->getLocalInitialScale();
}

// ---------------------------------------------------------------- transition

namespace UIComponentImpl
{
// Both axes are damped well below critical (for x, 15.5 against 2 * sqrt(600), about 49), so the
// spring overshoots 1 before settling.
const Vec2d kStiffness(600.0f, 400.0f);
const Vec2d kDamping(15.5f, 8.0f);
const Vec2d kSpringStart(0.2f, 0.4f);
constexpr f32 kSettled = 0.01f;
constexpr f32 kShrinkDone = 0.001f;
constexpr f32 kSmallestScale = 0.001f;
constexpr f32 kSlideStart = -100.0f;
constexpr f32 kHalfPi = 1.5707964f;
} // namespace UIComponentImpl

// Prepares the clock and spring, then runs a first step with dt 0. A hide counts down from the
// full base time; the spring restarts at (0.2, 0.4) either way.
void UIComponent::setIsInTransition(int hiding)
{
    const f32 base = UIComponent_Template::g_transitionTimeBase;
    if (hiding)
        m_transitionTime = base;
    else
        // A show that interrupts a hide keeps its clock.
        m_transitionTime = m_transitionTime < 0.0f ? 0.0f : (m_transitionTime > base ? base : m_transitionTime);
    m_isTransitionReady = 0;
    m_SpringLength = UIComponentImpl::kSpringStart;
    m_SpringVelocity = Vec2d(0.0f, 0.0f);
    updateTransition(0.0f);
}

// Once m_isTransitionReady is set it holds until setIsInTransition clears it. Before that, wanted
// children must be ready first, so readiness climbs from the leaves upwards.
bool UIComponent::isTransitionReady() const
{
    if (m_isTransitionReady)
        return true;
    // A background still fitting its texts keeps the show waiting.
    if (const TextAnimScaleComponent* fit = m_actor ? m_actor->GetComponent<TextAnimScaleComponent>() : nullptr)
        if (!fit->isReady())
            return false;
    for (ObjectRef ref : getChildObjectsList())
        if (const UIComponent* child = getUIComponent(ref))
            if (child->m_wantDisplay && !child->m_isTransitionReady)
                return false;
    return true;
}

// Returns whether the show or hide still runs after dt; in other states that is false. Scale
// starts from the initial scale on each call, so factors do not accumulate.
bool UIComponent::updateTransition(f32 dt)
{
    using namespace UIComponentImpl;
    if (!m_actor)
        return false;
    const UIComponent_Template* t = getUITemplate();
    const f32 showing = t ? t->m_showingFadeDuration : 0.0f;
    const f32 hiding = t ? t->m_hidingFadeDuration : 0.0f;
    Vec2d scale = m_actor->getWorldInitialScale();
    f32 fade = 1.0f;
    bool running = false;
    const u32 state = getDisplayState();
    if (state == UI_STATE_Showing)
    {
        m_isTransitionReady = isTransitionReady() ? 1 : 0;
        running = true;
        const Vec2d diff = Vec2d(1.0f, 1.0f) - m_SpringLength;
        const Vec2d accel = diff * kStiffness - m_SpringVelocity * kDamping;
        const UIComponent* parent = getParentComponent();
        // The parent waits for its children in isTransitionReady, and they wait here for a parent
        // that has a transition, so the subtree starts moving together.
        if (m_isTransitionReady && (!parent || parent->m_isTransitionReady || !parent->m_useTransition))
        {
            m_transitionTime += dt;
            // With a duration of 0.5, a dt of 0.1 adds 0.2 to the fade. A show that cuts into a
            // fading hide carries on from the cursor it left.
            if (showing > 0.0f)
            {
                // A fresh show starts transparent.
                if (dt == 0.0f && m_fadeCursor == 1.0f)
                    fade = 0.0f;
                else
                    fade = m_fadeCursor + dt / showing;
                if (fade >= 1.0f)
                {
                    fade = 1.0f;
                    running = false;
                }
            }
            else
            {
                // Velocity is updated before length, so the new speed counts in the same step. At
                // x length 0.2 the acceleration is 0.8 * 600 = 480; with dt 1/60 the velocity
                // becomes 8 and the length about 0.33.
                m_SpringVelocity = m_SpringVelocity + accel * dt;
                m_SpringLength = m_SpringLength + m_SpringVelocity * dt;
                if (diff.m_x == 0.0f && diff.m_y == 0.0f && accel.m_x < kSettled && accel.m_y < kSettled &&
                    m_SpringVelocity.m_x < kSettled && m_SpringVelocity.m_y < kSettled)
                    running = false;
            }
        }
        else
        {
            fade = 0.0f;
        }
        switch (m_transitionMode)
        {
        case UI_TRANSITION_FarToClose:
            scale = scale * m_SpringLength;
            break;
        case UI_TRANSITION_LeftToRight:
        {
            const Vec3d initial =
                    m_actor->getParentBind() ? m_actor->getBoundWorldInitialPos(0) : m_actor->getWorldInitialPos();
            // Moves from x -100 towards the initial x: for a target of 500, a spring length of 0.4
            // gives -100 + 0.4 * 600 = 140.
            const Vec2d p(kSlideStart + m_SpringLength.m_y * (initial.m_x - kSlideStart), initial.m_y);
            setAbsolutePosition(p, 0);
            break;
        }
        default:
            break;
        }
    }
    else if (state == UI_STATE_Hiding)
    {
        m_transitionTime -= dt;
        running = true;
        if (hiding > 0.0f)
        {
            fade = m_fadeCursor - dt / hiding;
            if (fade <= 0.0f)
            {
                fade = 0.0f;
                running = false;
            }
        }
        else
        {
            // Four squarings raise the time ratio to its 16th power, so the shrink is steep at
            // first: a ratio of 0.9 gives about 0.185. It reaches 0.001 near a ratio of 0.65,
            // about 0.28 seconds into a base time of 0.81.
            f32 k = m_transitionTime / UIComponent_Template::g_transitionTimeBase;
            k *= k;
            k *= k;
            k *= k;
            k *= k;
            const f32 factor = k > 0.0f ? (k < 1.3f ? k : 1.3f) : 0.0f;
            scale = scale * factor;
            if (k <= kShrinkDone)
                running = false;
        }
    }
    // The cursor stays linear while the event carries an eased value: 0.5 is sent as about 0.71.
    // An unchanged cursor sends no event.
    if (fade != m_fadeCursor)
    {
        EventShow show(std::sin(kHalfPi * fade), 0.0f);
        m_actor->broadcastEvent(&show);
        m_fadeCursor = fade;
    }
    // A fade duration on either side leaves the actor's scale alone. The floor of 0.001 keeps both
    // axes above zero.
    if (showing == 0.0f && hiding == 0.0f)
    {
        scale = Vec2d(scale.m_x < kSmallestScale ? kSmallestScale : scale.m_x,
                      scale.m_y < kSmallestScale ? kSmallestScale : scale.m_y);
        m_actor->setScale(scale);
        setBaseScale(scale);
    }
    return running;
}

} // namespace QAN
