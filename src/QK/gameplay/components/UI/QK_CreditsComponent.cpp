/*
 * Rolls text lines through a fixed set of boxes by moving the boxes one spacing, then snapping
 * them back while the text shifts by one box. Update alternates between updateAnimation, which
 * slides and fades, and switchLines, which advances the text; both take positions from
 * getLineInitPos, so the snap is not seen. m_currCreditsLine is the line shown by box 0, and box i
 * shows line m_currCreditsLine + i. Boxes are built asynchronously, so each access to one copes
 * with a box that is not there yet.
 */
#include "QK/gameplay/components/UI/QK_CreditsComponent.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cstring>
#include <new>

namespace QAN
{

const char* const QK_CreditsComponent::s_veryBigFontSizeKey = "[verybig]";
const char* const QK_CreditsComponent::s_bigFontSizeKey = "[big]";
const char* const QK_CreditsComponent::s_titleFontSizeKey = "[title]";

QK_CreditsComponent::~QK_CreditsComponent() = default;
QAN_IMPLEMENT_SERIALIZE(QK_CreditsComponent)
QAN_IMPLEMENT_CREATION(QK_CreditsComponent, mId_Serialization)

void QK_CreditsComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_nbLines);
    QAN_SERIALIZE_MEMBER(m_nameFontSize);
    QAN_SERIALIZE_MEMBER(m_titleFontSize);
    QAN_SERIALIZE_MEMBER(m_bigTitleFontSize);
    QAN_SERIALIZE_MEMBER(m_bigBigFontSize);
    QAN_SERIALIZE_MEMBER(m_animDuration);
    QAN_SERIALIZE_MEMBER(m_linesPosOffset);
    QAN_SERIALIZE_MEMBER(m_creditsLines);
    // Each box is an actor spawned at load: a count from damaged data must
    // not spawn thousands of them.
    if (serializer->isReading() && m_nbLines > MAX_BOXES)
        serializer->failData("credits: more text boxes than a screen holds");
}

void QK_CreditsComponent::onFinalizeLoad()
{
    // Boxes are spawned once and reused by later restarts; a second call must not add another set.
    if (m_creditsTextboxes.empty())
        spawnCreditsLines();
}

void QK_CreditsComponent::spawnCreditsLines()
{
    m_creditsTextboxes.clear();
    m_creditsTextboxes.resize(m_nbLines);
    for (u32 i = 0; i < m_nbLines; ++i)
        if (Actor* box = SpawnNewLine(getLineInitPos(i)))
            m_creditsTextboxes[i] = ActorRef(box->getRef());
}

// Spawns into the component's own scene. Returns null when the manager, its config, the scene or
// the box's path is missing; the roll then runs with that slot empty.
Actor* QK_CreditsComponent::SpawnNewLine(const Vec3d& position)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    WorldManager* worlds = WorldManager::getptr();
    const Scene* scene = m_actor ? m_actor->getScene() : nullptr;
    if (!config || !worlds || !scene || config->m_creditsTextboxPath.isEmpty())
        return nullptr;
    SpawnActorInfo info;
    info.m_pos = position;
    info.m_sceneRef = scene->getRef();
    info.m_luaPath = config->m_creditsTextboxPath;
    info.m_init = true;
    return worlds->spawnActor(info);
}

// Box places grow along y from the actor's own: with an origin at y 0, a spacing of 100 and a
// scale of 1, box 3 rests at 300.
Vec3d QK_CreditsComponent::getLineInitPos(u32 index) const
{
    const Vec3d origin = m_actor ? m_actor->getPos() : Vec3d(0.0f, 0.0f, 0.0f);
    const f32 scaleY = m_actor ? m_actor->getScale().m_y : 1.0f;
    return Vec3d(origin.m_x, origin.m_y + f32(index) * m_linesPosOffset * scaleY, origin.m_z);
}

void QK_CreditsComponent::restart()
{
    m_currAnimDuration = 0.0f;
    m_currCreditsLine = -int(m_nbLines);
    for (u32 i = 0; i < u32(m_creditsTextboxes.size()); ++i)
        setText(i, String8());
}

void QK_CreditsComponent::onBecomeActive()
{
    ActorComponent::onBecomeActive();
    restart();
}

void QK_CreditsComponent::onBecomeInactive()
{
    ActorComponent::onBecomeInactive();
    restart();
}

UITextBox* QK_CreditsComponent::textBoxAt(u32 index) const
{
    if (index >= m_creditsTextboxes.size())
        return nullptr;
    Actor* box = m_creditsTextboxes[index].getActor();
    // A box spawned a moment ago is still being built on the loader thread.
    if (!box || box->isAsyncLoading())
        return nullptr;
    return box->GetComponent<UITextBox>();
}

