#pragma once

#include "core/Types.h"
#include "engine/AdaptersInterfaces/GestureAdapter.h"

#include <array>
#include <mutex>
#include "core/container/vector.h"

namespace KNT_LIB
{
class ScoreManager;
}

namespace QAN
{

class Vec3d;

// Scores moves from the remotes' accelerometers with the motion-scoring
// library: four capture slots, one score manager each. A slot keeps the
// result of its last ended capture readable until its next capture ends.
class GestureAdapter_Kinetra : public GestureAdapter
{
public:
    static constexpr int SLOT_COUNT = 4;

    // What one ended capture left to read.
    struct ScoreManagerResults
    {
        u64 m_deviceId = u64(-1);
        bool m_validClassifier = false;
        f32 m_score = 0.0f;
        f32 m_energyAmount = 0.0f;
        f32 m_energyFactor = 1.0f;
        f32 m_distance = 0.0f;
        f32 m_distanceLowThreshold = 0.0f;
        f32 m_distanceHighThreshold = 0.0f;
        f32 m_autoCorrelationTime = -1.0f;
        s8 m_sureRightDirectionPartsCount = 0;
        s8 m_sureWrongDirectionPartsCount = 0;
        bool m_ResultsHistoryCanBeAppened = false;

        void calculate(KNT_LIB::ScoreManager& manager, bool valid, f32 tolerance, f32 ratio);
    };

    // One capture slot.
    class MappedScoreManager
    {
    public:
        MappedScoreManager();
        virtual ~MappedScoreManager();
        MappedScoreManager(const MappedScoreManager&) = delete;
        MappedScoreManager& operator=(const MappedScoreManager&) = delete;

        u64 m_deviceId = u64(-1);
        KNT_LIB::ScoreManager* m_scoreManager = nullptr;
        bool m_inited = false;
        bool m_validClassifier = false;
        f32 m_lastProgress = 0.0f;
        ScoreManagerResults m_scoreResult;
    };

    GestureAdapter_Kinetra() = default;
    ~GestureAdapter_Kinetra() override;

    void init() override;
    void term() override;

    int getGestureCaptureCount() const override;
    u64 getGestureCaptureDeviceId(int i) const override;
    void startGestureCapture(u64 device, const MoveGestureResource& resource) override;
    // The same with the classifier's bytes, which must outlive the capture.
    void startGestureCapture(u64 device, const u8* data, u32 size);
    f32 updateGestureCapture(u64 device, f32 progress) override;
    void endGestureCapture(u64 device) override;
    f32 getGestureScore(u64 device) const override;
    f32 getGestureEnergy(u64 device) const override;
    f32 getGestureEnergyNormalized(u64 device) const override;
    f32 getGestureEnergyMean(u64 device) const override;
    f32 getGestureEnergyStdDev(u64 device) const override;
    f32 getGestureEnergyFactor(u64 device) const override;
    s8 getGestureSureRightDirectionPartsCount(u64 device) const override;
    s8 getGestureSureWrongDirectionPartsCount(u64 device) const override;
    f32 getGestureAutoCorrelationTime(u64 device) const override;

    const MappedScoreManager* getSlot(int i) const { return (i >= 0 && i < SLOT_COUNT) ? m_scoreManagers[i] : nullptr; }

protected:
    // This frame's accelerations of the device's remote, oldest first.
    virtual void readAccels(u64 device, vector<Vec3d>& out) const;

private:
    MappedScoreManager* findCapturing(u64 device) const;
    const ScoreManagerResults* findResult(u64 device) const;

    std::array<MappedScoreManager*, SLOT_COUNT> m_scoreManagers{};
    // The power path gives the slots back from the system-message reset
    // thread while the loop may still be rating a move: every operation on
    // the slots holds this.
    mutable std::mutex m_slotLock;
};

} // namespace QAN
