#pragma once

// A named playable sound: the cooked description every owner shares
// (SoundDescriptor_Template with its SoundParams) and the run-time file
// choice of one owner (SoundDescriptor).

#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/sound/BusDef.h"
#include "engine/sound/LimiterDef.h"
#include "engine/sound/Volume.h"

namespace QAN
{

class SoundComponent;
class SoundModifier;

enum PlayMode : u32
{
    PlayMode_PlayFirst = 0,
    PlayMode_Random = 1,
    // Random, never the file played last.
    PlayMode_RandomRememberLast = 2,
    // Every file once per shuffle.
    PlayMode_RandomSequence = 3,
    PlayMode_Sequence = 4,
    // The owner's input named by m_playModeInput chooses.
    PlayMode_Input = 5,
    // Intro files, body files (repeated when looping), outro files.
    PlayMode_Serie = 6,
    PlayMode_Count = 7,
    PlayMode_Invalid = 8,
};

enum SerialPlayingMode : u32
{
    PlayOrdered = 0,
    PlayRandom = 1,
    PlayOrdered_RandomStart = 2,
};

enum SerialStoppingMode : u32
{
    FinishCurrentSound = 0,
    StopImmediate = 1,
};

// The parameter block of a descriptor. Cooked in this order; the two delay
// fields come before the pitch fields.
class SoundParams
{
public:
    QAN_DECLARE_SERIALIZE()

    SoundParams() = default;
    ~SoundParams();
    SoundParams(const SoundParams&) = delete;
    SoundParams& operator=(const SoundParams&) = delete;

    // The modifiers' on-loaded hooks, in list order.
    void onLoaded();

    u32 m_numChannels = 1;
    bbool m_loop = 0;
    PlayMode m_playMode = PlayMode_PlayFirst;
    StringID m_playModeInput;
    Volume m_randomVolMin;
    Volume m_randomVolMax;
    f32 m_delay = 0.0f;
    f32 m_randomDelay = 0.0f;
    f32 m_randomPitchMin = 1.0f;
    f32 m_randomPitchMax = 1.0f;
    f32 m_fadeInTime = 0.0f;
    f32 m_fadeOutTime = 0.0f;
    f32 m_filterFrequency = 0.0f;
    FilterType m_filterType = FilterType_None;
    u32 m_metronomeType = 0xFFFFFFFFu;
    u32 m_playOnNext = 0xFFFFFFFFu;
    bbool m_playOnNextTransition = 0;
    u32 m_transitionSampleOffset = 0;
    vector<SoundModifier*> m_modifiers;
    // The modifiers live in a load-in-place block: never deleted here.
    bool m_loadedInPlace = false;
};

class SoundDescriptor_Template
{
public:
    QAN_DECLARE_SERIALIZE()

    SoundDescriptor_Template() = default;
    ~SoundDescriptor_Template();
    SoundDescriptor_Template(const SoundDescriptor_Template&) = delete;
    SoundDescriptor_Template& operator=(const SoundDescriptor_Template&) = delete;

    // Resolves the limiter category, runs the modifiers' hooks and builds
    // m_files; leaves the template invalid while the sound manager is not
    // initialised.
    void onTemplateLoaded();
    void onTemplateDelete();
    void setLoadedInPlace() { m_params.m_loadedInPlace = true; }

    bool isValid() const { return m_isValid; }
    u32 getIntroCount() const { return m_filesIntro.size(); }
    u32 getBodyCount() const { return m_filesBody.size(); }
    u32 getOutroCount() const { return m_filesOutro.size(); }

    StringID m_name;
    Volume m_volume;
    StringID m_category;
    StringID m_limitCategory;
    LimiterMode m_limitMode = LimiterMode_RejectNew;
    u32 m_maxInstances = 0xFFFFFFFFu;
    bbool m_isStream = 0;
    bbool m_isPrefetched = 0;
    vector<Path> m_filesOld;
    vector<Path> m_filesIntro;
    vector<Path> m_filesBody;
    vector<Path> m_filesOutro;
    SerialPlayingMode m_serialPlayingMode = PlayOrdered;
    SerialStoppingMode m_serialStoppingMode = FinishCurrentSound;
    SoundParams m_params;
    u32 m_pauseInsensitiveFlags = 0;
    u32 m_outDevices = 0xFFFFFFFFu;
    bbool m_soundPlayAfterdestroy = 0;

    // Built at load: intro, body, outro in PlayMode_Serie, else m_filesOld.
    vector<Path> m_files;
    int m_categoryIndex = -1;
    bool m_isValid = false;
};

// One owner's use of a template: the order files are picked in and how far
// it got. Main thread only.
class SoundDescriptor
{
public:
    static constexpr u32 NONE = 0xFFFFFFFFu;

    SoundDescriptor() = default;
    ~SoundDescriptor();
    SoundDescriptor(const SoundDescriptor&) = delete;
    SoundDescriptor& operator=(const SoundDescriptor&) = delete;

    // `inputs` is the owner's input list (PlayMode_Input reads it); a zero
    // `templateOwnedElsewhere` hands the template to the descriptor.
    bool init(const SoundDescriptor_Template* tpl, SoundComponent* component, int templateOwnedElsewhere,
              const vector<Input>* inputs = nullptr);
    void uninit();
    // Index into the template's m_files of the next file, or -1.
    int getSoundIndex();
    // The next outro file of a stopping series, or -1.
    int getStopSoundIndex();
    void activateOutroPart();
    // Restarts a series.
    void reinit();

    const SoundDescriptor_Template* getTemplate() const { return m_template; }
    SoundComponent* getSoundComponent() const { return m_soundComponent; }

    // The process-wide 15-bit generator behind every random choice
    // (0 to 32767, like the console's run time, whatever the host's rand).
    static u32 random15();
    static void setRandomSeed(u32 seed);

    SafeArray<u32> m_indices;
    u32 m_lastIndexPlayed = NONE;
    const SoundDescriptor_Template* m_template = nullptr;
    SoundComponent* m_soundComponent = nullptr;
    StringID m_customCategory;
    u32 m_playModeInputIndex = NONE;
    bool m_freeTemplateOnDelete = false;

private:
    // A uniform integer in [0, k).
    static u32 randomBelow(u32 k);
    void shuffle(u32 first, u32 end);
    int getSerieIndex(u32 n);

    const vector<Input>* m_inputs = nullptr;
};

} // namespace QAN
