#pragma once

#include <string>
#include <vector>

namespace QAN
{
class FriseConfig;
class Frise;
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
// Friezes in scenes:
//   frieze NAME CONFIG [pos=x,y[,z]] [angle=radians] [scale=x,y] [flip=0|1]
//   points x,y x,y ...            the point list, in the frieze's space
//   loop                          the point list closes
//   uv offset=x,y flip=x,y tile=T
//   cook [pos=x,y[,z]] [angle=a] [scale=x,y] [flip=0|1]
//                                 its built strips are given below, made
//                                 for that placement
//   vertices x,y,z,RRGGBBAA,u,v ...   static strip vertices
//   indices TEXTURE i,i,i,...     one texture's triangles
class FriezeCook
{
public:
    static bool configStatement(const std::vector<std::string>& words, QAN::FriseConfig& config, std::string& error);
    // handled: the statement is a frieze one; false with error when bad.
    static bool sceneStatement(const std::vector<std::string>& words, QAN::Scene& scene, QAN::Frise*& last,
                               bool& handled, std::string& error);
    // The cooked boxes of every frieze given strips, and the checks that
    // the engine's reader would make.
    static bool finishScene(QAN::Scene& scene, std::string& error);
};

} // namespace QANTools
