/*
 * Takes one hand and one indicator actor per slot through three stages: spawned once, polled until
 * their widget groups are ready, then searched once for texture elements. Calls for a slot may
 * come at any stage; they reach the actors through handles and skip what is not there.
 * setCursorPos does the main work, placing the hand at the pointer and the indicator at the border
 * crossing, with m_isIndicatorIn carrying the indicator's state from one call to the next.
 */
#include "QK/gameplay/components/UI/QK_UIHandCursorHelper.h"

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Bind.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/picking/Pickable.h"

#include <cmath>
#include <numbers>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIHandCursorHelper, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIHandCursorHelper_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIHandCursorHelper)
QAN_IMPLEMENT_SERIALIZE(QK_UIHandCursorHelper_Template)

ActorComponent* QK_UIHandCursorHelper_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIHandCursorHelper();
}

namespace QK_UIHandCursorHelperImpl
{

bool nearlyFarAway(const Vec3d& p)
{
    // Near 5000 neighbouring floats lie about 0.0005 apart, so x and y must match exactly; only
    // the depth gets any real tolerance.
    const Vec3d& far = QK_CursorConstants::s_UICursorFaraway;
    return std::fabs(p.m_x - far.m_x) <= 0.00001f && std::fabs(p.m_y - far.m_y) <= 0.00001f &&
           std::fabs(p.m_z - far.m_z) <= 0.00001f;
}

// Where segment a-b crosses segment c-d, both parameters within 0..1;
// parallel segments never cross.
bool crossing(const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& d, Vec2d& out)
{
    const f32 rx = b.m_x - a.m_x, ry = b.m_y - a.m_y;
    const f32 sx = d.m_x - c.m_x, sy = d.m_y - c.m_y;
    // Solves a + t*r = c + u*s by cross products, t running along a-b and u along c-d. Zero means
    // parallel and has to leave before the divisions.
    const f32 denom = rx * sy - ry * sx;
    if (denom == 0.0f)
        return false;
    const f32 qx = c.m_x - a.m_x, qy = c.m_y - a.m_y;
    const f32 t = (qx * sy - qy * sx) / denom;
    const f32 u = (qx * ry - qy * rx) / denom;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f)
        return false;
    out = Vec2d(a.m_x + t * rx, a.m_y + t * ry);
    return true;
}

Vec2d screenSize()
{
    return Pickable::getScreenSize();
}

} // namespace QK_UIHandCursorHelperImpl

void QK_UIHandCursorHelper::Update(f32 /*dt*/)
{
    if (!m_allHandsSpawned)
    {
        if (!QK_UICursorHelpers::worldReady(GetActor()))
            return;
        for (HandCursorData& hand : m_handCursors)
        {
            hand.m_handHolder.set(QK_UICursorHelpers::spawnCursorActor(GetActor(), "hand_pointer"));
            hand.m_indicatorHolder.set(QK_UICursorHelpers::spawnCursorActor(GetActor(), "hand_indicator"));
        }
        // Set whatever the spawns returned, so they are not tried again. An empty holder keeps
        // areCursorsReady at 0, and the cursor handler waiting with it.
        m_allHandsSpawned = 1;
        return;
    }
    // The flag ends the polling and keeps finalizeHands to a single run; a second one would append
    // the same elements to m_indicatorNoAngle again.
    if (!m_allHandsFinalized && areCursorsReady())
        finalizeHands();
}

void QK_UIHandCursorHelper::finalizeHands()
{
    for (HandCursorData& hand : m_handCursors)
    {
        const Actor* handActor = hand.m_handHolder.get();
        const Actor* indicatorActor = hand.m_indicatorHolder.get();
        const QK_UIWidgetGroup* handGroup = handActor ? handActor->GetComponent<QK_UIWidgetGroup>() : nullptr;
        const QK_UIWidgetGroup* indicatorGroup =
            indicatorActor ? indicatorActor->GetComponent<QK_UIWidgetGroup>() : nullptr;
        if (!handGroup || !indicatorGroup)
            continue;
        for (u32 t = 0; t < QK_HandCursorConstants::s_HandTexturesCount; ++t)
        {
            const String8 flag(QK_HandCursorConstants::s_HandTexturesNames[t]);
            if (Actor* element = handGroup->getElementByFlag(flag))
                hand.m_handTextures[t].set(element);
            if (Actor* element = indicatorGroup->getElementByFlag(flag))
            {
                // An indicator element replaces a hand element of the same flag, so each index
                // holds one actor for useMirroredCursor. Only indicator elements join the upright
                // list, because setCursorPos turns the indicator alone.
                hand.m_handTextures[t].set(element);
                hand.m_indicatorNoAngle.push_back(hand.m_handTextures[t]);
            }
        }
    }
    m_allHandsFinalized = 1;
}