void QK_CreditsComponent::setText(u32 index, const String8& text)
{
    if (UITextBox* box = textBoxAt(index))
        box->setText(text);
}

void QK_CreditsComponent::setAlpha(u32 index, f32 alpha)
{
    if (UITextBox* box = textBoxAt(index))
        box->setAlpha(alpha);
}

// The key may stand anywhere in the line: "Art[big]Team" has it at 3, so the text is the 3
// characters before it plus the 4 from position 8, "ArtTeam", at m_bigTitleFontSize. Only one key
// is removed; a second stays in the text. "[big]" does not match inside "[verybig]", because the
// bracket is part of the key.
void QK_CreditsComponent::styleLine(const String8& line, String8& text, f32& size) const
{
    const char* const keys[] = {s_veryBigFontSizeKey, s_bigFontSizeKey, s_titleFontSizeKey};
    const f32 sizes[] = {m_bigBigFontSize, m_bigTitleFontSize, m_titleFontSize};
    text = line;
    size = m_nameFontSize;
    for (u32 k = 0; k < 3; ++k)
    {
        const s32 at = line.find(keys[k]);
        if (at < 0)
            continue;
        const u32 keyLength = u32(std::strlen(keys[k]));
        text = line.substr(0, u32(at));
        text += line.substr(u32(at) + keyLength, line.getLen() - u32(at) - keyLength);
        size = sizes[k];
        return;
    }
}

void QK_CreditsComponent::switchLines()
{
    const u32 boxes = u32(m_creditsTextboxes.size());
    for (u32 i = 0; i < boxes; ++i)
    {
        if (Actor* box = m_creditsTextboxes[i].getActor(); box && !box->isAsyncLoading())
            box->setPos(getLineInitPos(i));
        // Signed 64-bit, since the sum is negative while the first lines are still to come;
        // comparing it unsigned would turn those into huge indices.
        const s64 line = s64(i) + s64(m_currCreditsLine);
        if (line < 0 || line >= s64(m_creditsLines.size()))
        {
            setText(i, String8());
        }
        else if (UITextBox* textBox = textBoxAt(i))
        {
            String8 text;
            f32 size = 0.0f;
            styleLine(m_creditsLines[u32(line)], text, size);
            textBox->setSize(size);
            textBox->setText(text);
        }
    }
    if (boxes == 0)
        return;
    // The same alphas as updateAnimation gives at t = 0: the new line starts invisible in the last
    // box, and the line now in box 0 starts opaque.
    setAlpha(boxes - 1, 0.0f);
    setAlpha(0, 1.0f);
}

// t runs from 0 to just under 1. Each box slides towards the resting place of the box before it:
// from 300, with a spacing of 100 and a scale of 1, it is at 250 when t is 0.5. Box 0 slides past
// the origin as it fades out.
void QK_CreditsComponent::updateAnimation(f32 t)
{
    const u32 boxes = u32(m_creditsTextboxes.size());
    const f32 scaleY = m_actor ? m_actor->getScale().m_y : 1.0f;
    for (u32 i = 0; i < boxes; ++i)
    {
        Actor* box = m_creditsTextboxes[i].getActor();
        if (!box || box->isAsyncLoading())
            continue;
        Vec3d pos = getLineInitPos(i);
        pos.m_y -= m_linesPosOffset * t * scaleY;
        box->setPos(pos);
    }
    if (boxes == 0)
        return;
    setAlpha(0, 1.0f - t);
    setAlpha(boxes - 1, t);
}

void QK_CreditsComponent::Update(f32 dt)
{
    if (isFinished())
        return;
    // With a duration of 1 the step ends above 0.999. A duration of 0 takes this branch every
    // frame, so the division below never sees it.
    if (m_currAnimDuration > m_animDuration - 0.001f)
    {
        ++m_currCreditsLine;
        switchLines();
        // Time past the end of the step is dropped, not carried into the next one.
        m_currAnimDuration = 0.0f;
        if (isFinished())
        {
            QAN_LOG_INFO("credits: the roll of %u lines ended", u32(m_creditsLines.size()));
            if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            {
                // Sent on the step that ends the roll; from then on the test at the top returns
                // early until a restart. The event lives on the stack, so it is gone once the
                // broadcast returns.
                QK_UIEventBase finished(QK_UIEventBase::s_CreditsFinished, String8(), ObjectRef());
                modules->broadcastEvent(&finished);
            }
            return;
        }
    }
    else
    {
        updateAnimation(m_currAnimDuration / m_animDuration);
    }
    m_currAnimDuration += dt;
}

QK_CreditsComponent_Template::~QK_CreditsComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(QK_CreditsComponent_Template)
QAN_IMPLEMENT_CREATION(QK_CreditsComponent_Template, mId_Serialization)

ActorComponent* QK_CreditsComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_CreditsComponent();
}

} // namespace QAN
