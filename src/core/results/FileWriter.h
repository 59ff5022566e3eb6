// An output file of the program (a results file, an export), written through
// a small buffer of its own on a POSIX descriptor.
//
// A regular file (new or existing) is replaced as a whole: the text goes to a
// temporary file in the same folder, which is synced and renamed over the
// target only when all of it was written. Until then the old file stays as it
// was, and after a failure no temporary file is left behind. An existing
// target keeps its permission bits (and, where this process may set them, its
// owner and group). A symbolic link is written through: its final target is
// replaced and the link stays a link. A target that is not a regular file (a
// device such as /dev/null, a FIFO) cannot be replaced by renaming; it is
// opened and written in place. So is an existing file that the user may write
// in a folder where no new file may be created.
//
// Every failure throws ResultsFileError with the user's text for its errno.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace orv {

class FileWriter {
public:
    // Starts the file `path`: creates its temporary file, or opens a target
    // that is not a regular file. An existing regular target that this process
    // may not write is refused with EACCES, as writing it in place would be.
    explicit FileWriter(const QString& path);
    // After a failure (close() not reached or failed): closes the descriptor
    // and removes the temporary file; the target is left untouched.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // A failing write may only show at a later write or at close().
    void write(const char* data, std::size_t size);
    // Writes out the rest, then puts the file in the target's place.
    void close();

    // Output goes through a buffer of this size.
    static constexpr std::size_t kBufferSize = 128;

private:
    void flush();
    void open(const QByteArray& target);
    void openInPlace();
    [[noreturn]] static void fail(int err);

    int m_fd = -1;
    QByteArray m_target;     // the file that is written or replaced
    QByteArray m_temporary;  // empty when writing in place or once renamed
    char m_buffer[kBufferSize];
    std::size_t m_used = 0;
};

}  // namespace orv