int QK_UIHandCursorHelper::areCursorsReady() const
{
    for (const HandCursorData& hand : m_handCursors)
        if (!QK_UICursorHelpers::readyGroup(hand.m_handHolder.get()) ||
            !QK_UICursorHelpers::readyGroup(hand.m_indicatorHolder.get()))
            return 0;
    return 1;
}

Vec3d QK_UIHandCursorHelper::indicatorPosition(const Vec3d& pos, const Vec2d& screen)
{
    const Vec3d& far = QK_CursorConstants::s_UICursorFaraway;
    // Caught first, because on a screen smaller than that point the line to it would cross a
    // border and bring the indicator in.
    if (pos.m_x == far.m_x && pos.m_y == far.m_y && pos.m_z == far.m_z)
        return far;
    const f32 w = screen.m_x, h = screen.m_y;
    const Vec2d centre(w * 0.5f, h * 0.5f);
    const Vec2d pointer(pos.m_x, pos.m_y);
    const Vec2d borders[4][2] = {{Vec2d(0.0f, 0.0f), Vec2d(w, 0.0f)},
                                 {Vec2d(w, 0.0f), Vec2d(w, h)},
                                 {Vec2d(w, h), Vec2d(0.0f, h)},
                                 {Vec2d(0.0f, h), Vec2d(0.0f, 0.0f)}};
    // On a 1000 by 500 screen with the pointer at (1500, 250), the line from (500, 250) runs
    // parallel to the top border and meets the right one at t = 0.5, giving (1000, 250). A pointer
    // inside the screen would need t above 1, so no border matches.
    for (const auto& border : borders)
    {
        Vec2d at;
        if (QK_UIHandCursorHelperImpl::crossing(centre, pointer, border[0], border[1], at))
            return Vec3d(at.m_x, at.m_y, 100.0f);
    }
    return far;
}

f32 QK_UIHandCursorHelper::indicatorAngleRad(const Vec3d& pos, const Vec2d& screen)
{
    f32 dx = pos.m_x - screen.m_x * 0.5f;
    // Screen y grows downward, so it is flipped first. On a 1000 by 500 screen, (500, 900) gives
    // dy = (500 - 900) - 250 = -650 and the angle -pi/2.
    f32 dy = (screen.m_y - pos.m_y) - screen.m_y * 0.5f;
    const f32 length = std::sqrt(dx * dx + dy * dy);
    // A pointer at the exact centre has no direction; both parts stay 0 and the result is pi/2.
    if (length > 0.0f)
    {
        dx /= length;
        dy /= length;
    }
    // Rounding can push dx slightly past 1 or -1, where acos returns NaN, so the ends are answered
    // directly. acos covers only 0 to pi; the sign of dy picks the lower half.
    const f32 angle = dx >= 1.0f ? 0.0f : dx <= -1.0f ? std::numbers::pi_v<f32> : std::acos(dx);
    return dy < 0.0f ? -angle : angle;
}

Vec3d QK_UIHandCursorHelper::getIndicatorPosition(const Vec3d& pos) const
{
    return indicatorPosition(pos, QK_UIHandCursorHelperImpl::screenSize());
}

f32 QK_UIHandCursorHelper::getIndicatorAngleRad(const Vec3d& pos) const
{
    return indicatorAngleRad(pos, QK_UIHandCursorHelperImpl::screenSize());
}

void QK_UIHandCursorHelper::setCursorPos(u32 player, Vec3d pos)
{
    if (player >= PLAYER_ID_COUNT)
        return;
    HandCursorData& hand = m_handCursors[player];
    Actor* handActor = hand.m_handHolder.get();
    if (!handActor)
        return;
    const Vec3d at = getIndicatorPosition(pos);
    // With the quarter turn added, a pointer straight below the centre gives 0, one to the right
    // pi/2 and one above pi.
    const f32 angle = getIndicatorAngleRad(pos) + std::numbers::pi_v<f32> * 0.5f;
    bool moveIndicator = true;
    Actor* indicator = hand.m_indicatorHolder.get();
    if (QK_UIWidgetGroup* group = indicator ? indicator->GetComponent<QK_UIWidgetGroup>() : nullptr)
    {
        const bool away = QK_UIHandCursorHelperImpl::nearlyFarAway(at);
        const String8 out(QK_HandCursorConstants::s_IndicatorOutAnim);
        // Labels start only when the state changes; a test on position alone would restart them
        // with each call.
        if (!hand.m_isIndicatorIn && !away)
        {
            group->playUITapeLabel(String8(QK_HandCursorConstants::s_IndicatorInAnim), false);
            hand.m_isIndicatorIn = 1;
        }
        else if (hand.m_isIndicatorIn && away)
        {
            // It goes out where it stands, and only then far away.
            group->playUITapeLabel(out, false);
            hand.m_isIndicatorIn = 0;
            moveIndicator = false;
        }
        else if (group->isPlayingUITapeLabel(out))
            moveIndicator = false;
    }
    handActor->setPos(pos);
    // While the out label plays, the indicator stays at the border; the first call after it ends,
    // with the pointer still on screen, moves it far away.
    if (!moveIndicator || !indicator)
        return;
    indicator->setPos(at);
    indicator->setAngle(angle);
    // The opposite offset cancels the actor's turn: pi/2 on the indicator is met by -pi/2 on the
    // element's bind.
    for (const QK_CursorActorRef& upright : hand.m_indicatorNoAngle)
        if (Actor* element = upright.get())
            if (Bind* bind = element->getParentBind())
                bind->setAngleOffset(-angle);
}

