/*
 * Feeds accelerometer samples to score managers and keeps what each finished move scored. A
 * capture goes from startGestureCapture, which claims a free slot, through updateGestureCapture,
 * which adds the samples of each call, to endGestureCapture, which computes the results and frees
 * the slot. The getters then look results up by the device id stored with them, not by the slot's
 * current owner. An id of u64(-1) marks a slot without a capture or a result without a device.
 * init must have created the slots first, as a start without them does nothing.
 */
#include "adapters/Adapter_Gesture_Kinetra/GestureAdapter_Kinetra.h"

#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "core/Log.h"
#include "core/math/vec3d.h"
#include "engine/movegesture/MoveGestureResource.h"
#include "extern/KNT_LIB/ScoreManager.h"

#include <algorithm>

namespace QAN
{

namespace
{

// Resampling rate of the scorer, in samples per second of move.
constexpr f32 GESTURE_SAMPLE_RATE = 60.0f;

} // namespace

// Leaves m_deviceId alone; endGestureCapture sets it.
void GestureAdapter_Kinetra::ScoreManagerResults::calculate(KNT_LIB::ScoreManager& manager, bool valid, f32 tolerance,
                                                           f32 ratio)
{
    m_validClassifier = valid;
    // Overwrites every measure, so nothing from the slot's previous move shows through. The energy
    // factor becomes a neutral 1, while -1 in the time and the two counts means that there is no
    // value.
    if (!valid)
    {
        m_score = 0.0f;
        m_energyAmount = 0.0f;
        m_energyFactor = 1.0f;
        m_distance = 0.0f;
        m_distanceLowThreshold = 0.0f;
        m_distanceHighThreshold = 0.0f;
        m_autoCorrelationTime = -1.0f;
        m_sureRightDirectionPartsCount = -1;
        m_sureWrongDirectionPartsCount = -1;
        m_ResultsHistoryCanBeAppened = false;
        return;
    }
    m_distance = manager.fGetLastMoveStatisticalDistance(false, false);
    m_score = manager.fGetLastMoveRatioScore(false, false);
    m_distanceLowThreshold = manager.fGetLowDistanceThreshold();
    m_distanceHighThreshold = manager.fGetHighDistanceThreshold();
    m_energyAmount = manager.fGetLastMoveEnergyAmount(0.1f);
    m_energyFactor = manager.fGetLastMoveEnergyFactor(0.667f);
    m_autoCorrelationTime = manager.fGetAutoCorrelationValidationTime(0.02f, 0.5f, ratio, -1.0f);
    // Not every move can be judged by parts. -1 keeps that case apart from a real count of 0.
    if (manager.bCanComputeDirectionStatDistsByPart())
    {
        m_sureRightDirectionPartsCount = s8(manager.ucGetSureRightDirectionPartsCount(tolerance));
        m_sureWrongDirectionPartsCount = s8(manager.ucGetSureWrongDirectionPartsCount(tolerance));
    }
    else
    {
        m_sureRightDirectionPartsCount = -1;
        m_sureWrongDirectionPartsCount = -1;
    }
    m_ResultsHistoryCanBeAppened = true;
}

GestureAdapter_Kinetra::MappedScoreManager::MappedScoreManager() : m_scoreManager(new KNT_LIB::ScoreManager()) {}

// The slot owns its score manager, which is why the class cannot be copied: two copies would
// delete the same one.
GestureAdapter_Kinetra::MappedScoreManager::~MappedScoreManager()
{
    delete m_scoreManager;
}

GestureAdapter_Kinetra::~GestureAdapter_Kinetra()
{
    // Harmless after an explicit term, which leaves only null slots to skip.
    term();
}

// Fills only the empty slots, so a repeated call keeps running captures, and a call after term
// creates the slots again.
void GestureAdapter_Kinetra::init()
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    for (MappedScoreManager*& slot : m_scoreManagers)
        if (!slot)
            slot = new MappedScoreManager();
    QAN_LOG_INFO("GestureAdapter_Kinetra: %d capture slots", SLOT_COUNT);
}

void GestureAdapter_Kinetra::term()
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    int given = 0;
    int capturing = 0;
    for (MappedScoreManager*& slot : m_scoreManagers)
    {
        if (!slot)
            continue;
        ++given;
        // Has to be read before the slot is deleted below.
        if (slot->m_deviceId != u64(-1))
            ++capturing;
        delete slot;
        // The other methods test for null, so after term they find no slot and return their
        // defaults instead of touching freed memory.
        slot = nullptr;
    }
    if (given != 0)
        QAN_LOG_INFO("GestureAdapter_Kinetra: %d capture slots given back (%d were capturing)", given, capturing);
}

