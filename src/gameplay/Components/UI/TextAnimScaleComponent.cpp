/*
 * Fits a background to the texts it contains and moves neighbouring actors out along with its
 * edges. Loading resolves object paths to actor references and hides the visuals; Update waits
 * until the text areas have settled, joins their boxes and passes the result to applyWantedAABB.
 * That method adds margins and drives either a render box or an animated background, the latter by
 * scale or by animation inputs. The last applied size and offset are shared state: each new fit
 * moves neighbours by the difference from them.
 */
#include "gameplay/Components/UI/TextAnimScaleComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorRef.h"
#include "engine/actors/components/animatedcomponent.h"
#include "engine/actors/Bind.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/display/FontTextArea.h"
#include "engine/events/EngineEvents.h"
#include "engine/scene/SceneObjectPathUtils.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/UI/RenderBoxComponent.h"
#include "gameplay/Components/UI/TextAnimScaleComponent_Template.h"
#include "gameplay/Components/UI/TextBoxComponent.h"
#include "gameplay/Components/UI/UIComponent.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(TextAnimScaleComponent)
QAN_IMPLEMENT_CREATION(TextAnimScaleComponent, mId_Serialization)

namespace TextAnimScaleImpl
{
// One 2D world unit in 2D pixels.
constexpr f32 k2DUnit = 64.0f;

// Accepts the same two kinds of text box that textAreaOf can measure, so a contained actor has an
// area to contribute.
bool holdsText(const Actor* actor)
{
    return actor && (actor->GetComponent<UITextBox>() || actor->GetComponent<TextBoxComponent>());
}

Vec2d perAxis(const Vec2d& a, const Vec2d& b) { return Vec2d(a.m_x * b.m_x, a.m_y * b.m_y); }

// The auto-fill falls back to absolute paths where no relative one exists:
// those resolve from the root.
Pickable* resolve(const Actor* from, const ObjectPath& path)
{
    return path.m_absolute ? SceneObjectPathUtils::getObjectFromAbsolutePath(path)
                           : SceneObjectPathUtils::getObjectFromRelativePath(from, path);
}
} // namespace TextAnimScaleImpl

// An invalid box means that none was stored; onActorLoaded then builds one from the template.
TextAnimScaleComponent::TextAnimScaleComponent() { m_aabb.invalidate(); }

TextAnimScaleComponent::~TextAnimScaleComponent()
{
    // The animated background may outlive this component (a reload that
    // drops it): it must not call back into freed memory. The actor takes a
    // component out of its list before destroying it, so one still listed is
    // alive.
    if (!m_actor || !m_animatedComponent)
        return;
    // The saved pointer is only compared here, and is not followed until the list shows that the
    // component still exists.
    for (const ActorComponent* sibling : m_actor->getComponents())
        if (sibling == m_animatedComponent)
        {
            m_animatedComponent->clearUpdateAnimInput(this);
            return;
        }
}

void TextAnimScaleComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_isActive);
        QAN_SERIALIZE_MEMBER(m_margingTop);
        QAN_SERIALIZE_MEMBER(m_margingLeft);
        QAN_SERIALIZE_MEMBER(m_margingRight);
        QAN_SERIALIZE_MEMBER(m_margingBottom);
        // Read through a plain integer so that a bad value never reaches the enum; after a
        // rejection m_scaleType keeps its former value.
        u32 scaleType = m_scaleType;
        QAN_SERIALIZE_MEMBER(scaleType);
        if (serializer->isReading() && !serializer->hasError())
        {
            if (scaleType > ScaleType_All)
                serializer->rejectValue("text fit scale type out of range");
            else
                m_scaleType = ScaleType(scaleType);
        }
        QAN_SERIALIZE_MEMBER(m_autoFillContained);
        QAN_SERIALIZE_CONTAINER(m_containedObjectPaths);
        QAN_SERIALIZE_MEMBER(m_autoFillRepositioned);
        QAN_SERIALIZE_CONTAINER(m_repositionedObjectPaths);
        QAN_SERIALIZE_MEMBER(m_minimumSize);
        // The last fitted box is left out when either of these flag bits is set.
        if ((flags & 0x1800u) == 0)
            QAN_SERIALIZE_OBJECT(m_aabb);
    }
    serializer->closeCondition();
    // Runs after the fields are complete, since filling the path lists depends on the auto-fill
    // flags just read.
    if ((flags & 1u) && !(serializer->m_properties & CSerializerObject::Property_NoPostLoad) && !serializer->hasError())
        onPropertyChanged();
}

