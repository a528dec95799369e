/*
 * Runs the speaker's side of a dialog: it gets a balloon actor from the spawn pool, places it
 * beside the speaker and reveals the text in it one character at a time. onEvent stores an
 * instruction and asks for the Talking state; Update does the rest, first bringing the balloon up,
 * then moving it and sending ever longer prefixes until the text is out and the asker is told.
 * State changes requested with a delay take effect at the end of Update. The balloon is held by
 * reference, so it is looked up afresh and may be missing.
 */
#include "gameplay/Components/Dialog/DialogActorComponent.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/Utf8Decode.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/animatedcomponent.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/animation/AnimBoneDyn.h"
#include "engine/display/View.h"
#include "engine/scene/Scene.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/Dialog/BalloonComponent.h"
#include "gameplay/Components/Dialog/DialogActorComponent_Template.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/ActorSpawnPoolManager.h"
#include "platform/digest/StateDigest.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(DialogActorComponent)
QAN_IMPLEMENT_CREATION(DialogActorComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(DialogActorComponent_Template)
QAN_IMPLEMENT_CREATION(DialogActorComponent_Template, mId_Serialization)

namespace
{

ActorSpawnPoolManager* spawnPools()
{
    // The pools live inside the actors manager and are missing whenever it is, so callers test for
    // null.
    ActorsManager* actors = Singletons::get()->m_ActorsManager;
    return actors ? &actors->m_spawnPoolManager : nullptr;
}

// Hands the event straight to the actor. A null actor is ignored, which lets senders pass a
// reference that no longer resolves.
void deliver(Actor* actor, Event& event)
{
    if (actor)
        actor->onEvent(&event);
}

s32 boneOf(const AnimLightComponent& anim, const StringID& name)
{
    return anim.getBoneIndex(name);
}

// The "dialog" line of the run digest: each change of what a speaker with
// its balloon says, how much of it shows, where the balloon stands and the
// state it is in (an update that changes none of them adds nothing, so the
// line stands still while nobody talks or moves). Added by the first speaker that updates while
// digests are on, so runs without one keep their digest lines.
digest::StreamId dialogStream()
{
    static digest::StreamId s_stream = digest::INVALID_STREAM;
    if (!digest::isEnabled())
        return digest::INVALID_STREAM;
    // A kept ID is used only while the name still maps to it; otherwise the stream is added again.
    if (s_stream == digest::INVALID_STREAM || digest::findStream("dialog") != s_stream)
        s_stream = digest::addStream("dialog");
    return s_stream;
}

} // namespace

void DialogActorComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_balloonPath);
    QAN_SERIALIZE_MEMBER(m_balloon3DPath);
    QAN_SERIALIZE_MEMBER(m_actorSnapBone);
}

ActorComponent* DialogActorComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) DialogActorComponent();
}

DialogActorComponent::~DialogActorComponent() = default;

void DialogActorComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_enableDialog);
    QAN_SERIALIZE_MEMBER(m_offset);
    QAN_SERIALIZE_MEMBER(m_is3D);
    QAN_SERIALIZE_MEMBER(m_widthTextAreaMax);
    QAN_SERIALIZE_MEMBER(m_offSetCorrectionPx);
    // Applies the enable switch just read. It is held back after an error or when post-load work
    // is suppressed, because it can spawn or destroy a balloon.
    if ((flags & 1u) && !(serializer->m_properties & CSerializerObject::Property_NoPostLoad) && !serializer->hasError())
        onPropertyChanged();
}

const DialogActorComponent_Template* DialogActorComponent::getDialogTemplate() const
{
    return DynamicCast<DialogActorComponent_Template>(m_template);
}

void DialogActorComponent::onActorLoaded(HotReloadType /*hotReload*/)
{
    if (!m_actor)
        return;
    m_actor->registerEvent(EventInstructionDialog::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventAccelDialog::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventBreakDialog::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventQueryReadyForDialog::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventAnimUpdated::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventInstructionDialogIsFinish::GetClassCRCStatic(), this);
    m_animComponent = m_actor->GetComponent<AnimatedComponent>();
    m_soundComponent = m_actor->GetComponent<SoundComponent>();
}

