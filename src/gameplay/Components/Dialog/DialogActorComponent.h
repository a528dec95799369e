#pragma once

#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class Actor;
class AnimatedComponent;
class DialogActorComponent_Template;
class SoundComponent;

// Lets an actor speak in a balloon: a balloon actor from the spawn pool kept
// beside the speaker (on a snap bone or at the speaker, plus an offset), the
// balloon's side facing the speaker, and the instruction's text revealed one
// code point at a time. The speaker's animation and sound hear a mood while
// it talks and a speed while the reveal is hurried.
class DialogActorComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(DialogActorComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    enum StateDialAct : u32
    {
        None = 0,
        Talking = 1,
    };

    // Input names are data; only their hashes are fixed.
    static constexpr u32 MoodInputId = 0x3D1E297Du;
    static constexpr u32 SpeedInputId = 0x8E773F60u;
    static constexpr u32 BalloonSideInputId = 0xFC479FC0u;
    static constexpr u32 BalloonInputId = 0x9568472Bu;
    static constexpr u32 BoneSnapBottomId = 0x2A4B91A9u;
    static constexpr u32 BoneSnapLeftId = 0x1F737997u;
    static constexpr u32 BoneSnapRightId = 0xD23AB751u;
    static constexpr u32 BoneSnapTopId = 0x0CB92983u;
    static constexpr u32 NoBone = 0xFFFFFFFFu;

    DialogActorComponent() = default;
    ~DialogActorComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // Cooked: enabled, offset, 3D, text width, pixel correction.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsUpdate() const override { return true; }
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;
    void onResourceReady() override;
    virtual void onPropertyChanged();

    void registerSpawner();
    void unregisterSpawner();
    void spawnBalloon();
    void checkBalloon();
    void setEnableBallon(int enable);
    // The balloon's answer: whether it took the text.
    int sendIntructionTextToBalloon(const String8& text, u32 mood, f32 sizeText, Vec2d offset, int isPrepare);
    void sendEventInstructionFinished();
    void forceFinished();
    void changeState(StateDialAct newState, int delayChangeState);
    Vec3d getBalloonTargetPos() const;
    void updateBalloonPos();
    void convertBonePos2DTo3D(Vec2d& pos) const;
    void updateAABB();

    const DialogActorComponent_Template* getDialogTemplate() const;
    Actor* getBalloon() const { return m_balloonRef.getActor(); }

    AnimatedComponent* m_animComponent = nullptr;
    SoundComponent* m_soundComponent = nullptr;
    ActorRef m_balloonRef;
    Vec2d m_offset = Vec2d(0.0f, 1.4f);
    int m_is3D = 0;
    // Cooked, unused at run time.
    Vec2d m_offSetCorrectionPx = Vec2d(0.0f, 0.0f);
    f32 m_widthTextAreaMax = 5.0f;
    int m_balloonIsReady = 0;
    int m_balloonIsRegistered = 0;
    f32 m_time = 0.0f;
    int m_enableDialog = 0;
    StateDialAct m_state = None;
    StateDialAct m_requestStateTo = None;
    int m_mustChangeState = 0;
    String8 m_curTextTotal;
    String8 m_curTextPartial;
    u32 m_curMood = 0;
    f32 m_curSizeText = 0.0f;
    // (0, 0): the cooked offset applies.
    Vec2d m_curOffset = Vec2d(0.0f, 0.0f);
    ActorRef m_dialogRef;
    u32 m_curLenText = 1;
    int m_isBalloonTalking = 0;
    f32 m_wordTime = 0.0f;
    f32 m_endTime = 0.0f;
    // Broken off for good.
    int m_dialogIsBreak = 0;
    int m_registerSpawner = 0;
    Path m_balloonPath;
    u32 m_actorSnapBoneIndex = NoBone;
    u32 m_indexBoneRoot = NoBone;
    u32 m_indexBoneSnapBottom = NoBone;
    u32 m_indexBoneSnapLeft = NoBone;
    u32 m_indexBoneSnapRight = NoBone;
    u32 m_indexBoneSnapTop = NoBone;

private:
    void setMoodInput(u32 mood);
    // Folds this update into the run digest's "dialog" stream.
    void noteDigest();
    u64 m_lastDigest = 0;
    bool m_hasDigested = false;
};

} // namespace QAN