const TextAnimScaleComponent_Template* TextAnimScaleComponent::getScaleTemplate() const
{
    return DynamicCast<TextAnimScaleComponent_Template>(m_template);
}

// A UITextBox is preferred when an actor has both kinds. The result points into the component, so
// use it at once and do not keep it across frames. A reference that no longer leads to an actor
// gives null.
const FontTextArea* TextAnimScaleComponent::textAreaOf(ObjectRef ref)
{
    const Actor* actor = ActorRef(ref).getActor();
    if (!actor)
        return nullptr;
    if (const UITextBox* box = actor->GetComponent<UITextBox>())
        return &box->m_textArea;
    if (const TextBoxComponent* box = actor->GetComponent<TextBoxComponent>())
        return &box->m_textArea;
    return nullptr;
}

// ---------------------------------------------------------------- loading

void TextAnimScaleComponent::onActorLoaded(HotReloadType)
{
    const TextAnimScaleComponent_Template* t = getScaleTemplate();
    if (!m_actor || !t)
        return;
    m_animLightComponent = m_actor->GetComponent<AnimLightComponent>();
    m_animatedComponent = m_actor->GetComponent<AnimatedComponent>();
    m_renderBoxComponent = m_actor->GetComponent<RenderBoxComponent>();
    if (m_animatedComponent)
    {
        // A render box takes the fit itself; the tree's inputs are only for
        // an animated background.
        if (m_renderBoxComponent)
            m_animatedComponent->clearUpdateAnimInput(this);
        else
            m_animatedComponent->setUpdateAnimInput(this);
    }
    Vec2d baseSize = t->m_baseSize;
    Vec2d baseAnchor = t->m_baseAnchor;
    // In 2D the template counts in units of 64 pixels: a base size of (2, 1) becomes 128 by 64 at
    // the reference resolution.
    if (m_actor->getIs2D())
    {
        baseSize = baseSize * TextAnimScaleImpl::k2DUnit;
        baseAnchor = baseAnchor * TextAnimScaleImpl::k2DUnit;
    }
    m_wantedSize = baseSize;
    m_wantedOffset = Vec2d(0.0f, 0.0f);
    // The default box is the base size shifted so that the anchor lies on the actor: 128 by 64
    // with anchor (64, 32) spans (-64, -32) to (64, 32).
    if (!m_aabb.isValid())
    {
        m_aabb = AABB(Vec2d(0.0f, 0.0f), baseSize);
        m_aabb.Translate(Vec2d(-baseAnchor.m_x, -baseAnchor.m_y));
    }
    // m_aabb stays in reference pixels, so a copy is scaled; applyWantedAABB expects
    // current-resolution pixels and converts back when it stores the box.
    AABB box = m_aabb;
    if (m_actor->getIs2D())
        box.Scale(Pickable::referencePos2dToCurrentResolution(Vec2d(1.0f, 1.0f)));
    applyWantedAABB(box);
}

// Rebuilds both reference lists from the paths, so running it again adds no duplicates of the old
// entries. The actor itself counts as contained if it holds text. Paths that resolve to nothing
// are dropped, as are contained actors without text.
void TextAnimScaleComponent::onFinalizeLoad()
{
    m_containedActors.clear();
    if (!m_actor)
        return;
    if (TextAnimScaleImpl::holdsText(m_actor))
        m_containedActors.push_back(m_actor->getRef());
    for (const ObjectPath& path : m_containedObjectPaths)
    {
        const auto* found = DynamicCast<Actor>(TextAnimScaleImpl::resolve(m_actor, path));
        if (TextAnimScaleImpl::holdsText(found))
            m_containedActors.push_back(found->getRef());
    }
    m_repositionActors.clear();
    for (const ObjectPath& path : m_repositionedObjectPaths)
        if (Pickable* found = TextAnimScaleImpl::resolve(m_actor, path))
            m_repositionActors.push_back(found->getRef());
    // Hides the visuals until Update has fitted the box, so that it is not seen at its old size.
    // With no contained text there is nothing to wait for.
    if (!m_containedActors.empty())
        setIsReady(false);
}

