#pragma once

#include "core/Types.h"

namespace QAN
{

class QAN_Mesh;
struct VertexPCT;
struct VertexPT;
struct VertexPatchAnim;

// A batch of tessellated patches: the vertices of every patch drawn this
// frame go into one mesh's vertex buffer, and the mesh's single element grows
// to cover their cells. The batch also owns a host vertex list of the chosen
// format for callers that build vertices themselves.
struct Patch32Data
{
    // Format 7 keeps position-colour-UV vertices; any other format takes
    // position-UV vertices and becomes 0x4005.
    Patch32Data(int format, u32 maxVertices);
    ~Patch32Data();
    Patch32Data(const Patch32Data&) = delete;
    Patch32Data& operator=(const Patch32Data&) = delete;

    // Binds the mesh and empties the batch and the mesh's first element.
    void init(QAN_Mesh* mesh, int format);
    // Locks the mesh's vertex buffer (a new ring range for a dynamic one);
    // null when it could not be locked.
    void* LockVBuff();
    // Unlocks, declaring vertexCount vertices used.
    void UnlockVBuff();

    QAN_Mesh* mesh = nullptr;
    union
    {
        void* vertexList = nullptr;
        VertexPT* vertexListPT;
        VertexPCT* vertexListPCT;
        VertexPatchAnim* vertexListPatch;
    };
    u32 vertexCount = 0;
    u32 maxVertexListSize = 0;
    int vertexFormat = 0;
    int paused = 0;
};

} // namespace QAN
