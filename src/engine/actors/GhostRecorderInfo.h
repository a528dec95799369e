#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/blendTree/InputCriterias.h"

namespace QAN
{

// What an actor's ghost recording hands its components: the actor writes
// its position, each component the state it knows. The type tells which
// record it is (0 the plain one).
class GhostRecorderInfoBase
{
public:
    static constexpr u32 TypeBase = 0;
    static constexpr u32 TypeAnim = 1;

    GhostRecorderInfoBase() = default;
    virtual ~GhostRecorderInfoBase() = default;
    GhostRecorderInfoBase(const GhostRecorderInfoBase&) = delete;
    GhostRecorderInfoBase& operator=(const GhostRecorderInfoBase&) = delete;
    virtual u32 getType() const { return TypeBase; }

    Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
};

// One animation-tree input as recorded: its value, type and id.
struct GhostInputInfo
{
    union
    {
        f32 f32Value;
        u32 u32Value;
    };
    InputType m_type = InputType_COUNT;
    StringID m_id;
    int m_updated = 0;

    GhostInputInfo() : u32Value(0) {}
};

// The record of a bone-animated character: its move, facing, scale, time in
// the move and its tree's inputs. The input array belongs to the record.
class GhostRecorderAnimInfo : public GhostRecorderInfoBase
{
public:
    GhostRecorderAnimInfo() = default;
    ~GhostRecorderAnimInfo() override { delete[] m_inputInfos; }
    u32 getType() const override { return TypeAnim; }
    // Replaces the inputs with a copy of `count` entries (none: no array).
    void setInputInfos(const GhostInputInfo* infos, u32 count)
    {
        delete[] m_inputInfos;
        m_inputInfos = nullptr;
        m_inputInfosCount = count;
        if (count == 0)
            return;
        m_inputInfos = new GhostInputInfo[count];
        for (u32 i = 0; i < count; ++i)
            m_inputInfos[i] = infos[i];
    }

    int m_IsLookingRight = 0;
    StringID m_mainAnimId;
    Vec2d m_Scale = Vec2d(1.0f, 1.0f);
    f32 m_AnimTime = 0.0f;
    u64 m_inputMaskLower = 0;
    u64 m_inputMaskUpper = 0;
    u32 m_inputInfosCount = 0;
    GhostInputInfo* m_inputInfos = nullptr;
    int m_firstFrame = 0;
};

} // namespace QAN