void DialogActorComponent::onFinalizeLoad()
{
    registerSpawner();
}

void DialogActorComponent::onStartDestroy()
{
    unregisterSpawner();
}

void DialogActorComponent::onResourceReady()
{
    const DialogActorComponent_Template* t = getDialogTemplate();
    // Resolved a single time. Without a template bone or an animation the index stays NoBone, and
    // the balloon is placed from the actor's position instead.
    if (m_actorSnapBoneIndex != NoBone || !t || !t->m_actorSnapBone.isValid() || !m_animComponent)
        return;
    m_actorSnapBoneIndex = u32(boneOf(*m_animComponent, t->m_actorSnapBone));
}

void DialogActorComponent::onBecomeActive()
{
    setEnableBallon(1);
}

void DialogActorComponent::onBecomeInactive()
{
    // The dialog is ended before the balloon is hidden, so the asker hears of the end even when
    // the text was cut short.
    forceFinished();
    setEnableBallon(0);
}

void DialogActorComponent::onPropertyChanged()
{
    // Both calls tolerate repeats: registering stops at m_registerSpawner, and so does the release
    // of the pool request.
    if (m_enableDialog)
        registerSpawner();
    else
        unregisterSpawner();
}

void DialogActorComponent::registerSpawner()
{
    const DialogActorComponent_Template* t = getDialogTemplate();
    if (!m_enableDialog || m_registerSpawner || !t || !m_actor)
        return;
    // The chosen path is stored because unregisterSpawner must release the same one, even if
    // m_is3D has changed by then.
    m_balloonPath = m_is3D ? t->m_balloon3DPath : t->m_balloonPath;
    if (m_balloonPath.isEmpty())
        return;
    ActorSpawnPoolManager* pools = spawnPools();
    if (!pools)
        return;
    pools->registerForRequest(m_actor->getRef(), &m_actor->getResourceContainer(), m_balloonPath, 1, 3);
    // Set once the pool holds the request, so that the request is released exactly once.
    m_registerSpawner = 1;
    spawnBalloon();
}

void DialogActorComponent::unregisterSpawner()
{
    // Done ahead of the registration check, so an existing balloon is asked to go in either case.
    if (Actor* balloon = getBalloon())
        balloon->requestDestruction();
    if (!m_registerSpawner)
        return;
    if (ActorSpawnPoolManager* pools = spawnPools(); pools && m_actor)
        pools->unregisterForRequest(m_actor->getRef(), m_balloonPath);
    m_registerSpawner = 0;
}

void DialogActorComponent::spawnBalloon()
{
    // A valid reference means a balloon was already obtained, and a speaker has one at most.
    if (m_balloonRef.isValid() || m_balloonPath.isEmpty())
        return;
    ActorSpawnPoolManager* pools = spawnPools();
    if (Actor* balloon = pools ? pools->requestSpawn(m_balloonPath) : nullptr)
        m_balloonRef = ActorRef(balloon->getRef());
}

void DialogActorComponent::setEnableBallon(int enable)
{
    Actor* balloon = getBalloon();
    if (!balloon)
        return;
    // The text component follows its template, which may keep the text's display as it is; the
    // actor itself is switched regardless.
    if (BalloonComponent* text = balloon->GetComponent<BalloonComponent>())
        text->setEnable(enable);
    if (enable)
        balloon->enable();
    else
        balloon->disable();
}

