/*
 * Reads and writes the shared description of a sound, prepares it after loading, and picks which
 * of its files one owner plays next. onTemplateLoaded must build m_files before
 * SoundDescriptor::init, because init sizes m_indices from that list. After that getSoundIndex
 * moves m_lastIndexPlayed on according to the play mode, while a stopping series goes through
 * activateOutroPart and then getStopSoundIndex. NONE in m_lastIndexPlayed means nothing has played
 * yet, and adding one to it wraps to 0. The random choices draw on one process-wide state, so
 * descriptors affect each other's sequence.
 */
#include "engine/sound/SoundDescriptor.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/sound/LimitManager.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundModifier.h"

namespace QAN
{

namespace
{
// The console run time's generator: a 31-bit state, 15-bit results, so
// floor(k * r / 32768) always stays below k.
u32 s_soundRandomState = 1;
} // namespace

// ---------------------------------------------------------------- SoundParams

SoundParams::~SoundParams()
{
    // Modifiers read one by one belong to this object; those in a load-in-place block go with the
    // block, so for them only the pointers are dropped.
    if (!m_loadedInPlace)
        for (SoundModifier* modifier : m_modifiers)
            deleteCategory(modifier);
    m_modifiers.clear();
}

void SoundParams::onLoaded()
{
    for (SoundModifier* modifier : m_modifiers)
        if (modifier)
            modifier->onLoaded();
}

QAN_IMPLEMENT_SERIALIZE(SoundParams)

void SoundParams::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The order of these calls is the data layout for reading and writing alike, so moving, adding
    // or removing one makes existing cooked data read into the wrong fields.
    QAN_SERIALIZE_MEMBER(m_numChannels);
    QAN_SERIALIZE_MEMBER(m_loop);
    QAN_SERIALIZE_MEMBER(m_playMode);
    QAN_SERIALIZE_MEMBER(m_playModeInput);
    QAN_SERIALIZE_MEMBER(m_randomVolMin.m_decibels);
    QAN_SERIALIZE_MEMBER(m_randomVolMax.m_decibels);
    QAN_SERIALIZE_MEMBER(m_delay);
    QAN_SERIALIZE_MEMBER(m_randomDelay);
    QAN_SERIALIZE_MEMBER(m_randomPitchMin);
    QAN_SERIALIZE_MEMBER(m_randomPitchMax);
    QAN_SERIALIZE_MEMBER(m_fadeInTime);
    QAN_SERIALIZE_MEMBER(m_fadeOutTime);
    QAN_SERIALIZE_MEMBER(m_filterFrequency);
    QAN_SERIALIZE_MEMBER(m_filterType);
    QAN_SERIALIZE_MEMBER(m_metronomeType);
    QAN_SERIALIZE_MEMBER(m_playOnNext);
    QAN_SERIALIZE_MEMBER(m_playOnNextTransition);
    QAN_SERIALIZE_MEMBER(m_transitionSampleOffset);
    // Unknown classes drop out of the list (the factory says so); a load-in-
    // place read puts the objects in the block, which then owns them.
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_modifiers, &SoundModifier::getFactory());
    // Only a read decides who owns the modifiers; a write leaves the flag as it was, so saving
    // does not change what the destructor deletes.
    if (serializer->isReading())
        m_loadedInPlace = serializer->m_allocator.isLoadInPlace();
}

// ---------------------------------------------------------------- SoundDescriptor_Template

SoundDescriptor_Template::~SoundDescriptor_Template() = default;

QAN_IMPLEMENT_SERIALIZE(SoundDescriptor_Template)

void SoundDescriptor_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_volume.m_decibels);
    QAN_SERIALIZE_MEMBER(m_category);
    QAN_SERIALIZE_MEMBER(m_limitCategory);
    QAN_SERIALIZE_MEMBER(m_limitMode);
    QAN_SERIALIZE_MEMBER(m_maxInstances);
    QAN_SERIALIZE_MEMBER(m_isStream);
    QAN_SERIALIZE_MEMBER(m_isPrefetched);
    QAN_SERIALIZE_MEMBER(m_filesOld);
    QAN_SERIALIZE_MEMBER(m_filesIntro);
    QAN_SERIALIZE_MEMBER(m_filesBody);
    QAN_SERIALIZE_MEMBER(m_filesOutro);
    QAN_SERIALIZE_MEMBER(m_serialPlayingMode);
    QAN_SERIALIZE_MEMBER(m_serialStoppingMode);
    m_params.SerializeImpl(serializer, flags);
    QAN_SERIALIZE_MEMBER(m_pauseInsensitiveFlags);
    QAN_SERIALIZE_MEMBER(m_outDevices);
    QAN_SERIALIZE_MEMBER(m_soundPlayAfterdestroy);
}

