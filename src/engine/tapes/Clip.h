#pragma once

#include "core/Types.h"
#include "engine/tapes/IClip.h"

namespace QAN
{

// Identity, track, active flag and time span: what every clip has.
class Clip : public IClip
{
    QAN_DECLARE_CLIP(Clip, IClip, 24)

public:
    // Defaults, with an id drawn from the clip id generator.
    Clip();
    ~Clip() override = default;

    bool isActive() const override { return m_isActive != 0; }
    ClipPlayer* createPlayer() const override { return nullptr; }
    void destroyPlayer(ClipPlayer*) const override {}
    ClipType getType() const override { return ClipType::Invalid; }
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    u32 getId() const { return m_id; }
    virtual s32 getDuration() const { return m_duration; }

    // The next value of the process-wide clip id generator. Ids only tell the
    // clips of a tape apart for editing; the data's own ids replace them.
    static u32 GenerateClipId();
    // Puts the generator back to its seed (tests and tools that compare ids).
    static void resetClipIdGenerator();
    // The generator's seed: fixed, so that ids are the same from run to run.
    static constexpr u32 ClipIdSeed = 0x51AB5EEDu;

    u32 m_id;
    u32 m_trackId = 0;
    s32 m_isActive = 1;
    s32 m_startTime = 0;
    s32 m_duration = 0;
};

} // namespace QAN