// Sends one instruction and returns the balloon's answer. A result of 0 covers both a missing
// balloon and one that did not take the text, and Update tries again in either case.
int DialogActorComponent::sendIntructionTextToBalloon(const String8& text, u32 mood, f32 sizeText, Vec2d offset,
                                                      int isPrepare)
{
    Actor* balloon = getBalloon();
    if (!balloon)
        return 0;
    EventInstructionDialog instruction;
    if (m_actor)
        instruction.setSender(m_actor->getRef());
    instruction.setText(text);
    instruction.setMood(mood);
    instruction.setSizeText(sizeText);
    instruction.setOffset(offset);
    instruction.setWidthTextAreaMax(m_widthTextAreaMax);
    instruction.setIsPrepare(isPrepare);
    // The event lives on this stack frame and is delivered by a direct call, so the answer can be
    // read on the next line.
    balloon->onEvent(&instruction);
    return instruction.m_isProcessed;
}

void DialogActorComponent::sendEventInstructionFinished()
{
    EventInstructionDialogIsFinish finished;
    if (m_actor)
        finished.setSender(m_actor->getRef());
    deliver(m_dialogRef.getActor(), finished);
    deliver(getBalloon(), finished);
}

void DialogActorComponent::forceFinished()
{
    // The state is cleared before the event goes out: an asker that replies at once with a new
    // instruction keeps its text, as nothing is cleared after that.
    changeState(None, 0);
    sendEventInstructionFinished();
}

void DialogActorComponent::setMoodInput(u32 mood)
{
    if (m_animComponent)
        m_animComponent->setInput(StringID(MoodInputId), mood);
}

// The entry work of the new state runs right away in both modes; the delay holds back only the
// assignment to m_state.
void DialogActorComponent::changeState(StateDialAct newState, int delayChangeState)
{
    if (newState == None)
    {
        setMoodInput(0);
        // The empty text is also what makes the next full Update hide the balloon.
        m_curTextTotal.clear();
        m_time = 0.0f;
    }
    else if (newState == Talking)
    {
        m_time = 0.0f;
        // Counts the characters of the next part to send, so the first part holds one.
        m_curLenText = 1;
        setMoodInput(m_curMood);
        // Announces the whole text without showing any of it. The result is 0 while there is no
        // balloon yet, and Update then repeats the announcement.
        m_isBalloonTalking = sendIntructionTextToBalloon(m_curTextTotal, m_curMood, m_curSizeText, m_curOffset, 1);
    }
    if (delayChangeState)
    {
        // There is one slot: a second delayed request before it is applied replaces the first.
        m_mustChangeState = 1;
        m_requestStateTo = newState;
    }
    else
    {
        m_state = newState;
    }
}

void DialogActorComponent::onEvent(Event* event)
{
    if (auto* instruction = DynamicCast<EventInstructionDialog>(event))
    {
        m_curTextTotal = instruction->m_text;
        m_curMood = instruction->m_mood;
        m_curSizeText = instruction->m_sizeText;
        m_curOffset = instruction->m_offset;
        // The sender is remembered as the one to tell when the text has ended.
        m_dialogRef = ActorRef(instruction->getSender());
        changeState(Talking, 1);
    }
    else if (auto* accel = DynamicCast<EventAccelDialog>(event))
    {
        // Cuts the current wait short, so the next part goes out on the next talking Update and
        // the new times apply from there.
        m_time = 0.0f;
        m_wordTime = accel->m_wordTime;
        m_endTime = accel->m_endTime;
        const f32 speed = accel->m_isAccel ? 1.0f : 0.0f;
        if (m_soundComponent)
            m_soundComponent->setInput(StringID(SpeedInputId), speed);
        if (m_animComponent)
            m_animComponent->setInput(StringID(SpeedInputId), speed);
    }
    else if (auto* brk = DynamicCast<EventBreakDialog>(event))
    {
        // The asker is told only of a break that comes from this speaker; one sent by somebody
        // else is not passed on to it.
        if (m_actor && brk->getSender() == m_actor->getRef())
            deliver(m_dialogRef.getActor(), *brk);
        deliver(getBalloon(), *brk);
        setMoodInput(0);
        // From here on Update returns at once and ready queries are answered with no.
        m_dialogIsBreak = 1;
    }
    else if (auto* query = DynamicCast<EventQueryReadyForDialog>(event))
    {
        query->m_isReady = !m_dialogIsBreak && m_enableDialog;
    }
    else if (auto* finished = DynamicCast<EventInstructionDialogIsFinish>(event))
    {
        // The end was announced from outside, so only the balloon is told and the asker is not.
        deliver(getBalloon(), *finished);
        changeState(None, 0);
    }
}