void QK_UIHandCursorHelper::setCursorMask(u32 player, View::MaskIds mask)
{
    if (player >= PLAYER_ID_COUNT)
        return;
    const HandCursorData& hand = m_handCursors[player];
    Actor* handActor = hand.m_handHolder.get();
    Actor* indicator = hand.m_indicatorHolder.get();
    QK_UIWidgetGroup* handGroup = handActor ? handActor->GetComponent<QK_UIWidgetGroup>() : nullptr;
    QK_UIWidgetGroup* indicatorGroup = indicator ? indicator->GetComponent<QK_UIWidgetGroup>() : nullptr;
    // Both groups are required before either is touched, so hand and indicator change together. A
    // mask that comes too early is dropped, not stored.
    if (!handGroup || !indicatorGroup || !handActor->getWorldUpdateElement())
        return;
    handGroup->showWidget(mask);
    indicatorGroup->showWidget(mask);
    if (mask == View::MASKID_NONE)
        stopCursorSound(player);
}

void QK_UIHandCursorHelper::useMirroredCursor(u32 player, int mirrored)
{
    if (player >= PLAYER_ID_COUNT)
        return;
    // Written as an absolute scale, so repeating a call does not flip the picture back. Until
    // finalizeHands has filled the texture handles, the call changes nothing.
    const f32 scaleU = mirrored ? -1.0f : 1.0f;
    for (const QK_CursorActorRef& texture : m_handCursors[player].m_handTextures)
    {
        const Actor* element = texture.get();
        const MaterialGraphicComponent* picture = element ? element->GetComponent<MaterialGraphicComponent>() : nullptr;
        GFX_MATERIAL* material = picture ? picture->getMaterial() : nullptr;
        if (!material)
            continue;
        for (int layer = 0; layer < 4; ++layer)
            for (UVModifier& modifier : material->getLayer(layer).m_UVModifiers)
                modifier.m_scaleU = scaleU;
    }
}

void QK_UIHandCursorHelper::playCursorAnimation(u32 player, String8 label)
{
    if (player >= PLAYER_ID_COUNT || !m_handCursors[player].m_handHolder.get())
        return;
    QK_UICursorHelpers::playTapeLabel(m_handCursors[player].m_handHolder.get(), label);
    QK_UICursorHelpers::playTapeLabel(m_handCursors[player].m_indicatorHolder.get(), label);
}

void QK_UIHandCursorHelper::playCursorSound(u32 player, const String8& sound)
{
    if (player >= PLAYER_ID_COUNT)
        return;
    // The slot holds a single handle, so the old sound must stop before playSound overwrites it;
    // afterwards nothing here could reach it.
    stopCursorSound(player);
    HandCursorData& hand = m_handCursors[player];
    const Actor* handActor = hand.m_handHolder.get();
    if (SoundComponent* sounds = handActor ? handActor->GetComponent<SoundComponent>() : nullptr)
        hand.m_soundHandle = sounds->playSound(StringID(sound), u32(-1), nullptr, StringID(), 1, 0);
}

void QK_UIHandCursorHelper::stopCursorSound(u32 player)
{
    if (player >= PLAYER_ID_COUNT)
        return;
    HandCursorData& hand = m_handCursors[player];
    const Actor* handActor = hand.m_handHolder.get();
    SoundComponent* sounds = handActor ? handActor->GetComponent<SoundComponent>() : nullptr;
    if (sounds && hand.m_soundHandle.isValid())
        sounds->stopSound(hand.m_soundHandle, 0);
}

} // namespace QAN
