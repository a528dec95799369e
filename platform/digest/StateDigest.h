#pragma once

// A short hash of what a run has produced so far, so that two runs of the same
// data and the same remote recording can be compared line by line
// (`qk --digest-every N`).
//
// Each subsystem that produces output owns a named stream and adds to it in
// one of two ways:
//  - push: feed() folds bytes into the stream as they are produced (an audio
//    block as it is mixed, a score as it is given);
//  - pull: a fold function given to addStream() is called once at the end of
//    every frame and folds what the subsystem holds for that frame (the
//    remotes' state, a frame buffer).
// A stream's hash covers everything fed to it since the run began; the line
// combines every stream in the order they were added, and names each one, so
// a difference between two runs points at its subsystem.
//
// Off by default: until enable(true), feed() and endFrame() do nothing, so a
// normal run pays for nothing. Every call is safe from any thread.

#include "core/Types.h"

#include <cstddef>
#include <string>

namespace digest
{

// 64-bit FNV-1a over bytes; numbers are folded in little-endian byte order
// and floats by their bit pattern, so the hash does not depend on the host.
class Hasher
{
public:
    void bytes(const void* data, size_t size);
    void u8v(u8 value) { bytes(&value, 1); }
    void u32v(u32 value);
    void u64v(u64 value);
    void s32v(s32 value) { u32v(static_cast<u32>(value)); }
    void f32v(f32 value);
    void f64v(f64 value);
    // A large block (a frame buffer, a texture) goes in as its size and its
    // blockHash(): about nine times as fast as bytes() on it, which walks
    // one byte at a time through a chain of multiplies.
    void block(const void* data, size_t size, u64 mask = ~u64(0));
    u64 value() const { return m_hash; }

private:
    u64 m_hash = 0xCBF29CE484222325ull;
};

// XXH64 (seed 0) of the bytes, each group of eight of them (counted from the
// first) ANDed with `mask` first, its byte k applying to the group's byte k:
// with the default mask, the value `xxhsum -H1` prints for the same bytes.
u64 blockHash(const void* data, size_t size, u64 mask = ~u64(0));

using StreamId = s32;
inline constexpr StreamId INVALID_STREAM = -1;
// Folds the frame's output of a subsystem; runs on the thread that ends the frame.
using FoldFunction = void (*)(Hasher& out, void* context);

void enable(bool on);
bool isEnabled();

// Adds a stream; `fold` may be null for a push-only stream. A name already in
// use gives the same stream when no other owner still folds into it (its owner
// went through removeFold, it is push-only, or the same fold and context come
// again); a name another owner still folds into is refused loudly on stderr
// with INVALID_STREAM, which feed() ignores.
StreamId addStream(const char* name, FoldFunction fold = nullptr, void* context = nullptr);
// The stream of that name, or INVALID_STREAM; registers nothing.
StreamId findStream(const char* name);
// The stream keeps its hash and its place in the line but is no longer pulled.
void removeFold(StreamId stream);
void feed(StreamId stream, const void* data, size_t size);
// Pulls every stream's fold function, in the order the streams were added.
void endFrame();
// "digest frame F all HHHHHHHHHHHHHHHH name HHHHHHHHHHHHHHHH ...", no newline.
std::string line(u64 frame);
u64 streamHash(StreamId stream);
// Forgets every stream (tests, a second run in one process).
void reset();

} // namespace digest