void SoundDescriptor_Template::onTemplateLoaded()
{
    // A template can be read before the sound manager is up (a screen's scene
    // loaded while the game starts without its boot logos). Its file list and
    // parameters are plain data and are prepared all the same: its owner builds
    // its resources from that list once, so a template left without it could
    // never play. Only what the manager holds waits: the template is not marked
    // valid and its limit category is found by name when it first plays.
    SoundManager* sound = SoundManager::getptr();
    m_isValid = sound && sound->isInitialised();
    if (m_isValid && m_limitCategory.isValid())
        if (const LimitManager* limits = sound->getLimitManager())
            m_categoryIndex = limits->getIndexFromCategory(m_limitCategory);
    m_params.onLoaded();
    m_files.clear();
    if (m_params.m_playMode == PlayMode_Serie)
    {
        // The index arithmetic of a series relies on this order: with 1 intro, 2 body and 1 outro
        // file, index 0 is the intro, 1 and 2 the body, 3 the outro.
        for (const vector<Path>* part : {&m_filesIntro, &m_filesBody, &m_filesOutro})
            for (const Path& path : *part)
                m_files.push_back(path);
    }
    else
    {
        m_files = m_filesOld;
    }
}

void SoundDescriptor_Template::onTemplateDelete()
{
    m_isValid = false;
    m_files.clear();
}

// ---------------------------------------------------------------- SoundDescriptor

SoundDescriptor::~SoundDescriptor()
{
    if (m_freeTemplateOnDelete && m_template)
        deleteCategory(const_cast<SoundDescriptor_Template*>(m_template));
    m_template = nullptr;
}

u32 SoundDescriptor::random15()
{
    // Unsigned overflow wraps modulo 2^32, which the generator counts on. From state 1 the new
    // state is 1103527590, and its bits 16 to 30 give 16838.
    s_soundRandomState = s_soundRandomState * 1103515245u + 12345u;
    return (s_soundRandomState >> 16) & 0x7FFFu;
}

void SoundDescriptor::setRandomSeed(u32 seed) { s_soundRandomState = seed; }

// The product is taken in 64 bits so a large k cannot overflow. With k = 3, draws up to 10922 give
// 0, 10923 gives 1 and 32767 gives 2.
u32 SoundDescriptor::randomBelow(u32 k) { return u32((u64(k) * random15()) / 32768u); }

bool SoundDescriptor::init(const SoundDescriptor_Template* tpl, SoundComponent* component, int templateOwnedElsewhere,
                           const vector<Input>* inputs)
{
    m_template = tpl;
    m_soundComponent = component;
    m_inputs = inputs;
    m_freeTemplateOnDelete = templateOwnedElsewhere == 0;
    m_playModeInputIndex = NONE;
    if (!tpl)
        return true;
    const SoundParams& params = tpl->m_params;
    if (params.m_playModeInput.isValid() && inputs)
    {
        for (u32 i = 0; i < inputs->size(); ++i)
        {
            if ((*inputs)[i].m_id == params.m_playModeInput)
            {
                m_playModeInputIndex = i;
                break;
            }
        }
    }
    if (params.m_playMode == PlayMode_RandomSequence || params.m_playMode == PlayMode_Sequence ||
        params.m_playMode == PlayMode_Serie)
    {
        const u32 n = tpl->m_files.size();
        m_indices.resize(n);
        for (u32 i = 0; i < n; ++i)
            m_indices[i] = i;
    }
    return true;
}

void SoundDescriptor::uninit()
{
    m_template = nullptr;
    m_soundComponent = nullptr;
    m_inputs = nullptr;
    m_customCategory = StringID();
    m_indices.clear();
}

void SoundDescriptor::shuffle(u32 first, u32 end)
{
    // Each position takes a random one of the entries from itself to the end, so only [first, end)
    // is reordered and an entry may stay put. For first = 1 and end = 4, the first j is 1, 2 or 3.
    for (u32 i = first; i < end; ++i)
    {
        const u32 j = i + randomBelow(end - i);
        const u32 swapped = m_indices[i];
        m_indices[i] = m_indices[j];
        m_indices[j] = swapped;
    }
}

