/*
 * Appends a template suffix to a class name, cutting the result to 255 characters.
 */
#include "engine/blendTree/BlendTreeTemplate.h"

#include <cstdio>

namespace QAN
{

const char* blendTreeObjName(const char* className)
{
    static char name[256];
    std::snprintf(name, sizeof name, "%s<T>", className);
    return name;
}

} // namespace QAN