// The animated component calls back here once onActorLoaded has registered this object. It passes
// on the cursor that applyWantedAABB computed, and an axis without a valid input is skipped.
void TextAnimScaleComponent::updateAnimInput()
{
    const TextAnimScaleComponent_Template* t = getScaleTemplate();
    if (!m_animatedComponent || !t)
        return;
    if (t->m_inputX.isValid())
        m_animatedComponent->setInput(t->m_inputX, m_wantedCursor.m_x);
    if (t->m_inputY.isValid())
        m_animatedComponent->setInput(t->m_inputY, m_wantedCursor.m_y);
}

void TextAnimScaleComponent::onBecomeActive()
{
    if (!m_containedActors.empty())
        setIsReady(false);
}

void TextAnimScaleComponent::onPropertyChanged()
{
    fillContainersDefault();
    m_forceUpdate = 1;
}

// Lists the other children of the actor's parent as contained or repositioned objects, for
// whichever list has its auto-fill flag set. Without a parent it returns with the flags still
// raised, so a later call can do the work.
void TextAnimScaleComponent::fillContainersDefault()
{
    const Actor* parent = m_actor ? m_actor->getParent().getActor() : nullptr;
    if (!parent)
        return;
    if (m_autoFillContained)
        m_containedObjectPaths.clear();
    if (m_autoFillRepositioned)
        m_repositionedObjectPaths.clear();
    for (ObjectRef ref : parent->getChildrenBindHandler().getChildren())
    {
        const Actor* sibling = ActorRef(ref).getActor();
        if (!sibling || sibling == m_actor)
            continue;
        ObjectPath path;
        // A sibling that cannot be reached by a relative path is stored by an absolute one, which
        // resolve then looks up from the root.
        if (!SceneObjectPathUtils::getRelativePathFromObject(m_actor, sibling, path))
            SceneObjectPathUtils::getAbsolutePathFromObject(sibling, path);
        if (m_autoFillRepositioned)
        {
            bool known = false;
            for (const ObjectPath& p : m_repositionedObjectPaths)
                known = known || p == path;
            // Skips the rest of the loop body as well, so a repeated path is not added to the
            // contained list either.
            if (known)
                continue;
            m_repositionedObjectPaths.push_back(path);
        }
        // Only UI text boxes count here, not 3D text boxes.
        if (m_autoFillContained && sibling->GetComponent<UITextBox>())
            m_containedObjectPaths.push_back(path);
    }
    // The fill happens once: with the flags down, later property changes leave the lists as they
    // are.
    m_autoFillContained = 0;
    m_autoFillRepositioned = 0;
}

// ---------------------------------------------------------------- per frame

bool TextAnimScaleComponent::getNeedUpdate(int& needUpdate, int& isTextUpdating) const
{
    // The two outputs are only ever raised, so the caller must pass them in as zero. The
    // comparison includes equality, so a text rebuilt at the very time of the last stamp still
    // counts. One area still being rebuilt holds back the result for all of them, since a fit now
    // would use a stale box.
    for (ObjectRef ref : m_containedActors)
    {
        const FontTextArea* area = textAreaOf(ref);
        if (!area)
            continue;
        if (area->getUpdateDate() >= m_updateDate)
            needUpdate = 1;
        if (!area->getIsUpdated())
            isTextUpdating = 1;
    }
    return needUpdate && !isTextUpdating;
}