// Brings the balloon up in steps over several Updates: wait for loading, put it in the scene, wait
// until it is physically ready, then look up its bones.
void DialogActorComponent::checkBalloon()
{
    Actor* balloon = getBalloon();
    if (!balloon || balloon->isAsyncLoading() || !m_actor)
        return;
    if (!m_balloonIsRegistered)
    {
        if (Scene* scene = m_actor->getScene())
            scene->registerPickable(balloon);
        // Starts it at the speaker until a proper position can be worked out from its bones.
        balloon->setPos(m_actor->getPos());
        m_balloonIsRegistered = 1;
        // The remaining steps wait for a later call.
        return;
    }
    if (!balloon->isPhysicalReady())
        return;
    if (const AnimatedComponent* anim = balloon->GetComponent<AnimatedComponent>())
    {
        m_indexBoneRoot = u32(boneOf(*anim, StringID("root")));
        m_indexBoneSnapBottom = u32(boneOf(*anim, StringID(BoneSnapBottomId)));
        m_indexBoneSnapLeft = u32(boneOf(*anim, StringID(BoneSnapLeftId)));
        m_indexBoneSnapRight = u32(boneOf(*anim, StringID(BoneSnapRightId)));
        m_indexBoneSnapTop = u32(boneOf(*anim, StringID(BoneSnapTopId)));
    }
    // Placed before it is declared ready, so the first use already finds it in position.
    updateBalloonPos();
    m_balloonIsReady = 1;
    QAN_LOG_INFO("dialog: '%s' has its balloon '%s'", m_actor->getUserFriendly().cStr(), m_balloonPath.toString8().cStr());
}

Vec3d DialogActorComponent::getBalloonTargetPos() const
{
    if (!m_actor)
        return Vec3d(0.0f, 0.0f, 0.0f);
    const Vec3d speaker = m_actor->getPos();
    Vec3d target = speaker;
    if (m_actorSnapBoneIndex != NoBone && m_animComponent)
    {
        Vec3d bone = target;
        // Only the bone's x and y are taken; z stays the speaker's, so the balloon keeps its
        // depth. If the bone gives no position, the actor's own stands.
        if (m_animComponent->getBonePos(m_actorSnapBoneIndex, bone, 0))
            target = Vec3d(bone.m_x, bone.m_y, speaker.m_z);
    }
    // The instruction's offset replaces the component's and is not added to it, with (0, 0)
    // meaning none. For a speaker at (10, 5), a component offset of (0, 2) and an instruction
    // offset of (1, 0), the target is (11, 5).
    const Vec2d offset = (m_curOffset.m_x != 0.0f || m_curOffset.m_y != 0.0f) ? m_curOffset : m_offset;
    target.m_x += offset.m_x;
    target.m_y += offset.m_y;
    return target;
}

void DialogActorComponent::convertBonePos2DTo3D(Vec2d& pos) const
{
    // Scaled and with y flipped, (0.5, 0.25) becomes (32, -16), which is then taken as a screen
    // position.
    pos = pos * 64.0f;
    pos.m_y = -pos.m_y;
    const View* view = View::m_currentView;
    if (!view || !m_actor)
        return;
    Vec3d screen(0.0f, 0.0f, 0.0f);
    // The way back to the world needs a screen depth, so a point at the actor's depth is projected
    // just to get its z.
    view->compute3DTo2D(Vec3d(0.0f, 0.0f, m_actor->getDepth()), screen);
    // Kept within 0 to 1 before it is fed back to the view.
    const f32 z = screen.m_z < 0.0f ? 0.0f : (screen.m_z > 1.0f ? 1.0f : screen.m_z);
    Vec3d world(0.0f, 0.0f, 0.0f);
    view->compute2DTo3D(Vec3d(pos.m_x, pos.m_y, z), world);
    pos = Vec2d(world.m_x, world.m_y);
}

