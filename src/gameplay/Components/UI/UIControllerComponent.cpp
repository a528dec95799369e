/*
 * Puts a label actor beside each button of a controller picture and keeps it on the matching bone.
 * Activation registers the label actor with the spawner and spawns one label per button action,
 * Update waits for labels to load and places the loaded ones every frame, and deactivation
 * requests their destruction. Entry i of m_spawns belongs to entry i of m_ButtonActions, so the
 * two lists must keep the same order. Registration has to come before spawning, since spawning and
 * placing do nothing while the spawner is unregistered.
 */
#include "gameplay/Components/UI/UIControllerComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Bind.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/animation/AnimBoneDyn.h"
#include "gameplay/Components/UI/UIControllerComponent_Template.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIControllerComponent)
QAN_IMPLEMENT_CREATION(UIControllerComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(UIControllerComponent_Template)
QAN_IMPLEMENT_CREATION(UIControllerComponent_Template, mId_Serialization)

namespace
{

// A label whose action has no text says so on screen.
const String8 s_missingLoc("Action LocID Missing");

// Both ends are included, so this is a full check only for enumerations whose values run without
// gaps from lowest to highest.
bool validEnum(s32 value, s32 lowest, s32 highest)
{
    return value >= lowest && value <= highest;
}

} // namespace

void UIControllerComponent_Template::ControllerTextObject::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void UIControllerComponent_Template::ControllerTextObject::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_boneName);
    QAN_SERIALIZE_MEMBER(m_locId);
    QAN_SERIALIZE_MEMBER(m_color);
    // The enums pass through plain s32 locals so that a number read from the data is checked
    // before it becomes an enum. When writing, the locals carry the current members out and
    // nothing is copied back.
    s32 hAlign = m_hAlign, vAlign = m_vAlign, anchor = m_anchor;
    QAN_SERIALIZE_MEMBER(hAlign);
    QAN_SERIALIZE_MEMBER(vAlign);
    QAN_SERIALIZE_MEMBER(anchor);
    if (!serializer->isReading())
        return;
    // The three layout members change together or not at all: one bad value, such as hAlign one
    // above FONT_ALIGN_RIGHT, leaves them as they were, though bone, text and colour have already
    // been read.
    if (!validEnum(hAlign, FONT_ALIGN_NONE, FONT_ALIGN_RIGHT) || !validEnum(vAlign, FONT_ALIGN_NONE, FONT_ALIGN_BOTTOM) ||
        !validEnum(anchor, AREA_ANCHOR_NONE, AREA_ANCHOR_BOTTOM_RIGHT))
    {
        serializer->rejectValue("controller label alignment or anchor out of range");
        return;
    }
    m_hAlign = FONT_ALIGNMENT(hAlign);
    m_vAlign = FONT_ALIGNMENT(vAlign);
    m_anchor = TEXT_AREA_ANCHOR(anchor);
}

void UIControllerComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIItemBasic_Template);
    QAN_SERIALIZE_CONTAINER(m_ButtonActions);
    QAN_SERIALIZE_MEMBER(m_textboxPath);
}

ActorComponent* UIControllerComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIControllerComponent();
}

UIControllerComponent::~UIControllerComponent()
{
    m_textSpawner.clear();
}

void UIControllerComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIItemBasic);
}

const UIControllerComponent_Template* UIControllerComponent::getControllerTemplate() const
{
    return DynamicCast<UIControllerComponent_Template>(m_template);
}

bool UIControllerComponent::onValidate(int validate, int /*controllerId*/)
{
    // UIItem::onValidate does not read the id, so -1 stands in for it. The pressed look still
    // follows, because that method reaches UIItemBasic::onDown through a virtual call.
    return UIItem::onValidate(validate, -1);
}

void UIControllerComponent::onBecomeActive()
{
    UIItemBasic::onBecomeActive();
    const UIControllerComponent_Template* t = getControllerTemplate();
    if (!t || !m_actor)
        return;
    m_textSpawner.registerInPool(m_actor->getRef(), &m_actor->getResourceContainer(), t->m_textboxPath,
                                 t->m_ButtonActions.size(), 8);
    SpawnTextActors();
}

