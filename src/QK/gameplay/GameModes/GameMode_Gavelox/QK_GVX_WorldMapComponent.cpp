/*
 * Animates a scrolling map of points, one mesh instance per point of the current theme. Activation
 * picks the theme and asks for a reset; each Update then advances the time and the scroll, places
 * the points if the offset moved, steps their animations, recolours them and copies those near the
 * rim to the opposite side. The steps share the instance list, in which the theme's points come
 * first and the edge copies follow, so their order matters. Coordinates pass through
 * applyOffsetToCoord (centre, offset, wrap) and then mapCoordToSceneCoord (bend and scale).
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/math/Mathf32.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "engine/animation/AnimMeshVertex.h"
#include "gameplay/AI/Utils/AIUtils.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GVX_WorldMapComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_GVX_WorldMapComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_GVX_WorldMapComponent_Template)

void QK_GVX_WorldMapComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    // The map data follows the parent's fields in the stream, so swapping the two calls would
    // change the data layout.
    serializeWorldMap(serializer, flags);
}

ActorComponent* QK_GVX_WorldMapComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_GVX_WorldMapComponent();
}

namespace
{
constexpr u32 kNoAnim = AnimMeshVertex::NoAnim;

// A draw from a palette; an empty one leaves the colour as it is (the data
// may leave a palette out of a theme that never uses it).
bool worldMapPickColor(const vector<Color>& palette, Color& out)
{
    if (palette.size() == 0)
        return false;
    // The check above also keeps size() - 1 from wrapping round to a huge unsigned index.
    out = palette[Seeder::GetUnseededU32(0, palette.size() - 1)];
    return true;
}
} // namespace

const QK_GVX_WorldMapData* QK_GVX_WorldMapComponent::getWorldMapData() const
{
    // The template inherits the map data as a second base, so the return converts the pointer. A
    // null template stays null, which the callers test for.
    return static_cast<const QK_GVX_WorldMapComponent_Template*>(getTemplate());
}

u32 QK_GVX_WorldMapComponent::getThemesCount() const
{
    const QK_GVX_WorldMapData* data = getWorldMapData();
    return data ? data->m_WorldMapThemeList.size() : 0;
}

const QK_GVX_WorldMapTheme* QK_GVX_WorldMapComponent::getCurrentTheme() const
{
    const QK_GVX_WorldMapData* data = getWorldMapData();
    // The range check matters even for index 0, which is what themeForDate returns for an empty
    // list.
    if (!data || m_currentTheme >= data->m_WorldMapThemeList.size())
        return nullptr;
    return &data->m_WorldMapThemeList[m_currentTheme];
}

f32 QK_GVX_WorldMapComponent::getMapRadius() const
{
    const QK_GVX_WorldMapTheme* theme = getCurrentTheme();
    return theme ? theme->m_mapRadius : 1.0f;
}

void QK_GVX_WorldMapComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    m_AMVComponent = m_actor ? m_actor->GetComponent<AnimMeshVertexComponent>() : nullptr;
    if (m_actor)
        AIUtils::setAlwaysActive(m_actor, 1);
}

void QK_GVX_WorldMapComponent::onBecomeActive()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->registerEvent(QK_GameModuleEvent_GVX_EnableWorldMapScroll::GetClassCRCStatic(), this);
    // Makes the next Update run resetPoints once, so the points appear afresh on every activation.
    m_onDisplay = 1;
    m_time = 0.0f;
    // A paused map keeps the pause theme; otherwise the date is looked up again, so a new day is
    // noticed here and not during Update.
    if (m_inPause)
        setInPause(1);
    else
        m_currentTheme = computeCurrentTheme();
}

void QK_GVX_WorldMapComponent::onBecomeInactive()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterEvent(QK_GameModuleEvent_GVX_EnableWorldMapScroll::GetClassCRCStatic(), this);
}

void QK_GVX_WorldMapComponent::onEvent(Event* event)
{
    if (auto* scroll = DynamicCast<QK_GameModuleEvent_GVX_EnableWorldMapScroll>(event))
        setAutoScroll(scroll->m_enableScroll);
}

void QK_GVX_WorldMapComponent::setAutoScroll(int on)
{
    // Compares truth values, so a repeated request does not copy one offset over the other again.
    if ((on != 0) == (m_autoScroll != 0))
        return;
    // Hands the current offset over so that the map does not jump. If auto scroll stops with the
    // internal offset at 3.5, the external one becomes 3.5, and getOffset, which then reads the
    // external one for both indices, still gives 3.5.
    if (on)
        m_scrollOffset[InternalOffset] = m_scrollOffset[ExternalOffset];
    else
        m_scrollOffset[ExternalOffset] = m_scrollOffset[InternalOffset];
    m_autoScroll = on;
}

void QK_GVX_WorldMapComponent::setInPause(int inPause)
{
    // Ending the pause leaves m_currentTheme as it is; the day's theme comes back with the next
    // onBecomeActive.
    m_inPause = inPause;
    // The pause page shows the second theme; data with a single theme keeps
    // its only one rather than pointing past the list.
    if (inPause)
        m_currentTheme = getThemesCount() >= 2 ? 1u : 0u;
}

f32 QK_GVX_WorldMapComponent::getOffset(OffsetIndex i) const
{
    if (!m_autoScroll || i < InternalOffset || i >= OffsetCount)
        return m_scrollOffset[ExternalOffset];
    return m_scrollOffset[i];
}

void QK_GVX_WorldMapComponent::setOffset(OffsetIndex i, f32 value)
{
    if (i < InternalOffset || i >= OffsetCount)
        return;
    // Points are placed with InternalOffset, which getOffset redirects to the external value while
    // auto scroll is off. An external change therefore moves them only in that case.
    if ((i == InternalOffset || !m_autoScroll) && value != m_scrollOffset[i])
        m_positionsUpdate = true;
    m_scrollOffset[i] = value;
}

void QK_GVX_WorldMapComponent::applyOffsetToCoord(OffsetIndex i, Vec3d& out, const Vec3d& in, int wrap) const
{
    const QK_GVX_WorldMapData* data = getWorldMapData();
    const Vec3d center = data ? data->m_mapCenter : Vec3d(0.0f, 0.0f, 0.0f);
    out = Vec3d(in.m_x - center.m_x, in.m_y - center.m_y, in.m_z - center.m_z);
    f64 x = f64(out.m_x) + f64(getOffset(i));
    if (wrap)
    {
        // Wraps x into [-radius, radius). With radius 10 the period is 20: x = 13 shifts to 23,
        // leaves 3 and becomes -7.
        const f64 period = 2.0 * f64(getMapRadius());
        if (period > 0.0)
        {
            const f64 shifted = x + period / 2.0;
            f64 rest = shifted - period * std::trunc(shifted / period);
            // trunc rounds towards zero, so a negative value leaves a negative rest. With radius
            // 10, x = -13 shifts to -3, is lifted to 17 and becomes 7.
            if (rest < 0.0)
                rest += period;
            x = rest - period / 2.0;
        }
    }
    out.m_x = f32(x);
}

void QK_GVX_WorldMapComponent::mapCoordToSceneCoord(OffsetIndex i, Vec3d& out, Vec3d& scale, const Vec3d& in,
                                                    int applyOffset) const
{
    Vec3d p = in;
    if (applyOffset)
        applyOffsetToCoord(i, p, in, 0);
    // The map is flat: z takes no part in the distance and comes out as 0.
    p.m_z = 0.0f;
    const QK_GVX_WorldMapTheme* theme = getCurrentTheme();
    const f32 r = theme ? theme->m_mapRadius : 1.0f;
    const f32 e = theme ? theme->m_spherizeExpCoef : 1.5f;
    const Vec3d axis = theme ? theme->m_spherizeAxisCoef : Vec3d(5.0f, 7.0f, 1.0f);
    const f32 length = std::sqrt(p.m_x * p.m_x + p.m_y * p.m_y);
    // The pull towards the centre grows with distance. With the fallback values (radius 1,
    // exponent 1.5, x coefficient 5), the point (0.04, 0) gives k = 0.008, so x becomes 0.04 * (1
    // - 0.04) = 0.0384 and the x scale 0.96 squared, 0.9216. A zero radius leaves the point
    // unbent.
    const f32 k = r != 0.0f ? std::pow(length / r, e) : 0.0f;
    const f32 kr = r != 0.0f ? k / r : 0.0f;
    out = Vec3d(p.m_x * (1.0f - axis.m_x * kr), p.m_y * (1.0f - axis.m_y * kr), p.m_z * (1.0f - axis.m_z * kr));
    scale = Vec3d(1.0f, 1.0f, 1.0f);
    // Narrower towards the rim, more so across than down: x squared.
    if (std::fabs(p.m_x) >= 0.00001f)
    {
        const f32 sx = out.m_x / p.m_x;
        scale.m_x = sx * sx;
    }
    // Close to the axis the ratio would divide by nearly zero, so the scale stays 1, as it does
    // for x.
    if (std::fabs(p.m_y) >= 0.00001f)
        scale.m_y = out.m_y / p.m_y;
}

u32 QK_GVX_WorldMapComponent::isInWave(const Vec3d& mapPos, f32 time, f32 previousTime) const
{
    const QK_GVX_WorldMapData* data = getWorldMapData();
    const f32 r = getMapRadius();
    if (!data || r == 0.0f || data->m_waveCount == 0)
        return 0;
    const f32 period = 2.0f * r;
    // Reduces the point to one number along the direction the bands travel; the slope term makes
    // the bands lean with y.
    const f32 base = f32_Modulo(mapPos.m_x - mapPos.m_y * data->m_waveSlopeCoef / r, period);
    u32 bits = 0;
    for (u32 k = 0; k < data->m_waveCount; ++k)
    {
        // Spreads the bands evenly over the period. With radius 10, two bands, no slope, speed 1
        // and range 2, a point at x = 18 and time 2 gives 20, which wraps to 0 and is inside the
        // first band; the second gives 30, wrapped to 10, outside. At previous time 1.5 the first
        // gave 19.5, outside, so the result is 3.
        const f32 shift = r * 2.0f * f32(k) / f32(data->m_waveCount);
        const bool now = f32_Modulo(data->m_waveSpeed * time + shift + base, period) <= data->m_waveRange;
        const bool before = f32_Modulo(data->m_waveSpeed * previousTime + shift + base, period) <= data->m_waveRange;
        if (now)
            bits |= 1u;
        // Tested per band, so bit 1 is also set when a point leaves one band while still inside
        // another.
        if (now != before)
            bits |= 2u;
    }
    return bits;
}

u32 QK_GVX_WorldMapComponent::computeCurrentTheme() const
{
    const QK_GVX_WorldMapData* data = getWorldMapData();
    SystemAdapter* system = SystemAdapter::getptr();
    // Without data or a system clock the first theme is used.
    if (!data || !system)
        return 0;
    Time today;
    system->getTime(today);
    return QK_GVX_WorldMapData::themeForDate(data->m_WorldMapThemeList, today.m_day, today.m_month, today.m_year);
}

void QK_GVX_WorldMapComponent::placeInstance(u32 instance, const Vec3d& offsetPos)
{
    const QK_GVX_WorldMapData* data = getWorldMapData();
    Vec3d out, scale;
    // The position is already centred and offset, so the transform must not apply the offset a
    // second time.
    mapCoordToSceneCoord(InternalOffset, out, scale, offsetPos, 0);
    const f32 circle = data ? data->m_circleScale : 1.0f;
    if (m_AMVComponent)
        m_AMVComponent->setAMVTransformFrom(instance, out, 0.0f, Vec2d(scale.m_x * circle, scale.m_y * circle), 0);
    // Grown even without a mesh component, and for edge copies too, so the box covers what lies
    // beyond the radius.
    m_aabb.grow(out);
}

void QK_GVX_WorldMapComponent::resetPoints(const QK_GVX_WorldMapTheme& theme)
{
    m_onDisplay = 0;
    const u32 count = theme.m_WorldMapList.size();
    Color first = Color::white();
    const bool hasFirst = theme.m_inactiveColors.size() != 0;
    if (hasFirst)
        first = theme.m_inactiveColors[0];
    if (m_AMVComponent)
    {
        m_AMVComponent->resizeAMVList(count, true);
        for (u32 i = 0; i < count; ++i)
            if (SingleAnimDataRuntime* instance = m_AMVComponent->getAMV(i))
            {
                // With no animation set, animatePoints lets each point appear at a random moment
                // instead of all at once.
                instance->setAnim(kNoAnim);
                if (hasFirst)
                    instance->setColor(first);
            }
    }
    // The list holds indices into the theme's points, so it is emptied here; the flag makes
    // placePoints rebuild it in the same Update.
    m_extraList.clear();
    m_positionsUpdate = true;
}

void QK_GVX_WorldMapComponent::placePoints(const QK_GVX_WorldMapTheme& theme)
{
    const QK_GVX_WorldMapData* data = getWorldMapData();
    const f32 extra = data ? data->m_mapExtra : 0.0f;
    m_extraList.clear();
    m_aabb.invalidate();
    for (u32 i = 0; i < theme.m_WorldMapList.size(); ++i)
    {
        Vec3d p;
        applyOffsetToCoord(InternalOffset, p, theme.m_WorldMapList[i].m_position, 1);
        // Lists the points that need a copy on the other side. With radius 10 and an extra of 2, a
        // point at x = 9 is listed and one at 7 is not.
        if (std::fabs(p.m_x) > theme.m_mapRadius - extra)
            m_extraList.push_back(i);
        placeInstance(i, p);
    }
    m_positionsUpdate = false;
}

void QK_GVX_WorldMapComponent::animatePoints(const QK_GVX_WorldMapTheme& theme, bool happy, f32 previous,
                                             const u32 anims[4])
{
    // Not null here: Update has found a current theme, and that theme lives in this data.
    const QK_GVX_WorldMapData* data = getWorldMapData();
    const AnimMeshVertex* mesh = m_AMVComponent->getAnimMeshVertex();
    const u32 appear = anims[0], idle = anims[1], happyAnim = anims[2], wave = anims[3];
    auto framesOf = [mesh](u32 anim) {
        return anim < mesh->getAnimCount() ? mesh->m_frameIndexToMeshDataByAnim[anim].size() : 0u;
    };
    Seeder& seeder = Seeder::getSharedSeeder();
    for (u32 i = 0; i < theme.m_WorldMapList.size(); ++i)
    {
        SingleAnimDataRuntime* instance = m_AMVComponent->getAMV(i);
        // The list may hold fewer instances than the theme has points; the remaining points have
        // none either.
        if (!instance)
            break;
        // An index the mesh does not have counts as no animation, so the point starts over with
        // the appear animation.
        const u32 cur = instance->m_anim < mesh->getAnimCount() ? instance->m_anim : kNoAnim;
        const u32 frames = cur != kNoAnim ? framesOf(cur) : 0;
        const u32 f = cur != kNoAnim ? instance->m_frame : 0;
        u32 next = kNoAnim;
        bool switching = false;
        bool heldWave = false;
        if (cur == kNoAnim)
        {
            // One draw per Update, so the pace at which points appear follows the number of
            // updates, not dt.
            if (seeder.GetFloat() < data->m_pointAppearProba)
                next = appear;
        }
        else if (cur == appear)
            next = idle;
        else if (happy)
        {
            if (isInWave(theme.m_WorldMapList[i].m_position, m_time, previous) & 1u)
            {
                if (cur != wave)
                {
                    // A failed draw leaves the current animation running, and the point draws
                    // again on each Update it spends inside a band.
                    if (seeder.GetFloat() < data->m_waveGrowthProba)
                    {
                        next = wave;
                        switching = true;
                    }
                }
                else
                    heldWave = true;
            }
            else if (cur != happyAnim)
            {
                next = happyAnim;
                switching = true;
            }
        }
        else if (cur != idle)
        {
            next = idle;
            switching = true;
        }
        // Only `switching` cuts an animation short. The step from appear to idle does not set it,
        // so appear plays out first: with 8 frames, frame 6 moves to 7, and the next Update goes
        // on to idle. An animation with no successor starts over at frame 0, except a held wave,
        // which stays on its last frame.
        if (cur != kNoAnim && frames != 0 && f + 1 < frames && !switching)
        {
            instance->m_frame = f + 1;
            // True only on the step that reaches the last frame (with 8 frames, from 6 to 7), so
            // the white is drawn once; colourPoints then leaves it alone.
            if (heldWave && f + 2 == frames)
            {
                Color white;
                if (worldMapPickColor(theme.m_waveWhiteColors, white))
                    instance->setColor(white);
            }
        }
        else if (next != kNoAnim && next != cur)
        {
            instance->setAnim(next);
            const u32 nextFrames = framesOf(next);
            // A random first frame keeps points that finish appearing together from idling in
            // step.
            if (next == idle && cur == appear && nextFrames != 0)
                instance->m_frame = Seeder::GetUnseededU32(0, nextFrames - 1);
        }
        else if (cur != kNoAnim && !heldWave)
            instance->m_frame = 0;
    }
}

void QK_GVX_WorldMapComponent::colourPoints(const QK_GVX_WorldMapTheme& theme, bool happy, f32 dt, f32 previous,
                                            u32 waveAnim)
{
    const QK_GVX_WorldMapData* data = getWorldMapData();
    const AnimMeshVertex* mesh = m_AMVComponent->getAnimMeshVertex();
    for (u32 i = 0; i < theme.m_WorldMapList.size(); ++i)
    {
        SingleAnimDataRuntime* instance = m_AMVComponent->getAMV(i);
        if (!instance)
            break;
        const QK_GVX_WorldMapPoint& point = theme.m_WorldMapList[i];
        // During the happy hour this value is replaced, so the point's own activity counts only
        // outside it.
        s32 activity = s32(point.m_activity);
        u32 wave = 0;
        if (happy)
        {
            wave = isInWave(point.m_position, m_time, previous);
            if (wave & 1u)
            {
                // A point whose wave reached its end keeps its white colour.
                const bool atEnd = mesh && waveAnim < mesh->getAnimCount() && instance->m_anim == waveAnim &&
                                   instance->m_frame + 1 >= mesh->m_frameIndexToMeshDataByAnim[waveAnim].size();
                // -1 matches no case below, so the palette stays null and the point is skipped.
                activity = atEnd ? -1 : 4;
            }
            else
                activity = 5;
        }
        const vector<Color>* palette = nullptr;
        f32 period = data->m_activeBlinkTime;
        switch (activity)
        {
        case 0: palette = &theme.m_inactiveColors; period = data->m_inactiveBlinkTime; break;
        case 1: palette = &theme.m_activeColors; break;
        case 2: palette = &theme.m_lowInactiveColors; period = data->m_inactiveBlinkTime; break;
        case 3: palette = &theme.m_medInactiveColors; break;
        case 4: palette = &theme.m_waveColors; break;
        case 5: palette = &theme.m_happyHourColors; break;
        default: break;
        }
        if (!palette)
            continue;
        // A period no longer than the step recolours on every Update. This also catches a zero
        // period before the division below. In the happy hour, crossing a band's edge recolours at
        // once.
        bool recolour = period <= dt || (happy && (wave & 2u));
        if (!recolour)
        {
            // The wrapped time falls back when a period ends, and the phase staggers this by
            // point. With period 2, dt 0.2 and time going from 1.9 to 2.1, point 0 goes from 1.9
            // to 0.1 and is recoloured, while point 4, with phase 0.4, goes from 0.3 to 0.5 and is
            // not.
            const f32 phase = f32(i) * dt / period;
            recolour = f32_Modulo(previous + phase, period) > f32_Modulo(m_time + phase, period);
        }
        Color colour;
        if (recolour && worldMapPickColor(*palette, colour))
            instance->setColor(colour);
    }
}

void QK_GVX_WorldMapComponent::copyEdges(const QK_GVX_WorldMapTheme& theme)
{
    const u32 points = theme.m_WorldMapList.size();
    // Copies sit behind the real points, at `points + j`. The list is resized only when the number
    // of points near the rim has changed.
    if (m_AMVComponent->getAMVCount() != points + m_extraList.size())
        m_AMVComponent->resizeAMVList(points + m_extraList.size(), true);
    const f32 r = theme.m_mapRadius;
    for (u32 j = 0; j < m_extraList.size(); ++j)
    {
        const u32 n = m_extraList[j];
        // Copied on every Update because the source may have a new frame or colour; the copy gets
        // its own place afterwards.
        if (const SingleAnimDataRuntime* source = m_AMVComponent->getAMV(n))
            m_AMVComponent->setAMV(points + j, *source);
        Vec3d p;
        applyOffsetToCoord(InternalOffset, p, theme.m_WorldMapList[n].m_position, 1);
        // Moves the copy one full period to the other side: with radius 10, 9 becomes -11 and -9
        // becomes 11.
        p.m_x -= 2.0f * (p.m_x < 0.0f ? -1.0f : 1.0f) * r;
        placeInstance(points + j, p);
    }
}

void QK_GVX_WorldMapComponent::Update(f32 dt)
{
    const QK_GVX_WorldMapTheme* theme = getCurrentTheme();
    if (!theme)
        return;
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const bool happy = playlist && playlist->isInHappyHour();
    const f32 previous = m_time;
    // Keeps the time bounded, since small steps would be lost in a float that only grew.
    // `previous` is taken first because the wave and blink tests compare both times.
    m_time = f32_Modulo(m_time + dt, 86400.0f);
    u32 anims[4] = {kNoAnim, kNoAnim, kNoAnim, kNoAnim};
    const AnimMeshVertex* mesh = m_AMVComponent ? m_AMVComponent->getAnimMeshVertex() : nullptr;
    if (mesh)
    {
        const u32 ids[4] = {AnimAppearId, AnimIdleId, AnimHappyHourId, AnimWaveId};
        for (u32 k = 0; k < 4; ++k)
            anims[k] = mesh->getAnimIndexByFriendly(StringID(ids[k]));
    }
    // The order from here on matters: the reset asks for new positions, scrolling may ask too, and
    // placing serves both. Colouring reads the frames just advanced, and the edge copies come last
    // to take the finished state.
    if (m_onDisplay)
        resetPoints(*theme);
    if (m_autoScroll)
    {
        const QK_GVX_WorldMapData* data = getWorldMapData();
        // The offset itself keeps growing unwrapped; applyOffsetToCoord wraps each point when it
        // is placed.
        setOffset(InternalOffset, m_scrollOffset[InternalOffset] + dt * data->m_autoScrollSpeed);
    }
    if (m_positionsUpdate)
        placePoints(*theme);
    if (!m_AMVComponent)
        return;
    if (mesh)
        animatePoints(*theme, happy, previous, anims);
    colourPoints(*theme, happy, dt, previous, anims[3]);
    copyEdges(*theme);
    if (m_actor && m_aabb.isValid())
        m_actor->growAABB(m_aabb);
}

QK_GVX_WorldMapComponent* QK_GVX_WorldMapComponent::findFor(const QK_UIWidgetGroup* widget)
{
    if (widget)
    {
        // A widget that is not ready, or has no such element, gives null and does not fall back to
        // the background map.
        if (!widget->areElementsReady())
            return nullptr;
        Actor* map = widget->getElementByFlag(String8("WorldMap"));
        return map ? map->GetComponent<QK_GVX_WorldMapComponent>() : nullptr;
    }
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    Actor* map = module ? module->m_backgroundWorldMap.getActor() : nullptr;
    return map ? map->GetComponent<QK_GVX_WorldMapComponent>() : nullptr;
}

} // namespace QAN