AABB TextAnimScaleComponent::computeWantedAABB() const
{
    AABB box;
    box.invalidate();
    for (ObjectRef ref : m_containedActors)
        if (const FontTextArea* area = textAreaOf(ref))
            box.grow(area->getAABB());
    // No measurable text gives a zero box at the origin; the fit then consists of the margins and
    // any minimum size.
    if (!box.isValid() || !m_actor)
        return AABB(Vec2d(0.0f, 0.0f), Vec2d(0.0f, 0.0f));
    // The text boxes are joined in global space first and then brought into the actor's space,
    // where margins and offsets are expressed.
    box.transformGlobalToLocal(m_actor->get2DPos(), m_actor->getScale(), m_actor->getAngle());
    if (m_actor->getIs2D())
        box.Scale(Pickable::referencePos2dToCurrentResolution(Vec2d(1.0f, 1.0f)));
    return box;
}

void TextAnimScaleComponent::Update(f32)
{
    if (!m_actor)
        return;
    int needUpdate = 0;
    int isTextComputing = 0;
    // While the UI is hiding, the box keeps its size. Without a UIComponent the lock keeps
    // whatever value it had.
    if (const UIComponent* ui = m_actor->GetComponent<UIComponent>())
        m_isLocked = ui->hasUIState(UI_STATE_Hiding) ? 1 : 0;
    // m_needUpdate remembers the request until a fit succeeds, so a change that arrives while the
    // component is inactive, locked or scaled to zero is not lost.
    if (getNeedUpdate(needUpdate, isTextComputing) || m_forceUpdate)
    {
        m_updateDate = Singletons::get()->m_elapsedTime;
        m_needUpdate = 1;
    }
    const Vec2d scale = m_actor->getScale();
    const bool scaled = scale.m_x != 0.0f || scale.m_y != 0.0f;
    if (m_isActive && m_needUpdate && scaled && !m_isLocked)
    {
        // The actor's components can refuse the resize through this event. After a refusal the
        // request stays pending and the question is asked again next frame.
        EventQueryBackgroundBoxResizeAllowed query;
        m_actor->onEvent(&query);
        if (query.m_isResizeAllowed)
        {
            applyWantedAABB(computeWantedAABB());
            m_forceUpdate = 0;
            m_needUpdate = 0;
        }
    }
    // Shows the visuals only when no text is being rebuilt and no fit is pending.
    if (!m_isReady && !isTextComputing && !m_needUpdate)
        setIsReady(true);
    const TextAnimScaleComponent_Template* t = getScaleTemplate();
    // Repeated each frame because the offset is multiplied by the actor's scale, which can change
    // without a new fit.
    if (t && m_animLightComponent && !m_renderBoxComponent)
    {
        Vec2d baseSize = t->m_baseSize;
        Vec2d baseAnchor = t->m_baseAnchor;
        if (m_actor->getIs2D())
        {
            const f32 k = TextAnimScaleImpl::k2DUnit * Pickable::referenceToCurrentResolutionFactor();
            baseSize = baseSize * k;
            baseAnchor = baseAnchor * k;
        }
        const Vec2d offset = baseSize * 0.5f - baseAnchor + m_wantedOffset;
        m_animLightComponent->setInstancePositionOffset(TextAnimScaleImpl::perAxis(offset, scale));
    }
}

