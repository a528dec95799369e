#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

class MoveGestureResource;

// The engine's service through which moves are scored from the remotes'
// motion. This is the part the resources need: move classifiers are
// announced as they load and withdrawn as they unload, on the resource
// loader thread. Captures are keyed by the remote's 64-bit device id; an
// adapter without a scorer captures nothing and answers the not-found values.
class GestureAdapter : public TemplateSingleton<GestureAdapter>
{
public:
    GestureAdapter() = default;
    ~GestureAdapter() override = default;

    virtual void init() {}
    virtual void term() {}
    virtual void update() {}
    // A classifier finished loading; false refuses it (its load fails).
    virtual bool registerGestureResource(MoveGestureResource& resource);
    // A classifier is being unloaded; its bytes stay with the resource.
    virtual void unregisterGestureResource(MoveGestureResource& resource);

    virtual int getGestureCaptureCount() const { return 0; }
    // Device of the i-th capture; -1 when there are fewer.
    virtual u64 getGestureCaptureDeviceId(int) const { return u64(-1); }
    virtual void startGestureCapture(u64 device, const MoveGestureResource& resource);
    // Feeds this frame's motion of the device with the move's progress.
    virtual f32 updateGestureCapture(u64, f32) { return 0.0f; }
    virtual void endGestureCapture(u64) {}
    // Results of the device's last ended capture: 0 for the score and
    // energies, -1 for the direction counts and the shake time when none.
    virtual f32 getGestureScore(u64) const { return 0.0f; }
    virtual f32 getGestureEnergy(u64) const { return 0.0f; }
    virtual f32 getGestureEnergyNormalized(u64) const { return 0.0f; }
    virtual f32 getGestureEnergyMean(u64) const { return 0.0f; }
    virtual f32 getGestureEnergyStdDev(u64) const { return 0.0f; }
    virtual f32 getGestureEnergyFactor(u64) const { return 0.0f; }
    virtual s8 getGestureSureRightDirectionPartsCount(u64) const { return -1; }
    virtual s8 getGestureSureWrongDirectionPartsCount(u64) const { return -1; }
    virtual f32 getGestureAutoCorrelationTime(u64) const { return -1.0f; }

    // Scoring thresholds, set by the game manager from the scoring
    // parameters when it starts.
    f32 m_defaultDistanceLowThreshold = -1.0f;
    f32 m_defaultDistanceHighThreshold = -1.0f;
    f32 m_autoCorrelationDetectionThreshold = 0.0f;
    f32 m_partsDirectionNotSureTolerance = 0.0f;
};

} // namespace QAN
