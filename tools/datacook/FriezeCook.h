#pragma once

#include <string>
#include <vector>

namespace QAN
{
class FriseConfig;
class Frise;
class MetaFrieze;
class MetaFriezeConfig;
class Scene;
} // namespace QAN

namespace QANTools
{

// Friezes in readable sources.
//
// Frieze configurations ("class FriseConfig", written as ".fcg"), one
// setting a line:
//   methode N | height H | width W | visualOffset O | region NAME
//   wallAngle A (radians: the architecture methods' wall zones)
//   smooth F (rounded corners, fan steps per radian)
//   switchExtremityAuto 0|1 (end caps continue the strip's U)
//   slope S=NAME ... (roundness: sector S, 0..16 from -180 degrees in steps
//     of 22.5, takes the texture named NAME; sectors left out take the first)
//   sway speed=GLOBAL,X,Y sync=ALL,X,Y amplitude=X,Y [angle=RADIANS]
//     [rotation=RADIANS] (vertex animation: the strips' top border sways;
//     a global speed of 0 or both amplitudes 0 keep it still)
//   overlay DENSITY SCALE (method 9: spacing 1 - DENSITY, world size of one
//     atlas UV unit)
//   ratioFixed 0|1 (method 8: a rectangle entry keeps its aspect)
//   patch coeffOffset=F scale=F oriented=0|1 angleMin=RADIANS (method 12:
//     how far runs pull back from corners, the patch's size and turn, and
//     the corner angle that ends a run; 0 ends runs by zone)
//   extremityScale X Y (method 12: the caps' length and height factors)
//   fluid levels=FRONT,BACK delta=X,Y,Z uvDelta=U,V unityWidth=W sides=1|2
//     weight=F heights=MIN,MAX,TARGET perpendicularBack=SCALE,POS,POSZ,Z
//     perpendicularFront=SCALE,POS,POSZ,Z (methods 4 and 7: the surface's
//     stacked copies, sampling, string sides and height limits)
//   fluidLayer color=RRGGBBAA [threshold=F] [collisionHeight=F] (one more
//     surface layer after the texture's own) [gameMaterial=PATH]
//     [backGameMaterial=PATH] [forcedHeight=F] [erosion=N]
//     [backsideInversion=0|1]
//   cornerFactor F | skew DEGREES | snap COEFF COEFFUV | flexibility F
//   flipUV X Y (the configuration's UV flips) | useFriezeFlipToFlipUV 0|1
//   extrude UP DOWN START STOP (z of the strip borders and the depth ramp)
//   gameMaterial PATH
//   texture key=value ...: one texture setup: texture=PATH friendly=NAME
//     color=RRGGBBAA alphaBorder=N alphaUp=N scroll=X,Y
//     zone=top|right|left|bottom|switch (instead of a friendly name: the
//     architecture methods' zone or switch texture)
//     cornerIn=X,Y cornerOut=X,Y (where the collision line crosses the
//     square corner pieces, in the piece's unit square; a zone texture
//     needs both)
//
// Meta-frieze configurations ("class MetaFriezeConfig", written as ".mcg"),
// one generated frieze a line:
//   frieze CONFIG [worldOffset=x,y,z] [localOffset=F] [scale=F]
//
// Friezes in scenes:
//   frieze NAME CONFIG [pos=x,y[,z]] [angle=radians] [scale=x,y] [flip=0|1]
//   points x,y x,y ...            the point list, in the frieze's space
//   loop                          the point list closes
//   hole INDEX visual|collision|both   the edge leaving point INDEX is a hole
//   lock top|right|left|bottom|none|switch   pipes: one zone for every edge,
//                                 or one run per edge
//   pipeSwitch 0|1|2|3            one-edge pipes: caps in the switch texture
//                                 (1 start, 2 stop, 3 both)
//   uv offset=x,y flip=x,y tile=T switch=START,STOP (alternative end caps)
//      atlas=INDEX,START (method 8: the atlas entry and the first point of a
//      polygon entry)
//   cook [pos=x,y[,z]] [angle=a] [scale=x,y] [flip=0|1]
//                                 its built strips are given below, made
//                                 for that placement
//   vertices x,y,z,RRGGBBAA,u,v ...   static strip vertices
//   indices TEXTURE i,i,i,...     one texture's triangles
//   metafrieze NAME CONFIG [pos=x,y[,z]] [angle=radians] [switch=START,STOP]
//   points x,y x,y ...            its point list (loop closes it): the
//                                 cooker lays one frieze of each entry of
//                                 CONFIG's source along it, named NAME_0,
//                                 NAME_1, ... (placed at the meta-frieze plus
//                                 the entry's world offset, pushed by its
//                                 local offset along the line's normal,
//                                 scaled by its scale)
class FriezeCook
{
public:
    static bool configStatement(const std::vector<std::string>& words, QAN::FriseConfig& config, std::string& error);
    static bool metaConfigStatement(const std::vector<std::string>& words, QAN::MetaFriezeConfig& config,
                                    std::string& error);
    // handled: the statement is a frieze one; false with error when bad.
    static bool sceneStatement(const std::vector<std::string>& words, QAN::Scene& scene, QAN::Frise*& last,
                               bool& handled, std::string& error);
    // The friezes a meta-frieze stands for, added to the scene, and the
    // meta-frieze's record of them.
    static bool generateMetaFrieze(QAN::Scene& scene, QAN::MetaFrieze& meta, const QAN::MetaFriezeConfig& config,
                                   std::string& error);
    // The cooked boxes of every frieze given strips, and the checks that
    // the engine's reader would make.
    static bool finishScene(QAN::Scene& scene, std::string& error);
};

} // namespace QANTools