int GestureAdapter_Kinetra::getGestureCaptureCount() const
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    int count = 0;
    for (const MappedScoreManager* slot : m_scoreManagers)
        if (slot && slot->m_deviceId != u64(-1))
            ++count;
    return count;
}

// The index counts capturing slots, not slot positions: with slots 0 and 2 capturing, index 1
// gives the device of slot 2. The lock is released between calls, so an index taken from
// getGestureCaptureCount can be out of date; one that is too large, or negative, gives u64(-1).
u64 GestureAdapter_Kinetra::getGestureCaptureDeviceId(int i) const
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    // The decrement comes last in the condition, so it runs only for slots that are capturing.
    for (const MappedScoreManager* slot : m_scoreManagers)
        if (slot && slot->m_deviceId != u64(-1) && i-- == 0)
            return slot->m_deviceId;
    return u64(-1);
}

// The caller must hold m_slotLock. It is not taken here because std::mutex cannot be locked twice
// by the same thread.
GestureAdapter_Kinetra::MappedScoreManager* GestureAdapter_Kinetra::findCapturing(u64 device) const
{
    // u64(-1) is also the mark of a free slot, so without this test it would match one.
    if (device == u64(-1))
        return nullptr;
    for (MappedScoreManager* slot : m_scoreManagers)
        if (slot && slot->m_deviceId == device)
            return slot;
    return nullptr;
}

// Like findCapturing, this needs the lock held, and the pointer it returns may be used only while
// it stays held: term deletes the slots.
const GestureAdapter_Kinetra::ScoreManagerResults* GestureAdapter_Kinetra::findResult(u64 device) const
{
    if (device == u64(-1))
        return nullptr;
    for (const MappedScoreManager* slot : m_scoreManagers)
        if (slot && slot->m_scoreResult.m_deviceId == device)
            return &slot->m_scoreResult;
    return nullptr;
}

void GestureAdapter_Kinetra::startGestureCapture(u64 device, const MoveGestureResource& resource)
{
    // No lock here, since the overload takes it. The resource's data is passed on by pointer and
    // has to stay valid for the whole capture.
    startGestureCapture(device, resource.getData(), resource.getDataSize());
}

void GestureAdapter_Kinetra::startGestureCapture(u64 device, const u8* data, u32 size)
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    // A second start for a device that is already capturing is ignored and leaves the running
    // capture as it is.
    if (device == u64(-1) || findCapturing(device))
        return;
    MappedScoreManager* slot = nullptr;
    for (MappedScoreManager* candidate : m_scoreManagers)
        if (candidate && candidate->m_deviceId == u64(-1))
        {
            slot = candidate;
            break;
        }
    // All slots are busy, or init has not run: the move is not captured.
    if (!slot)
        return;

    // The first batch of samples is spread from the start of the move, not from where the slot's
    // previous move stopped.
    slot->m_lastProgress = 0.0f;
    const bool hasData = data && size != 0;
    // The graph is built for one measure mask and energy use; classifiers are
    // downloaded data, so one asking for another graph gets it rebuilt rather
    // than being read against measures it does not describe.
    if (hasData && (!slot->m_inited || !slot->m_scoreManager->bClassifierMatchesGraph(data, size)))
        slot->m_inited = slot->m_scoreManager->bInit(data, size, m_defaultDistanceLowThreshold,
                                                     m_defaultDistanceHighThreshold, GESTURE_SAMPLE_RATE);
    if (!slot->m_inited)
        return;

    slot->m_validClassifier = hasData && slot->m_scoreManager->bStartMoveAnalysis(data, size);
    if (!slot->m_validClassifier)
    {
        QAN_LOG_ERROR_ONCE("GestureAdapter_Kinetra: a move's classifier was refused; that move is not rated");
        return;
    }
    // Set last, because this is what claims the slot: each early return above leaves it free for
    // another device.
    slot->m_deviceId = device;
}

// Leaves the list empty when the current input adapter is not an InputAdapter_WII, and
// updateGestureCapture then adds nothing. The device is addressed by the low 32 bits of its id.
void GestureAdapter_Kinetra::readAccels(u64 device, vector<Vec3d>& out) const
{
    out.clear();
    // The batch of every sample read this frame is the console adapter's.
    const InputAdapter_WII* input = dynamic_cast<const InputAdapter_WII*>(InputAdapter::getptr());
    if (input)
        input->getInputAccelsBatch(u32(device & 0xFFFFFFFFull), out);
}

