/*
 * Creates and drives a View with its own camera for one actor. registerView is reached from
 * several callbacks, so whichever runs first makes the view and later calls return at once.
 * updateView then copies the actor's position and the serialized lens and screen settings into it,
 * and setActive switches it on or off. The component owns the view and deletes it in its
 * destructor.
 */
#include "gameplay/Components/UI/ViewportUIComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/display/Camera.h"
#include "engine/display/FrustumDesc.h"
#include "engine/display/View.h"
#include "engine/events/EngineEvents.h"
#include "gameplay/AI/Utils/AIUtils.h"

#include <new>

namespace QAN
{

ViewportUIComponent::~ViewportUIComponent()
{
    // Returns at once if no view was ever created.
    unregisterView();
}
QAN_IMPLEMENT_SERIALIZE(ViewportUIComponent)
QAN_IMPLEMENT_CREATION(ViewportUIComponent, mId_Serialization)

void ViewportUIComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_viewMaskIds);
    // The screens a view can draw for are these four; any other mask is
    // corrupt data, not a screen.
    if (serializer->isReading() && m_viewMaskIds != View::MASKID_NONE && m_viewMaskIds != View::MASKID_MAIN &&
        m_viewMaskIds != View::MASKID_REMOTE && m_viewMaskIds != View::MASKID_ALL)
    {
        // Returning here leaves the members below unread, so they keep the values they had, while
        // the mask falls back to one that registerView can use.
        serializer->failData("viewport mask out of range");
        m_viewMaskIds = View::MASKID_ALL;
        return;
    }
    QAN_SERIALIZE_MEMBER(m_bInitActiveState);
    QAN_SERIALIZE_MEMBER(m_focale);
    QAN_SERIALIZE_MEMBER(m_farPlane);
    QAN_SERIALIZE_MEMBER(m_position);
    QAN_SERIALIZE_MEMBER(m_size);
}

void ViewportUIComponent::registerView()
{
    if (m_view)
        return;
    const char* name = m_actor ? m_actor->getUserFriendly().cStr() : "";
    m_view = View::createView(name, int(m_viewMaskIds), 0);
    if (!m_view)
        return;
    // The camera must exist before updateView, which applies nothing to a view without one.
    m_view->createCamera();
    // Without a graphics adapter the view is still set up, but keeps the z-list id it was created
    // with.
    if (GFXAdapter* gfx = GFXAdapter::getptr())
        m_view->setZlistID(gfx->m_ZlistManager.createZListView());
    updateView();
}

void ViewportUIComponent::unregisterView()
{
    if (!m_view)
        return;
    View::deleteView(m_view);
    m_view = nullptr;
}

void ViewportUIComponent::updateView()
{
    if (!m_view)
        return;
    Camera* camera = m_view->getCamera();
    if (!camera)
        return;
    const Vec3d pos = m_actor ? m_actor->getPos() : Vec3d(0.0f, 0.0f, 0.0f);
    // Only the focal value comes from this component; the screen ratio and near plane are read
    // from the camera as they stand.
    FrustumDesc frustum;
    FrustumDesc::buildFrustum(frustum, pos, -Vec3d::ZAxis, Vec3d::YAxis, m_focale, camera->m_screen_ratio,
                              camera->m_near);
    m_view->setTargetFrustum(frustum);
    m_view->m_type = viewType_ViewportUI;
    camera->setPosition(pos);
    camera->m_focale = m_focale;
    camera->m_far = m_farPlane;
    m_view->setViewportModifier(m_position.m_x, m_position.m_y, m_size.m_x, m_size.m_y);
}

void ViewportUIComponent::setActive(int active)
{
    // Lets a trigger create the view if none exists yet. Creation can fail, hence the second test
    // of m_view below.
    registerView();
    // Runs on a change only. m_activeState starts at 0, so an initial setActive(0) makes no call
    // here, while a first setActive(1) does and a repeated one does not.
    if (m_activeState != active && m_actor)
        AIUtils::setAlwaysActive(m_actor, active);
    m_activeState = active;
    // Written on every call, even without a change, so that a view just created also receives the
    // state.
    if (m_view)
        m_view->m_isActive = active;
}

void ViewportUIComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    if (m_actor)
        m_actor->registerEvent(EventTrigger::GetClassCRCStatic(), this);
}

void ViewportUIComponent::onFinalizeLoad()
{
    registerView();
    // Applied even when the initial state is 0, which sets the new view's flag explicitly.
    setActive(m_bInitActiveState);
}

void ViewportUIComponent::onBecomeActive()
{
    // Refreshes an existing view but never creates one.
    updateView();
}

void ViewportUIComponent::onSceneActive()
{
    // Creates the view only if loading left none; an existing view is not refreshed.
    registerView();
}

void ViewportUIComponent::onEvent(Event* event)
{
    // The flag is reduced to 0 or 1, so the comparison in setActive sees a change only when the
    // state really differs. Events of other classes give a null cast and are ignored.
    if (const auto* trigger = DynamicCast<EventTrigger>(event))
        setActive(trigger->m_activated ? 1 : 0);
}

ViewportUIComponent_Template::~ViewportUIComponent_Template() = default;
// Adds no cooked fields to the parent's, since the viewport settings belong to each component.
QAN_IMPLEMENT_SERIALIZE(ViewportUIComponent_Template)
QAN_IMPLEMENT_CREATION(ViewportUIComponent_Template, mId_Serialization)

ActorComponent* ViewportUIComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) ViewportUIComponent();
}

} // namespace QAN
