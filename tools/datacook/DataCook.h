#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

// Cooks readable sources into the engine's data forms with the engine's own
// writers.
//
// Template source: one statement a line, '#' starts a comment.
//   class TemplatePickable      the template class (first statement)
//   tag <text>                  one tag (repeat for more)
//   wip <0|1>
//   lowUpdate <0|1>
//   updateLayer <0..4 | Gameplay | CutScene | Menu | TRC | BINK>
//   class ZInputConfig_Template the input configuration
//   file <path>                 one action-map file (repeat, in load order)
//   class ZInputManager_Template one action map
//   name <name>  config <name>  category <GamePlay|Cheat|Menu|Cutscene|n>
//   action <name> [inverted=0|1] [scale=<f>]
//   input <control> <query> [range=<lo>,<hi>] [threshold=<f>] [delay=<f>]
//                               a binding of the action above
//   class SoundConfig_Template  the sound configuration
//   bus <name> [out=<bus>] [volume=<dB>] [filter=LowPass|HighPass|None|BandPass|n]
//       [frequency=<f>] [devices=<mask>]
//   modifier <Kind> [min=<f>] [max=<f>] [factor=<f>] [frequency=<f>]
//                               a modifier of the bus above
//   limiter <name> <max> <mode>
//   track <name> <bus>          music tracks, in id order
//   pcm <name> <channels> <bus>
//   pauseFade <in> <out>        seconds
//   mix <name> [priority=<n>] [duration=<s>] [fadeIn=<s>] [fadeOut=<s>]
//   headphonemix [the same options]
//   mixbus <bus> [the bus options]   a setting of the mix above
//   class Actor_Template        an actor kind; takes the TemplatePickable
//                               statements as well
//   procedural <0|1>  startPaused <0|1>  forceEnvironment <0|1>
//   component <Class> [key=value ...]   one component template, in order:
//       LinkComponent_Template [transferEvents=0|1]
//       VirtualLinkComponent_Template [channel=<name>] [emitter=0|1] [receiver=0|1]
//       MoveChildrenComponent_Template [active=0|1]
//       TapeCase_Template       its rack follows (group, tape)
//       MasterTape_Template tape=<path>
//       BezierTreeComponent_Template [samples=<n>] [width=<f>]
//           [link=none|firstLinkOrTag|tagOnly] [cursorInput=<name>]
//                               its FX add-ons and tween sets follow
//                               (fx, set, line, wait; see BezierCook.h)
//       BezierCurveComponent_Template   lets placed actors carry a curve
//       QK_AvatarDescTemplate version=<edition> id=<n> [song=<name>] [actor=<path>]
//           [status=StatusLocked|StatusHidden|StatusUnlocked|n]
//           [unlock=AvatarUnlockType_None|_Mojo|_Date|_Mission|_GVX|_PlayerJourney|_Vorta|n]
//           [mojoPrice=<n>] [gvxLevel=<n>] [progression=0|1]
//                               the game's avatar descriptor (edition and id required)
//       ClearColorComponent_Template, FogBoxComponent_Template, ReflectionComponent_Template
//       CameraNearFarFadeComponent_Template [interpInput=] [nearInput=] [farInput=] [fadeInput=]
//       MaskResolverComponent_Template [front=0|1] [back=0|1]
//       AFXPostProcessComponent_Template [colorInput=<name>] [factorInput=<name>] [oldTV=<path>]
//       AfterFxComponent_Template [texture=<path>] [type=0..17] [customValue=] [zStartOffset=]
//           [zRenderOffset=] [renderInTarget=] [targetColor=r,g,b[,a]] [floats=a,b,..]
//           [ints=a,b,..] [vector=x,y,z]... [color=r,g,b[,a]]... [input=<name>]...
//           [floatInput=<i>:<name>[:minIn:maxIn:minVal:maxVal]]... [colorFrom=] [colorTo=]
//           [colorInput=<name>[:ranges]] [fadeMode=0|1|2] [radialSpeed=] [fadeLength=]
//           [fadeToOpaque=] [activeDuration=] [box=x0,y0,x1,y1] [deactivateAtEnd=]
//       ParticleGeneratorComponent_Template [options]  its phases and curves
//                               follow (phase, curve; see ParticleCook.h)
//       QK_SongDescTemplate map=<name> version=<edition> [coaches=<n>] [difficulty=<n>]
//           [energy=<n>] [fade=<s>]  the game's song descriptor (map name of
//                               letters, digits and '_', edition and one songMode required);
//                               its statements follow:
//         songArtist|songTitle <text>
//         songMode <Classic|Mashup|PartyMaster|Sweat|Battle|OnStage>
//             [status=Unavailable|Hidden|Locked|Available|n] [subFlags=<n>] [mojo=<n>]
//             [progression=0|1] [config=<path>]
//         songModeColor <key> <a>,<r>,<g>,<b>   a colour of the mode above
//         songAlbum <map name>  songPreview <name> <startBeat> <endBeat>
//         songColor <key> <a>,<r>,<g>,<b>  songAvatar <path>
//       QK_SongDatabaseTemplate  the song catalogue's path patterns; then
//         pathFormat <key> <pattern>  (repeat)
//   event <Class>               a broadcast event of the virtual link above
//                               (the engine's events and the tablet events)
//   group                       starts a group of the tape case above (its
//                               first tape starts one too)
//   tape <label> <path>         a labelled tape of the current group
//   class MetronomeManager_Template
//   defaultBPM <n>
//   class GameManagerConfig_Template   the game configuration ("gameconfig")
//   map <path>  menu <path>     (repeat, in order)
//   gameText <path>  loadingScreen <path>  cameraShake <path>
//   cutSceneUnskippableFirstTime <s>
//   maxLocalPlayers <n>  maxOnlinePlayers <n>  maxBonusCollectibles <n>
//   player <id>                 a new player identity
//   screen <game screen>        a screen of the identity above
//   actor <path> [alwaysActive=0|1] [playable=0|1] [dynamic=0|1]
//       [modes=<n>,<n>...] [mainMode=<n>]
//                               an actor of the screen above, or of the
//                               identity's default screen before any 'screen'
//
//   class QK_GameManagerConfig_Template   the game's own configuration: the
//                               statements above, then
//   qkVersion <n>  qkPath <version> <path>  dbPath <path> (repeat)
//   attractWaitingTime <s>  sweat <cal/s> <met> <otherMet> <mult> <add>
//   songDbScene|editorSongDbScene|avatarDbScene <path>  avatarsFolder <text>
//   camera|cursor|uiScene|genericStage|howto <name> <path>
//   bonusMalus <0|1>  scoring <7 floats, no-move ceil .. direction tolerance>
//   penalties <4 ints> (the six others repeat the fourth)  onFire <3 floats>
//   horoscope <14 floats>  mojo <4 ints>  boosts <6 floats>
//   menuAssets <type> <max>     a cache; then (repeat)
//       assetFormat <name> <text>  defaultAsset <name> <path>
//   cover <type> <path>  sweatProgram <n>  mashUpDate|mashUpAvatar <name> <n>
//   mojoPrice <name> <n>  welcomeBackFrequency <n>  creditsTextbox <path>
//   avatarMinAnimHudDuration <s>  b2bMap <song>
//
// Scene config container source ("sgscontainer"): one scene a line.
//   scene <scene path> [layer=<None|Gameplay|CutScene|Menu|TRC|BINK>]
// Names (controls, queries, actions, maps, buses, channels) are stored as
// their ids.
//
// Sound descriptor source (one descriptor; the engine's serializer writes it
// as component data holds it):
//   name <name>  volume <dB>  category <bus>  limit <category>
//   limitMode <0..3>  maxInstances <n>  stream <0|1>  prefetch <0|1>
//   file|intro|body|outro <path>        one file of that list (repeat)
//   serialPlaying <0..2>  serialStopping <0|1>
//   channels <n>  loop <0|1>  mode <0..6>  modeInput <name>
//   randomVolume <min> <max>  delay <s> <random>  pitch <min> <max>
//   fade <in> <out>  filter <type> <frequency>  metronome <type> <playOnNext>
//   transition <0|1> <sampleOffset>  modifier <Kind> [options as above]
//   pauseInsensitive <mask>  devices <mask>  playAfterDestroy <0|1>
//
// Music part set source: one part a line, in order:
//   part <name> <path> <bars> <beatsPerBar> [prefetch]
//
// Alias table source: one alias a line, '#' starts a comment.
//   version <0|1>               optional, first; 1 when absent
//   <name> <path> [<mask>]      mask in hexadecimal (0x...) or decimal;
//                               all platforms when absent
// Names are written as given: lookups lower-case the name they are asked for,
// so a name with capitals is never found.
//
// Sub-animation set source (a character's named animations and their files;
// the same statements without 'swap' make the instance data of a placed one):
//   skeleton <path>  pack <needPack> <packed> <fromHd>
//   bank <id> <patchBank> [texture=<path>] [shader=<path>]
//   track <name> <path> [box=<minX>,<minY>,<maxX>,<maxY>]
//   anim <name> <track path> [start=<marker>] [stop=<marker>] [rate=<f>]
//       [loop|reversed|procedural|sync|syncOffset|rootRotation|flip=0|1]
//       [eighths=<n>] [syncRatio=<f>] [metronome=0..2] [shadow=<f>]
//   swap <name> <from bank> <to bank> [<from> <to>]...
//
// Scene source ("<map>.isc"): one placed actor a line, '#' starts a comment.
//   actor <name> <template path> [options]
//   subscene <name> <scene path> <template path> [options]
//   config [layer=<None|Gameplay|CutScene|Menu|TRC|BINK>] [active]
//                               one scene config (the first one is active
//                               unless another says 'active')
// options: pos=<x>,<y>[,<z>]  scale=<x>,<y>  angle=<radians>  flip=<0|1>
// An actor line may be followed by the instance data of its Bezier tree or
// curve (tree, node, sub, end, fx, curve, point; see BezierCook.h) and by
//   link <child path> [<tag>=<value> ...]   a linked child, with its tags
// The text box and UI statements of templates ('style', the UI component
// templates' options) and scenes ('text', 'multitext', 'entry', 'ui',
// 'uitext', 'simpletext', 'bind') are described in TextBoxCook.h.
//   with <Class> [key=value ...] instance data of a screen-state component of
//                               the actor above (ClearColorComponent color=,
//                               front=, back=; CameraNearFarFadeComponent near=,
//                               far=, fadeRange=; FogBoxComponent attenuation=,
//                               near=, far=, nearColor=, farColor=,
//                               useNearOffset=, zClip=; MaskResolverComponent
//                               clearFront=, clearBack=, blurFront=, blurBack=,
//                               frontColor=, backColor=, blurQuality=,
//                               blurSize=; AFXPostProcessComponent use=<blocks>)
namespace QANTools
{

enum class TemplateForm
{
    Binary,
    LoadInPlace,
    // Member by member with the sections a person edits and without the
    // computed ones (frieze configurations: the slope names, no sector
    // indices).
    Editable,
};

bool cookTemplate(const std::string& source, TemplateForm form, std::vector<u8>& out, std::string& error);
// A cooked meta-frieze configuration (member-by-member form) printed back as
// its source, which cooks to the same bytes.
bool dumpTemplate(const std::vector<u8>& bytes, std::string& text, std::string& error);
// Where the source being cooked lives: files it names (an animated
// component's tree) are read beside it.
void setSourcePath(const std::string& path);
bool cookAliasTable(const std::string& source, std::vector<u8>& out, std::string& error);
bool cookSoundDescriptor(const std::string& source, std::vector<u8>& out, std::string& error);
bool cookMusicPartSet(const std::string& source, std::vector<u8>& out, std::string& error);
// A sub-animation set template, or with `instance` the instance data.
bool cookSubAnimSet(const std::string& source, TemplateForm form, bool instance, std::vector<u8>& out,
                    std::string& error);
// A music track: 'markers <n>...' or 'markersEvery <samples> <count>',
// 'signature <beat> <beatsPerBar>', 'section <beat> <type> [comment]',
// 'startBeat', 'endBeat', 'videoStartTime', 'path', 'volume' (dB).
bool cookMusicTrackData(const std::string& source, std::vector<u8>& out, std::string& error);
bool cookScene(const std::string& source, std::vector<u8>& out, std::string& error);
// One placed actor in the scene source's form, written as an actor instance
// file ("act"): the source holds exactly one 'actor' and its statements.
bool cookActorInstance(const std::string& source, std::vector<u8>& out, std::string& error);
// With buildFriezes, every frieze not given built strips is built here in
// cook mode from its configuration (its source, named after the
// configuration's file with ".txt", read beside the scene source) and its
// built lists are written into the scene, so loading only finishes them.
bool cookScene(const std::string& source, bool actorOnly, std::vector<u8>& out, std::string& error,
               bool buildFriezes = false);
bool cookSceneConfigContainer(const std::string& source, std::vector<u8>& out, std::string& error);

// Words of a statement, shared by the cookers of this tool: a whole number
// (decimal or 0x...), a float, a 0/1 flag, a "key=value" option.
bool cookNumber(const std::string& text, u32& value);
bool cookFloat(const std::string& text, f32& value);
bool cookFlag(const std::string& text, bbool& flag);
bool cookOption(const std::string& word, std::string& key, std::string& value);

} // namespace QANTools
