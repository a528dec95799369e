#include "engine/animation3D/Animation3D.h"

#include "core/archive/ArchiveMemory.h"
#include "core/archive/Versioning.h"
#include "core/memory/MemoryId.h"

namespace QAN
{

namespace
{
// Smallest stored records, for checking counts against the bytes left.
constexpr u32 BoneBytes = 4;
constexpr u32 PropertyBytes = 16;
constexpr u32 KeyBytes = 12;
} // namespace

void Animation3D::clear()
{
    m_Name = StringID();
    m_Type = 0;
    m_Frequency = 60;
    m_StartFrame = 0;
    m_StopFrame = 0;
    m_ListBones.clear();
    m_ListUserProperty.clear();
    m_edgeAnimation.reset();
}

bool Animation3D::serialize(ArchiveMemory& archive, int)
{
    if (!archive.isReading())
        return serializeBody(archive);
    clear();
    if (serializeBody(archive))
        return true;
    clear();
    return false;
}

bool Animation3D::serializeBody(ArchiveMemory& archive)
{
    // The version word is taken and not compared: older files share the layout.
    Versioning::serializeVersion(archive, Version);
    archive.serializeLink(this);
    u32 name = m_Name.getId();
    archive.serialize(name);
    m_Name = StringID(name);
    archive.serialize(m_Type);
    archive.serialize(m_Frequency);
    archive.serialize(m_StartFrame);
    archive.serialize(m_StopFrame);
    // Times are frames over the frequency: a clip without a positive one
    // cannot be played, so it is never read (tools may still write one).
    if (archive.hasError() || (archive.isReading() && m_Frequency <= 0))
        return false;
    if (!serializeAnimList(archive, m_ListBones, BoneBytes, [&](Bone& bone) {
            u32 id = bone.m_Name.getId();
            archive.serialize(id);
            bone.m_Name = StringID(id);
            return true;
        }))
        return false;
    if (!serializeAnimList(archive, m_ListUserProperty, PropertyBytes, [&](UserProperty& property) {
            // Stored name first, then type, then event.
            u32 id = property.m_Name.getId();
            archive.serialize(id);
            property.m_Name = StringID(id);
            archive.serialize(property.m_type);
            archive.serialize(property.m_event);
            return serializeAnimList(archive, property.m_keys, KeyBytes, [&](UserPropertyKey& key) {
                archive.serialize(key.m_frame);
                archive.serialize(key.m_interpolation);
                u32 bits = u32(key.m_int);
                archive.serialize(bits);
                key.m_int = s32(bits);
                return true;
            });
        }))
        return false;
    return m_edgeAnimation.serialize(archive, MemoryId::mId_Animation) && !archive.hasError();
}

int Animation3D::getMaxBones() const
{
    const int names = int(m_ListBones.size());
    if (m_edgeAnimation.empty())
        return names;
    const int joints = m_edgeAnimation.readU16BE(AnimPoseBlobHeader::NumJointsOffset);
    return joints > names ? joints : names;
}

bool Animation3D::getUserPropertyIndexByName(const StringID& name, int& index) const
{
    for (u32 i = 0; i < m_ListUserProperty.size(); ++i)
    {
        if (m_ListUserProperty[i].m_Name == name)
        {
            index = int(i);
            return true;
        }
    }
    index = int(m_ListUserProperty.size());
    return false;
}

namespace
{
// Truncation towards zero, held to the s32 range (a float cast out of range
// is undefined).
s32 truncToS32(f32 value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return 0x7FFFFFFF;
    if (value <= -2147483648.0f)
        return s32(0x80000000u);
    return s32(value);
}

// The value at `frame` with the cursor standing on key c.
void interpolateAt(const Animation3D::UserProperty& property, u32 c, f32 frame, Animation3D::UserPropertyKey& state)
{
    const u32 n = property.m_keys.size();
    const Animation3D::UserPropertyKey& a = property.m_keys[c];
    if (c + 1 < n && a.m_interpolation != Animation3D::KeyInterpolation_Constant &&
        property.m_type != Animation3D::UserPropertyType_Bool)
    {
        const Animation3D::UserPropertyKey& b = property.m_keys[c + 1];
        if (a.m_frame == b.m_frame)
            return;
        // Not clamped: before the first key the first segment extrapolates.
        const f32 t = (frame - f32(a.m_frame)) / (f32(b.m_frame) - f32(a.m_frame));
        if (property.m_type == Animation3D::UserPropertyType_Float)
            state.m_float = a.m_float + t * (b.m_float - a.m_float);
        else
            state.m_int = s32(u32(a.m_int) + u32(truncToS32(f32(s64(b.m_int) - s64(a.m_int)) * t)));
        return;
    }
    state.m_int = a.m_int;
}
} // namespace

void Animation3D::sampleUserProperty(const UserProperty& property, UserPropertyKey& state, f32 frame)
{
    const u32 n = property.m_keys.size();
    if (n == 0)
        return;
    // The cursor only moves forward; a cursor past the keys (a state sized
    // for another clip) starts from the last key rather than reading beyond.
    u32 c = u32(state.m_frame);
    if (c >= n)
        c = n - 1;
    while (c + 1 < n && frame >= f32(property.m_keys[c + 1].m_frame))
        ++c;
    state.m_frame = s32(c);
    interpolateAt(property, c, frame, state);
}

void Animation3D::computeUserProperties(vector<UserPropertyKey>& out, unsigned frame) const
{
    const u32 count = m_ListUserProperty.size();
    out.resize(count);
    for (u32 i = 0; i < count; ++i)
    {
        const UserProperty& property = m_ListUserProperty[i];
        const u32 n = property.m_keys.size();
        if (n == 0)
            continue;
        // Frames compare as unsigned numbers here, so a negative key frame
        // counts as later than any frame.
        u32 c = 0;
        while (c + 1 < n && frame >= u32(property.m_keys[c + 1].m_frame))
            ++c;
        out[i].m_frame = s32(c);
        interpolateAt(property, c, f32(frame), out[i]);
    }
}

} // namespace QAN