int SoundDescriptor::getSoundIndex()
{
    if (!m_template)
        return -1;
    const u32 n = m_template->m_files.size();
    const SoundParams& params = m_template->m_params;
    if (n == 0)
        return -1;
    // A one-file series still runs its course: a series that does not loop
    // must end after its file rather than repeat it for good.
    if (params.m_playMode == PlayMode_Serie)
        return getSerieIndex(n);
    // Answered before the switch: with one file PlayMode_Input needs no input, and the redraw loop
    // below would never end.
    if (n == 1)
        return 0;
    switch (params.m_playMode)
    {
    case PlayMode_PlayFirst: return 0;
    case PlayMode_Random: return int(randomBelow(n));
    case PlayMode_RandomRememberLast:
    {
        u32 index = randomBelow(n);
        while (index == m_lastIndexPlayed)
            index = randomBelow(n);
        m_lastIndexPlayed = index;
        return int(index);
    }
    case PlayMode_RandomSequence:
    {
        if (m_indices.empty())
            return -1;
        // NONE is above the size, so the first call shuffles; later calls do so once every entry
        // has been used.
        if (m_lastIndexPlayed >= m_indices.size())
        {
            shuffle(0, m_indices.size());
            m_lastIndexPlayed = 0;
        }
        return int(m_indices[m_lastIndexPlayed++]);
    }
    case PlayMode_Sequence:
    {
        if (m_indices.empty())
            return -1;
        // NONE + 1 wraps to 0, so the first pick is the first file; with three files the picks go
        // 0, 1, 2, 0.
        m_lastIndexPlayed = (m_lastIndexPlayed + 1) % m_indices.size();
        return int(m_indices[m_lastIndexPlayed]);
    }
    case PlayMode_Input:
    {
        if (!params.m_playModeInput.isValid() || m_playModeInputIndex == NONE || !m_inputs ||
            m_playModeInputIndex >= m_inputs->size())
            return -1;
        const Input& input = (*m_inputs)[m_playModeInputIndex];
        // A value past the last file wraps: 7 with three files picks index 1. Inputs of another
        // type pick the first file.
        return input.m_type == InputType_U32 ? int(input.u32Value % n) : 0;
    }
    default: return 0;
    }
}

// Steps first, then maps the position through m_indices. Without looping, the series runs on from
// the body into the outro and gives -1 once every file has played. With looping, passing the body
// goes back to its first entry: 1 intro and 2 body files give positions 0, 1, 2, 1, 2.
int SoundDescriptor::getSerieIndex(u32 n)
{
    const u32 intro = m_template->getIntroCount();
    const u32 body = m_template->getBodyCount();
    ++m_lastIndexPlayed;
    if (m_lastIndexPlayed >= intro + body && m_template->m_params.m_loop)
    {
        m_lastIndexPlayed = intro;
        if (m_template->m_serialPlayingMode == PlayRandom && body > 0 && intro + body <= m_indices.size())
        {
            const u32 last = m_indices[intro + body - 1];
            shuffle(intro, intro + body);
            // A new pass never starts with the file that ended the last one.
            if (body >= 2 && m_indices[intro] == last)
            {
                // Trades places with the next entry: with last = 3, a body order of 3, 1, 2
                // becomes 1, 3, 2.
                m_indices[intro] = m_indices[intro + 1];
                m_indices[intro + 1] = last;
            }
        }
    }
    if (m_lastIndexPlayed < m_indices.size() && m_lastIndexPlayed < n)
        return int(m_indices[m_lastIndexPlayed]);
    return -1;
}

void SoundDescriptor::activateOutroPart()
{
    // One before the first outro position, because getStopSoundIndex steps before it reads. With
    // no intro and no body, 0 - 1 wraps to NONE and the step still lands on 0.
    if (m_template)
        m_lastIndexPlayed = m_template->getIntroCount() + m_template->getBodyCount() - 1;
}

int SoundDescriptor::getStopSoundIndex()
{
    if (!m_template || m_template->getOutroCount() == 0)
        return -1;
    const u32 end = m_template->getIntroCount() + m_template->getBodyCount() + m_template->getOutroCount();
    ++m_lastIndexPlayed;
    if (m_lastIndexPlayed < end && m_lastIndexPlayed < m_indices.size())
        return int(m_indices[m_lastIndexPlayed]);
    return -1;
}

void SoundDescriptor::reinit()
{
    if (!m_template || m_template->m_params.m_playMode != PlayMode_Serie)
        return;
    const u32 intro = m_template->getIntroCount();
    const u32 body = m_template->getBodyCount();
    // NONE puts the series before its first position. A random start stores the drawn position
    // less one, as getSerieIndex steps first; a draw of 0 becomes NONE, which steps to 0.
    m_lastIndexPlayed = NONE;
    if (m_template->m_serialPlayingMode == PlayRandom && intro + body <= m_indices.size())
        shuffle(intro, intro + body);
    else if (m_template->m_serialPlayingMode == PlayOrdered_RandomStart && body > 0)
        m_lastIndexPlayed = randomBelow(body) - 1;
}

} // namespace QAN