// Returns 0 in every case; the score is available from getGestureScore once the capture has ended.
f32 GestureAdapter_Kinetra::updateGestureCapture(u64 device, f32 progress)
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    MappedScoreManager* slot = findCapturing(device);
    if (!slot)
        return 0.0f;
    vector<Vec3d> accels;
    readAccels(device, accels);
    const u32 n = u32(accels.size());
    // m_lastProgress is not advanced, so the next batch is spread over the gap as well.
    if (n == 0)
        return 0.0f;
    const f32 last = slot->m_lastProgress;
    for (u32 i = 0; i < n; ++i)
    {
        // Samples are spaced evenly from the last progress up to, but not including, the new one.
        // Going from 0.20 to 0.26 with three samples gives 0.20, 0.22 and 0.24; 0.26 is left for
        // the first sample of the next batch, so no value is used twice.
        const f32 p = last + (progress - last) * f32(i) / f32(n);
        if (slot->m_validClassifier)
            slot->m_scoreManager->bUpdateFromProgressRatioAndAccels(p, accels[i].getX(), accels[i].getY(),
                                                                   accels[i].getZ());
    }
    slot->m_lastProgress = progress;
    return 0.0f;
}

void GestureAdapter_Kinetra::endGestureCapture(u64 device)
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    MappedScoreManager* slot = findCapturing(device);
    // Ending a device that is not capturing changes nothing, so a repeated call keeps the result
    // already stored.
    if (!slot)
        return;
    slot->m_scoreResult.m_deviceId = device;
    // The analysis is closed before calculate reads the measures of the move.
    if (slot->m_validClassifier)
        slot->m_scoreManager->StopMoveAnalysis();
    slot->m_scoreResult.calculate(*slot->m_scoreManager, slot->m_validClassifier, m_partsDirectionNotSureTolerance,
                                  m_autoCorrelationDetectionThreshold);
    // Frees the slot for any device. The result stays, since it carries its own copy of the id.
    slot->m_deviceId = u64(-1);
}

f32 GestureAdapter_Kinetra::getGestureScore(u64 device) const
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    const ScoreManagerResults* r = findResult(device);
    // A score outside the range is brought back into it, so 1.2 reads as 1. A device without a
    // result reads as 0, the same as a move that scored nothing.
    return r ? std::clamp(r->m_score, 0.0f, 1.0f) : 0.0f;
}

f32 GestureAdapter_Kinetra::getGestureEnergy(u64 device) const
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    const ScoreManagerResults* r = findResult(device);
    return r ? std::max(r->m_energyAmount, 0.0f) : 0.0f;
}

// Returns the same value as getGestureEnergy, which takes the lock; locking here too would block
// on the same mutex.
f32 GestureAdapter_Kinetra::getGestureEnergyNormalized(u64 device) const
{
    return getGestureEnergy(device);
}

// The mean and the deviation below are fixed values, the same for every device and needing no
// capture.
f32 GestureAdapter_Kinetra::getGestureEnergyMean(u64) const
{
    return 100.0f;
}

f32 GestureAdapter_Kinetra::getGestureEnergyStdDev(u64) const
{
    return 25.0f;
}

f32 GestureAdapter_Kinetra::getGestureEnergyFactor(u64 device) const
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    const ScoreManagerResults* r = findResult(device);
    // Without a result the factor is 0, unlike the 1 stored for a move whose classifier was not
    // valid.
    return r ? std::max(r->m_energyFactor, 0.0f) : 0.0f;
}

s8 GestureAdapter_Kinetra::getGestureSureRightDirectionPartsCount(u64 device) const
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    const ScoreManagerResults* r = findResult(device);
    // -1 stands both for a device without a result and for a move that could not be judged by
    // parts.
    return r ? r->m_sureRightDirectionPartsCount : s8(-1);
}

s8 GestureAdapter_Kinetra::getGestureSureWrongDirectionPartsCount(u64 device) const
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    const ScoreManagerResults* r = findResult(device);
    return r ? r->m_sureWrongDirectionPartsCount : s8(-1);
}

f32 GestureAdapter_Kinetra::getGestureAutoCorrelationTime(u64 device) const
{
    std::lock_guard<std::mutex> lock(m_slotLock);
    const ScoreManagerResults* r = findResult(device);
    // A negative time is not a measurement: -1 is returned when the device has no result.
    return r ? r->m_autoCorrelationTime : -1.0f;
}

} // namespace QAN