void DialogActorComponent::updateBalloonPos()
{
    Actor* balloon = getBalloon();
    if (!balloon || !m_actor)
        return;
    const Vec3d target = getBalloonTargetPos();
    // Points from the speaker to the target; its direction alone picks the side of the tail.
    const Vec2d dir = Vec2d(target.m_x, target.m_y) - m_actor->get2DPos();
    // The eighth turn's cosine and sine as one value: the f32 angle's sine
    // rounds above its cosine, which would put a target on the diagonal
    // just outside the "above" sector.
    const f32 half = 0.70710678f;
    const Vec2d eighth(half, half);
    // The two tests cut the plane along its diagonals. A direction of (0, 2) passes both and is
    // above; (3, 1) passes only the first and is to the right; (-3, 1) passes only the second and
    // is to the left; (0, -2) passes neither and is below. A zero direction counts as above.
    const bool a = dir.dot(Vec2d::Right.RotateCS(eighth)) >= 0.0f;
    const bool b = dir.dot(Vec2d::Up.RotateCS(eighth)) >= 0.0f;
    Vec2d shift(0.0f, 0.0f);
    if (AnimatedComponent* anim = balloon->GetComponent<AnimatedComponent>())
    {
        // The balloon's tail goes on the side that faces the speaker.
        u32 snap = m_indexBoneSnapTop;
        // The starting values serve the case below, where the top of the balloon faces the
        // speaker.
        u32 side = 0;
        if (a && b)
            snap = m_indexBoneSnapBottom, side = 3;
        else if (a)
            snap = m_indexBoneSnapLeft, side = 2;
        else if (b)
            snap = m_indexBoneSnapRight, side = 1;
        anim->setInput(StringID(BalloonSideInputId), side);
        anim->setInput(StringID(BalloonInputId), 0.5f);
        const AnimBoneDyn* rootBone = m_indexBoneRoot != NoBone ? anim->getBone(m_indexBoneRoot) : nullptr;
        const AnimBoneDyn* snapBone = snap != NoBone ? anim->getBone(snap) : nullptr;
        // If either bone is missing the shift stays zero and the balloon's origin goes on the
        // target.
        if (rootBone && snapBone)
        {
            Vec2d rootPos = rootBone->m_Pos;
            Vec2d snapPos = snapBone->m_Pos;
            // The shift is added to a world position, so the bones of a 2D balloon have to be
            // converted first.
            if (!m_is3D)
            {
                convertBonePos2DTo3D(rootPos);
                convertBonePos2DTo3D(snapPos);
            }
            // Moves the balloon so that its snap bone, not its root, meets the target. With the
            // root at (0, 0), the snap bone at (0, -1) and a target of (5, 5), the balloon goes to
            // (5, 6) and its snap bone lands on (5, 5).
            shift = rootPos - snapPos;
        }
    }
    const Vec3d world(target.m_x + shift.m_x, target.m_y + shift.m_y, target.m_z);
    if (m_is3D)
    {
        balloon->setPos(world);
        return;
    }
    const View* view = View::m_currentView;
    // Without a view there is no projection, so a 2D balloon stays where it was.
    if (!view)
        return;
    Vec3d screen(0.0f, 0.0f, 0.0f);
    view->compute3DTo2D(world, screen);
    balloon->set2DPos(Vec2d(screen.m_x, screen.m_y));
}

void DialogActorComponent::updateAABB()
{
    const Actor* balloon = getBalloon();
    // A 2D balloon is placed in screen coordinates, which must not be mixed into the speaker's
    // world box.
    if (!balloon || !m_actor || balloon->getIs2D())
        return;
    m_actor->growAABB(balloon->getAABB());
}

