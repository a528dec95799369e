/*
 * Turns the growth of a main branch into effects and a speed value. Loading looks up the actor's
 * controller, FX bank and sound component; finalizing then registers this object as their input
 * provider. Each update compares the current cursor with the previous one, starts or stops effects
 * on a change of state, and stores the speed, which the two input callbacks pass on when called.
 * Destruction has to undo the registration, because the providers are raw pointers to this object.
 */
#include "gameplay/Components/Misc/BezierBranchFxComponent.h"

#include "core/memory/Memory.h"

#include <new>
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "gameplay/Components/Misc/BezierBranch.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"

namespace QAN
{

static_assert(BezierBranchFxComponent::GetClassCRCStatic() == 0x00251BACu);
static_assert(BezierBranchFxComponent_Template::GetClassCRCStatic() == 0xD2C2C0CBu);

BezierBranchFxComponent::~BezierBranchFxComponent() = default;
QAN_IMPLEMENT_SERIALIZE(BezierBranchFxComponent)
QAN_IMPLEMENT_CREATION(BezierBranchFxComponent, mId_Serialization)

void BezierBranchFxComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BezierBranchComponent);
}

String8 BezierBranchFxComponent::getListenerName() const
{
    return String8("BezierBranchFxComponent");
}

namespace
{
const StringID& speedInputId()
{
    static const StringID s_id(0xFB6E8B46u);
    return s_id;
}
// The default effect starts strictly above this cursor value and stops strictly below it; at
// exactly this value it keeps its current state.
constexpr f32 GROWN_THRESHOLD = 0.00001f;
} // namespace

bool BezierBranchFxComponent::onMainBranch() const
{
    return m_branch && m_branch->isMainBranch() && m_branch->getActor();
}

// On a sub-branch the three pointers stay null, which is what makes the later hooks do nothing
// there. This must run before onFinalizeLoad, which relies on them.
void BezierBranchFxComponent::onLoaded()
{
    if (!onMainBranch())
        return;
    Actor* actor = m_branch->getActor();
    m_fxController = actor->GetComponent<FXControllerComponent>();
    m_fxBankComponent = actor->GetComponent<FxBankComponent>();
    m_soundComponent = actor->GetComponent<SoundComponent>();
}

void BezierBranchFxComponent::onFinalizeLoad()
{
    if (m_fxBankComponent)
        m_fxBankComponent->setUpdateFxInput(this);
    // The input is looked up once and its index kept. A negative result becomes 0xFFFFFFFF, and
    // then this object does not register with the sound component at all.
    if (m_soundComponent && m_speedInputIndex == 0xFFFFFFFFu)
    {
        const s32 index = m_soundComponent->findInputIndex(speedInputId());
        m_speedInputIndex = index >= 0 ? u32(index) : 0xFFFFFFFFu;
        if (m_speedInputIndex != 0xFFFFFFFFu)
            m_soundComponent->m_soundInputUpdate = this;
    }
}

void BezierBranchFxComponent::onBecomeInactive()
{
    // The effects are left to the controller; only the handles are dropped.
    m_fxLoopHandle = INVALID_HANDLE;
    m_fxDefaultHandle = INVALID_HANDLE;
}

void BezierBranchFxComponent::onStartDestroy()
{
    // A slot is cleared only if it still points here, so a provider set later by someone else
    // survives. The comparison needs the component pointers, hence they are nulled last.
    if (m_fxBankComponent && m_fxBankComponent->m_fxInputUpdate == this)
        m_fxBankComponent->setUpdateFxInput(nullptr);
    if (m_soundComponent && m_soundComponent->m_soundInputUpdate == this)
        m_soundComponent->m_soundInputUpdate = nullptr;
    m_fxBankComponent = nullptr;
    m_soundComponent = nullptr;
    m_fxController = nullptr;
}

// An invalid name or a missing controller gives INVALID_HANDLE, so a template may leave any of its
// effects unset.
u32 BezierBranchFxComponent::play(const StringID& name)
{
    return m_fxController && name.isValid() ? m_fxController->playFX(name) : INVALID_HANDLE;
}

void BezierBranchFxComponent::update(f32 dt)
{
    if (!onMainBranch())
        return;
    // The speed computed at the end uses the total initial length: a cursor going from 0.2 to 0.3
    // on a length of 10 in 0.5 seconds gives 2 units per second. A shrinking branch gives a
    // negative speed.
    const f32 c = getLengthCursor();
    const f32 p = getPrevLengthCursor();
    const auto* tpl = static_cast<const BezierBranchFxComponent_Template*>(m_template);
    if (m_fxController && tpl)
    {
        // Only changes of state trigger effects. With cursors 0, 0.1, 0.2, 0.2, the second frame
        // plays loop and start, the third plays nothing new, and the fourth stops the loop and
        // plays stop. Shrinking counts as moving too, since the test is for inequality.
        if (!m_isMoving && c != p)
        {
            m_isMoving = true;
            m_fxLoopHandle = play(tpl->m_fxLoop);
            play(tpl->m_fxStart);
        }
        else if (m_isMoving && c == p)
        {
            m_isMoving = false;
            m_fxController->stopFXFromHandle(m_fxLoopHandle, 0, 0, 0);
            m_fxLoopHandle = INVALID_HANDLE;
            play(tpl->m_fxStop);
        }
        if (tpl->m_fxDefault.isValid())
        {
            // The handle doubles as the playing flag. If play returns INVALID_HANDLE, the next
            // update tries again as long as the branch is grown.
            if (m_fxDefaultHandle == INVALID_HANDLE)
            {
                if (c > GROWN_THRESHOLD)
                    m_fxDefaultHandle = play(tpl->m_fxDefault);
            }
            else if (c < GROWN_THRESHOLD)
            {
                m_fxController->stopFXFromHandle(m_fxDefaultHandle, 0, 0, 0);
                m_fxDefaultHandle = INVALID_HANDLE;
            }
        }
    }
    // A paused frame (dt 0) has no speed rather than 0/0.
    m_speedInputValue = dt > 0.0f ? (c - p) * getTotalInitialLength() / dt : 0.0f;
}

// Sends the value stored by the last update; it computes nothing itself, so it may be called at
// any rate.
void BezierBranchFxComponent::updateSoundInput()
{
    if (m_soundComponent && m_speedInputIndex != 0xFFFFFFFFu)
        m_soundComponent->setInputFromIndex(m_speedInputIndex, m_speedInputValue);
}

void BezierBranchFxComponent::updateFxInput()
{
    // The bank is addressed by input id, so unlike the sound path it needs no cached index.
    if (m_fxBankComponent)
        m_fxBankComponent->setInput(speedInputId(), m_speedInputValue);
}

BezierBranchFxComponent_Template::~BezierBranchFxComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(BezierBranchFxComponent_Template)
QAN_IMPLEMENT_CREATION(BezierBranchFxComponent_Template, mId_Serialization)

void BezierBranchFxComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BezierBranchComponent_Template);
    QAN_SERIALIZE_MEMBER(m_fxStart);
    QAN_SERIALIZE_MEMBER(m_fxLoop);
    QAN_SERIALIZE_MEMBER(m_fxStop);
    QAN_SERIALIZE_MEMBER(m_fxDefault);
}

BezierBranchComponent* BezierBranchFxComponent_Template::createInstance() const
{
    return new (MemoryId::mId_System) BezierBranchFxComponent();
}

} // namespace QAN
