/*
 * Turns elapsed frame time into a wrapped number and writes it as text into the actor's text box.
 * Each update adds to m_seconds, valueAt computes the number from that total and not from the
 * previous number, and show passes it on only when it differs from m_shown. onActorLoaded finds
 * the text box and restarts the count; without a text box or a template nothing is displayed.
 */
#include "gameplay/Components/UI/TextCounterComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/TextBoxComponent.h"

#include <cmath>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(TextCounterComponent)
QAN_IMPLEMENT_CREATION(TextCounterComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(TextCounterComponent_Template)
QAN_IMPLEMENT_CREATION(TextCounterComponent_Template, mId_Serialization)

TextCounterComponent::~TextCounterComponent() = default;

// The counter keeps no instance data: the template says it all.
void TextCounterComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

const TextCounterComponent_Template* TextCounterComponent::getCounterTemplate() const
{
    return DynamicCast<TextCounterComponent_Template>(m_template);
}

void TextCounterComponent::formatDigits(u32 value, u32 digits, char* out, u32 outSize)
{
    if (outSize == 0)
        return;
    // Keeps one byte for the terminator: 9 digits asked of a 5-byte buffer become 4.
    if (digits >= outSize)
        digits = outSize - 1;
    // Fills from the right, so short values get leading zeros and long ones lose their high
    // digits. With 4 digits, 42 gives "0042" and 12345 gives "2345".
    for (u32 i = digits; i > 0; --i)
    {
        out[i - 1] = char('0' + value % 10);
        value /= 10;
    }
    out[digits] = '\0';
}

u32 TextCounterComponent::valueAt(f64 seconds) const
{
    const TextCounterComponent_Template* t = getCounterTemplate();
    if (!t)
        return 0;
    u64 modulus = 1;
    for (u32 i = 0; i < t->m_digits; ++i)
        modulus *= 10;
    // The template read refuses a negative or non-finite rate; the count
    // is taken modulo the digits' range before it could overflow.
    const f64 counted = std::floor(seconds * f64(t->m_countsPerSecond));
    const u64 steps = counted > 0.0 ? u64(std::fmod(counted, f64(modulus))) : 0u;
    // Both terms are below the modulus before they are added. With 4 digits, a rate of 10 and a
    // start of 9990, 1.5 seconds give 15 steps, and 10005 wraps to 5.
    return u32((u64(t->m_startValue) % modulus + steps) % modulus);
}

void TextCounterComponent::show(u32 value)
{
    const TextCounterComponent_Template* t = getCounterTemplate();
    if (!m_textBox || !t || value == m_shown)
        return;
    char digits[TextCounterComponent_Template::MaxDigits + 1];
    formatDigits(value, t->m_digits, digits, sizeof(digits));
    // Goes through the raw text, so it appears only while the text box has no valid m_locId.
    m_textBox->m_rawText = String8(digits);
    m_textBox->refreshText();
    m_shown = value;
}

void TextCounterComponent::onActorLoaded(HotReloadType)
{
    const TextCounterComponent_Template* t = getCounterTemplate();
    m_textBox = m_actor ? m_actor->GetComponent<TextBoxComponent>() : nullptr;
    if (!m_textBox || !t)
        return;
    if (t->m_fixedDigits)
        m_textBox->m_textArea.setFixedAdvance('0', '0', '9');
    m_seconds = 0.0;
    // No wrapped value of at most 9 digits can equal this marker, so the show call below always
    // writes the first number.
    m_shown = 0xFFFFFFFFu;
    show(valueAt(0.0));
}

void TextCounterComponent::Update(f32 dt)
{
    // A NaN added once would stay in the total for good, so such steps are dropped, as are
    // negative ones. The f64 total keeps small frame steps from being rounded away in long runs.
    if (dt > 0.0f && std::isfinite(dt))
        m_seconds += f64(dt);
    show(valueAt(m_seconds));
}

// ---------------------------------------------------------------- template

TextCounterComponent_Template::~TextCounterComponent_Template() = default;

void TextCounterComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_digits);
    QAN_SERIALIZE_MEMBER(m_countsPerSecond);
    QAN_SERIALIZE_MEMBER(m_startValue);
    QAN_SERIALIZE_MEMBER(m_fixedDigits);
    if (!serializer->isReading() || serializer->hasError())
        return;
    // The upper limit matches the buffer in show and keeps the wrapped value, at most 999999999,
    // within a u32.
    if (m_digits < 1 || m_digits > MaxDigits)
        serializer->rejectValue("text counter digit count out of range");
    else if (!std::isfinite(m_countsPerSecond) || m_countsPerSecond < 0.0f)
        serializer->rejectValue("text counter rate not a finite positive number");
}

ActorComponent* TextCounterComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) TextCounterComponent();
}

} // namespace QAN
