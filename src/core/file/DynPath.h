#pragma once

namespace QAN
{

class Path;

// Optional path behind one pointer, for objects that rarely carry one: the
// Path (about 80 bytes) is allocated only while a non-empty path is held.
class DynPath
{
public:
    DynPath() = default;
    DynPath(const DynPath& other);
    DynPath& operator=(const DynPath& other);
    ~DynPath();

    // The held path, or Path::EmptyPath.
    const Path& get() const;
    // An empty p frees the held path; otherwise p is copied into it.
    void set(const Path& p);
    bool isEmpty() const { return m_path == nullptr; }
    // Holds a path that lives in a load-in-place block: it is ended with the
    // holder but its memory goes with the block.
    void setInBlock(Path* p);

private:
    void release();

    Path* m_path = nullptr;
    bool m_inBlock = false;
};

} // namespace QAN
