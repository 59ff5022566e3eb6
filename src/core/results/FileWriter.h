// An output file of the program (a results file, an export): created or
// emptied, written through a small buffer of its own on a POSIX descriptor.
// Every failure throws ResultsFileError with the user's text for its errno.
#pragma once

#include <QString>
#include <cstddef>

namespace orv {

class FileWriter {
public:
    // Creates `path`, or empties it if it exists.
    explicit FileWriter(const QString& path);
    // Closes the descriptor if close() was not reached (after a failure).
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // A failing write may only show at a later write or at close().
    void write(const char* data, std::size_t size);
    void close();

    // Output goes through a buffer of this size.
    static constexpr std::size_t kBufferSize = 128;

private:
    void flush();
    [[noreturn]] static void fail(int err);

    int m_fd = -1;
    char m_buffer[kBufferSize];
    std::size_t m_used = 0;
};

}  // namespace orv
