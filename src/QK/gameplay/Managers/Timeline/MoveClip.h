#pragma once

#include "QK/gameplay/Managers/Timeline/TimelineItem.h"
#include "QK/gameplay/QK_CoachId.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class MoveGestureResource;
class Pickable;
class QK_Timeline_Template;
class TimelineModelMove;

// One scored move of one coach: its classifier is loaded as a move-gesture
// resource through the actor that plays the timeline.
class MoveClip : public TimelineItem
{
public:
    static constexpr u32 s_cookedSize = 68;

    MoveClip() = default;
    ~MoveClip() override = default;

    // Name, layer, classifier, start, end, gold move, energy, achievement
    // and quest data, sweat intensity.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // Asks the owner for the classifier; only from the unloaded state. A
    // move without classifier is loaded at once.
    void loadResource(Pickable& owner);
    void unloadResource(Pickable& owner);
    bool checkLoaded();
    // The loaded classifier, or null.
    MoveGestureResource* getResource() const;
    // The coach of the clip's layer; unchanged when the layer is missing or
    // is no coach layer (names compare exactly).
    void cacheCoachId(const QK_Timeline_Template& timeline);

    String8 m_moveName;
    TimelineModelMove* m_modelMove = nullptr;
    Path m_classifierPath;
    f32 m_energy = 0.0f;
    s32 m_goldMove = 0;
    u32 m_achievementAndQuest = 0;
    s32 m_sweatIntensity = 0;
    ResourceID m_moveGestureResourceID;
    QK_CoachId m_coachId = COACH_NONE;
};

} // namespace QAN