void DialogActorComponent::Update(f32 dt)
{
    if (!m_enableDialog || m_dialogIsBreak)
        return;
    if (!m_balloonIsReady)
    {
        checkBalloon();
        // checkBalloon may have finished just now, in which case this same Update carries on.
        if (!m_balloonIsReady)
            return;
    }
    // The text is kept until the None state clears it, so the balloon also stays up through the
    // closing wait.
    setEnableBallon(m_curTextTotal.isEmpty() ? 0 : 1);
    updateBalloonPos();
    updateAABB();
    if (m_state == Talking)
    {
        if (!m_isBalloonTalking)
        {
            // The announcement was not taken yet; no character is revealed until it is.
            m_isBalloonTalking =
                    sendIntructionTextToBalloon(m_curTextTotal, m_curMood, m_curSizeText, m_curOffset, 1);
        }
        else
        {
            m_time -= dt;
            // The timer is set anew after each part and carries nothing over, so a long frame
            // reveals one character at most.
            if (m_time <= 0.0f)
            {
                const char* whole = m_curTextTotal.cStr();
                const u32 total = getNbUnicodeChar(whole);
                // For "Hey" with a word time of 0.1 and an end time of 1, the parts are "H" and
                // "He", each followed by 0.1, then "Hey" followed by 1. The length is then 4, past
                // the total of 3, and the dialog ends. An empty text ends at the first expiry.
                if (m_curLenText <= total)
                {
                    const char* end = whole;
                    // Lengths count characters while setText takes bytes. Stepping over whole
                    // UTF-8 characters keeps a cut from splitting one: for "é!" a length of 1
                    // gives 2 bytes.
                    advanceNbUnicodeChar(end, m_curLenText);
                    m_curTextPartial.setText(whole, u32(end - whole));
                    // If the balloon does not take the part, neither the timer nor the length
                    // moves, and the same part is sent again on the next Update.
                    if (sendIntructionTextToBalloon(m_curTextPartial, m_curMood, m_curSizeText, m_curOffset, 0))
                    {
                        if (m_curLenText == total)
                        {
                            // The mood is reset once the last character shows, before the closing
                            // wait and not after it.
                            setMoodInput(0);
                            m_time = m_endTime;
                        }
                        else
                        {
                            m_time = m_wordTime;
                        }
                        ++m_curLenText;
                    }
                }
                else
                {
                    sendEventInstructionFinished();
                    changeState(None, 0);
                }
            }
        }
    }
    // Applied after the talking step, so a new state is first acted on in the next Update. An
    // Update that returned early leaves the request pending.
    if (m_mustChangeState)
    {
        m_mustChangeState = 0;
        m_state = m_requestStateTo;
    }
    noteDigest();
}

void DialogActorComponent::noteDigest()
{
    const digest::StreamId stream = dialogStream();
    if (stream == digest::INVALID_STREAM)
        return;
    digest::Hasher frame;
    frame.u32v(m_state);
    frame.u32v(m_curLenText);
    frame.s32v(m_isBalloonTalking);
    frame.bytes(m_curTextTotal.cStr(), m_curTextTotal.getLen());
    frame.bytes(m_curTextPartial.cStr(), m_curTextPartial.getLen());
    // The target is what gets hashed, before the shift for the bones and the projection to the
    // screen.
    const Vec3d balloon = getBalloonTargetPos();
    for (f32 v : {balloon.m_x, balloon.m_y, balloon.m_z})
        frame.f32v(v);
    const u64 value = frame.value();
    // The flag makes sure the first value is fed even if it happens to equal the initial
    // m_lastDigest.
    if (m_hasDigested && value == m_lastDigest)
        return;
    m_hasDigested = true;
    m_lastDigest = value;
    digest::feed(stream, &value, sizeof(value));
}

} // namespace QAN
