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

private:
    void release();

    Path* m_path = nullptr;
};

} // namespace QAN
