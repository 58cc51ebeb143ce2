#pragma once
// The streams fileOpen hands out: stdio streams over a buffer of our own per open file, so that
// the engine's many small reads and writes at scattered places (an index entry here, a count
// at the front, a block at the end) cost no system call. Each open file keeps a few pages of
// the file; a seek only moves the position, the length is tracked, and the bytes written go
// to the system when a page is needed for another part of the file, when the stream is
// flushed and when it is closed. Only platform/files.cpp uses this header.

#include <cstdint>
#include <cstdio>
#include <string>

constexpr size_t BUFFERED_PAGE_BYTES = 65536;   // one page of a file held in memory
constexpr int BUFFERED_PAGES = 4;                // pages held per open file at most

// A buffered stream on path opened with an fopen mode ("rb", "r+b", "wb", "w+", "ab", ...).
// nullptr with errno set when the file cannot be opened or the mode is not understood.
FILE* openBufferedFile(const std::string& path, const char* mode);

// Whether f is a stream openBufferedFile made.
bool isBufferedFile(FILE* f);

// fileRead, fileWrite, fileSeek and fileTell on a buffered stream, past stdio: stdio reads a
// stream of this kind a byte at a time. *handled is false (and nothing done) when f is not
// a buffered stream. Each returns what its stdio counterpart returns.
size_t readBufferedFile(FILE* f, void* to, size_t count, bool* handled);
size_t writeBufferedFile(FILE* f, const void* from, size_t count, bool* handled);
int seekBufferedFile(FILE* f, int64_t offset, int whence, bool* handled);
int64_t tellBufferedFile(FILE* f, bool* handled);

// Hands the bytes written through f to the system: 0, or EOF with errno set (a full disk
// shows here). While flushes are held, only the outermost release hands them over.
int flushBufferedFile(FILE* f);
void holdBufferedFlushes(FILE* f);
int releaseBufferedFlushes(FILE* f);   // 0 or EOF, as flushBufferedFile

// The bytes in the file, buffered ones included; -1 for a stream this layer did not open.
int64_t bufferedFileLength(FILE* f);

// Writes to the system fail as on a full disk once this many more bytes have gone out; a
// negative count switches it off. For tests.
void setBufferedDiskFullAfter(int64_t bytes);