void UIControllerComponent::onBecomeInactive()
{
    UIItemBasic::onBecomeInactive();
    DespawnTextActors();
}

void UIControllerComponent::SpawnTextActors()
{
    const UIControllerComponent_Template* t = getControllerTemplate();
    if (!t || !m_textSpawner.isRegistered())
        return;
    m_spawns.resize(t->m_ButtonActions.size());
    for (SpawnedText& spawned : m_spawns)
    {
        const Actor* label = m_textSpawner.spawnActor().m_actor;
        // A failed spawn still takes its slot, with an empty reference, so the later labels keep
        // the index of their own action.
        spawned.m_actRef = label ? ActorRef(label->getRef()) : ActorRef();
        spawned.m_isLoading = 1;
    }
}

void UIControllerComponent::DespawnTextActors()
{
    // Destruction is requested first because m_spawns holds the references that lead to the
    // labels; a null actor is passed over.
    for (const SpawnedText& spawned : m_spawns)
        if (Actor* label = spawned.m_actRef.getActor())
            label->requestDestruction();
    m_textSpawner.clear();
    m_spawns.clear();
}

void UIControllerComponent::Update(f32 dt)
{
    UIItemBasic::Update(dt);
    const UIControllerComponent_Template* t = getControllerTemplate();
    if (!t || !m_textSpawner.isRegistered() || t->m_ButtonActions.empty())
        return;
    for (SpawnedText& spawned : m_spawns)
    {
        const Actor* label = spawned.m_actRef.getActor();
        // A label that is missing or still loading keeps its flag and is looked at again next
        // frame.
        if (spawned.m_isLoading && label && !label->isAsyncLoading())
        {
            UpdateButtonTextPos();
            spawned.m_isLoading = 0;
        }
    }
    UpdateButtonTextPos();
    m_textSpawner.update(m_actor ? m_actor->getScene() : nullptr);
}

void UIControllerComponent::UpdateButtonTextPos()
{
    const UIControllerComponent_Template* t = getControllerTemplate();
    if (!t || !m_actor || !m_textSpawner.isRegistered())
        return;
    // The smaller size keeps i inside both lists: with 5 actions and 3 labels, only the first 3
    // are handled.
    const u32 count = t->m_ButtonActions.size() < m_spawns.size() ? t->m_ButtonActions.size() : m_spawns.size();
    for (u32 i = 0; i < count; ++i)
    {
        const UIControllerComponent_Template::ControllerTextObject& action = t->m_ButtonActions[i];
        const SpawnedText& spawned = m_spawns[i];
        if (spawned.m_isLoading || !spawned.m_actRef.isValid() || !m_animComponent)
            continue;
        const s32 boneIndex = m_animComponent->getBoneIndex(action.m_boneName);
        // A negative index means no bone and must not reach the u32 cast; the label is then left
        // where it was.
        const AnimBoneDyn* bone = boneIndex >= 0 ? m_animComponent->getBone(u32(boneIndex)) : nullptr;
        Actor* label = spawned.m_actRef.getActor();
        if (!bone || !label)
            continue;
        // The offset depends on the picture's scale, which the selection pulse in UIItemBasic
        // changes, and on the bone's current position, so it is worked out again on every pass.
        label->set2DPos(m_actor->get2DPos() + AnimLightComponent::boneTo2DOffset(bone->m_Pos, m_actor->getScale()));
        label->setDepth(m_actor->getDepth() + 1.0f);
        // Bound once, the label follows the picture between placements.
        if (!label->getParentBind())
            label->createParentBind(0, m_actor, Bind::Root, i, 1, Bind::PropInherit_Combine, 1, 0);
        if (UITextBox* text = label->GetComponent<UITextBox>())
        {
            if (action.m_locId.isValid())
                text->setLoc(action.m_locId);
            text->setText(s_missingLoc, 0);
            text->setColor(action.m_color);
            text->m_textArea.setAnchor(action.m_anchor);
            text->m_textArea.setHAlignment(action.m_hAlign);
            text->m_textArea.setVAlignment(action.m_vAlign);
            text->m_textArea.setShadowOffset(Vec2d(8.0f, 8.0f));
        }
    }
}

} // namespace QAN
