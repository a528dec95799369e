#pragma once

#include "core/container/vector.h"

#include <string>
#include <vector>

namespace QAN
{
class ActorComponent_Template;
class FxDescriptor_Template;
class ObjectFactory;
} // namespace QAN

namespace QANTools
{

// The particle generator component in readable templates:
//   component ParticleGeneratorComponent_Template [options]
//     texture=<path> beginStart=0|1 maxParticles=<n> freq=<s>
//     emitCount=<n> batch=<n> genType=points|rectangle|circle|sphere|hemisphere
//     mode=follow|complex|manual emitMode=overtime|allatonce
//     circleRadius=<f> innerRadius=<f> split=<n> splitDelta=<rad> velNorm=<f>
//     velVar=<f> velAngle=<deg> velAngleDelta=<deg> randomDir=0|1 grav=x,y,z
//     acc=x,y,z friction=<f> pivot=x,y orientDir=0..2 uniformScale=<f>
//     bounding=x0,y0,x1,y1 computeAABB=0|1 useMatrix=0|1|2 useAnim=0|1
//     loop=0|1 uvFreq=<f> startFrame=<n> endFrame=<n> renderPrio=<f>
//     disableLight=0|1 atlasSize=0|1 dieFade=<s> emitterLife=<s>
//   then its phases and curves, one a line:
//   phase time=<s> [color=r,g,b[,a] | colorMin=.. colorMax=..]
//     [size=w,h | sizeMin=w,h sizeMax=w,h] [anim=<start>,<end>] [stretch=0|1]
//     [blend=0|1] [delta=<s>]
//   curve <name> points=<t>:<v>[:<v>[:<v>]],... [time=<s>] [min=x,y,z]
//     [max=x,y,z] [interp=linear|spline|constant]
//     name: size, sizeY, alpha, rgb, velocityMult, angle, anim, emitAlpha,
//     emitColorFactor, emitSize, emitVelocity, emitGravity, emitAcceleration
class ParticleCook
{
public:
    static void registerTemplates(QAN::ObjectFactory& factory);
    // handled: the template is the particle generator's; the result: the
    // option is good.
    static bool templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& t,
                               bool& handled);
    // 'phase' and 'curve' after the component; handled false for other
    // statements or another component.
    static bool statement(const std::vector<std::string>& words, QAN::ActorComponent_Template* last, bool& handled,
                          std::string& error);
    // What the engine would refuse or loop on: named, or null when fine.
    static const char* findFault(const QAN::ActorComponent_Template& t);

    // Effect descriptors outside a component (the FX bank's "fxdesc", the
    // feedback table's "fx"): "<keyword> <name> [options]" appends one,
    // with the generator options above plus minDelay= maxDelay=
    // angleOffset=<deg> draw2D=0|1 and <kind>Input=<input>:<inMin>:<inMax>:
    // <outMin>:<outMax> (kind: frequency, emitCount, velocity, alpha).
    static bool descriptorStatement(const std::vector<std::string>& words,
                                    QAN::vector<QAN::FxDescriptor_Template*>& list, std::string& error);
    // 'phase' and 'curve' for the descriptor read last; handled false for
    // other statements.
    static bool descriptorBodyStatement(const std::vector<std::string>& words, QAN::FxDescriptor_Template& d,
                                        bool& handled, std::string& error);
    static const char* descriptorFault(const QAN::vector<QAN::FxDescriptor_Template*>& list);
};

} // namespace QANTools