// Takes a box in the actor's local space, in current-resolution pixels on a 2D actor. The new size
// and offset are held in locals until the end, because moving the neighbours needs the previous
// ones too.
void TextAnimScaleComponent::applyWantedAABB(const AABB& wantedAABB)
{
    using TextAnimScaleImpl::perAxis;
    const TextAnimScaleComponent_Template* t = getScaleTemplate();
    if (!m_actor || !t)
        return;
    Vec2d newSize = wantedAABB.getSize();
    Vec2d newWantedSize = m_wantedSize;
    Vec2d newWantedOffset = m_wantedOffset;

    f32 top = t->m_margingVertical;
    f32 bottom = t->m_margingVertical;
    f32 left = t->m_margingHorizontal;
    f32 right = t->m_margingHorizontal;
    Vec2d baseSize = t->m_baseSize;
    Vec2d baseAnchor = t->m_baseAnchor;
    Vec2d minimum = m_minimumSize;
    // Template margins are in 2D units and instance margins in reference pixels: with a factor of
    // 0.5, a margin of 0.25 units plus 4 pixels gives 8 + 2 = 10.
    if (m_actor->getIs2D())
    {
        const f32 f = Pickable::referenceToCurrentResolutionFactor();
        const f32 k = TextAnimScaleImpl::k2DUnit * f;
        top = top * k + m_margingTop * f;
        bottom = bottom * k + m_margingBottom * f;
        left = left * k + m_margingLeft * f;
        right = right * k + m_margingRight * f;
        baseSize = baseSize * k;
        baseAnchor = baseAnchor * k;
        minimum = Pickable::referencePos2dToCurrentResolution(m_minimumSize);
    }
    else
    {
        // World y points up: the top margin extends the box upwards.
        const f32 instanceTop = top + m_margingTop;
        // From here top holds the lower margin and bottom the upper one, so the offset formula
        // below serves both directions of y.
        top = bottom + m_margingBottom;
        bottom = instanceTop;
        left += m_margingLeft;
        right += m_margingRight;
    }
    const Vec2d centre = wantedAABB.getCenter();
    const bool fitWidth = (m_scaleType & ScaleType_Horizontale) != 0;
    const bool fitHeight = (m_scaleType & ScaleType_Verticale) != 0;
    // An axis that is not fitted keeps its previous size and offset.
    if (fitWidth)
    {
        // The minimum applies to the content before margins. With a text width of 40, a minimum of
        // 100 and margins of 10 left and 30 right, the box is 140 wide and its centre moves by 10
        // towards the wider margin.
        if (newSize.m_x < minimum.m_x && minimum.m_x > 0.0f)
            newSize.m_x = minimum.m_x;
        newWantedSize.m_x = left + newSize.m_x + right;
        newWantedOffset.m_x = centre.m_x + 0.5f * (right - left);
        // Negative margins can outweigh the content, so the size stops at zero.
        if (newWantedSize.m_x < 0.0f)
            newWantedSize.m_x = 0.0f;
    }
    if (fitHeight)
    {
        if (newSize.m_y < minimum.m_y && minimum.m_y > 0.0f)
            newSize.m_y = minimum.m_y;
        newWantedSize.m_y = top + newSize.m_y + bottom;
        newWantedOffset.m_y = centre.m_y + 0.5f * (bottom - top);
        if (newWantedSize.m_y < 0.0f)
            newWantedSize.m_y = 0.0f;
    }

    // Repositioned actors keep their side of the box as it grows.
    const Vec2d delta = newWantedOffset - m_wantedOffset;
    // Growth is shared by both sides: from 100 to 140 wide, a neighbour right of the old centre
    // moves 20 right and one on the left 20 left. One exactly on the centre line only follows
    // delta.
    const Vec2d halfGrowth = (newWantedSize - m_wantedSize) * 0.5f;
    for (ObjectRef ref : m_repositionActors)
    {
        Actor* moved = ActorRef(ref).getActor();
        if (!moved)
            continue;
        Vec2d p = moved->get2DPos();
        // Sides are judged in the actor's local space against the old offset, so a rotated or
        // scaled background still pushes along its own axes.
        m_actor->transformWorldPosToLocal(p);
        if (fitHeight)
        {
            if (p.m_y < m_wantedOffset.m_y)
                p.m_y -= halfGrowth.m_y;
            else if (p.m_y > m_wantedOffset.m_y)
                p.m_y += halfGrowth.m_y;
        }
        if (fitWidth)
        {
            if (p.m_x < m_wantedOffset.m_x)
                p.m_x -= halfGrowth.m_x;
            else if (p.m_x > m_wantedOffset.m_x)
                p.m_x += halfGrowth.m_x;
        }
        p = p + delta;
        m_actor->transformLocalPosToWorld(p);
        const Vec3d position(p.m_x, p.m_y, moved->getDepth());
        moved->setPos(position);
        moved->setWorldInitialPos(position, 1, nullptr, 0);
        // A bound actor also needs new offsets from its parent; the old ones would still describe
        // the place it has just left. If the local coordinates cannot be computed, the bind is
        // left unchanged.
        Bind* bind = moved->getParentBind();
        const Actor* parent = bind ? ActorRef(bind->m_runtimeParent).getActor() : nullptr;
        if (parent)
        {
            Vec3d local(0.0f, 0.0f, 0.0f);
            f32 localAngle = 0.0f;
            if (parent->getChildrenBindHandler().computeLocalCoordinates(bind, position, moved->getAngle(), local,
                                                                         localAngle))
            {
                bind->setPosOffset(local);
                bind->setInitialPositionOffset(local);
            }
        }
    }

    // The middle of the base box relative to the actor, plus the fitted offset: size (128, 64)
    // with anchor (0, 0) starts from (64, 32).
    const Vec2d boxOffset = baseSize * 0.5f - baseAnchor + newWantedOffset;
    if (m_renderBoxComponent)
    {
        m_renderBoxComponent->setSize(newWantedSize);
        m_renderBoxComponent->setOffset(boxOffset);
    }
    else if (m_animLightComponent)
    {
        m_animLightComponent->setInstancePositionOffset(perAxis(boxOffset, m_actor->getScale()));
        // Without inputs the background is stretched: a wanted width of 300 on a base of 200 gives
        // a multiplier of 1.5. With at least one input, the animation does the resizing from the
        // cursor instead.
        if (!t->m_inputX.isValid() && !t->m_inputY.isValid())
        {
            // An axis without a base size keeps its natural scale.
            m_animLightComponent->setScaleMultiplier(
                    Vec2d(baseSize.m_x != 0.0f ? newWantedSize.m_x / baseSize.m_x : 1.0f,
                          baseSize.m_y != 0.0f ? newWantedSize.m_y / baseSize.m_y : 1.0f));
        }
        else
        {
            // The cursor is growth relative to the base size: 300 on a base of 200 gives 0.5, the
            // base size itself gives 0, and a smaller box gives a negative value.
            if (fitWidth && baseSize.m_x != 0.0f)
                m_wantedCursor.m_x = (newSize.m_x + left + right - baseSize.m_x) / baseSize.m_x;
            if (fitHeight && baseSize.m_y != 0.0f)
                m_wantedCursor.m_y = (newSize.m_y + top + bottom - baseSize.m_y) / baseSize.m_y;
        }
    }

    // Stores the content box without margins, in reference pixels on a 2D actor, so the saved
    // value does not depend on the screen resolution.
    m_aabb = wantedAABB;
    if (m_actor->getIs2D())
        m_aabb.Scale(Pickable::currentResolution2dPosToReference(Vec2d(1.0f, 1.0f)));
    // Must come after the neighbours have moved: setting these earlier would make both delta and
    // the growth zero.
    m_wantedSize = newWantedSize;
    m_wantedOffset = newWantedOffset;
}

// Shows or hides the background and the text boxes of this actor together; contained texts on
// other actors are not touched. Repeating the current state does nothing, so a visibility set
// elsewhere is not overridden each frame.
void TextAnimScaleComponent::setIsReady(bool isReady)
{
    const bbool ready = isReady ? 1 : 0;
    if (ready == m_isReady || !m_actor)
        return;
    if (m_animLightComponent)
        m_animLightComponent->enableDraw(isReady);
    if (m_renderBoxComponent)
        m_renderBoxComponent->enableDraw(isReady);
    if (AnimMeshVertexComponent* amv = m_actor->GetComponent<AnimMeshVertexComponent>())
        amv->m_drawEnabled = ready;
    if (UITextBox* text = m_actor->GetComponent<UITextBox>())
        text->setIsVisible(ready);
    if (TextBoxComponent* text = m_actor->GetComponent<TextBoxComponent>())
        text->setIsVisible(isReady);
    m_isReady = ready;
}

} // namespace QAN
