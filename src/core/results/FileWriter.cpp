#include "results/FileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "results/ResultsFile.h"

namespace orv {

FileWriter::FileWriter(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    do {
        m_fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        fail(errno);
    }
}

FileWriter::~FileWriter() {
    if (m_fd >= 0) {
        ::close(m_fd);  // only after a failure; its result no longer matters
    }
}

void FileWriter::write(const char* data, std::size_t size) {
    while (size > 0) {
        if (m_used == kBufferSize) {
            flush();
        }
        const std::size_t part = std::min(size, kBufferSize - m_used);
        std::memcpy(m_buffer + m_used, data, part);
        m_used += part;
        data += part;
        size -= part;
    }
}

void FileWriter::close() {
    flush();
    const int fd = m_fd;
    m_fd = -1;
    // On Linux the descriptor is released even when close() reports EINTR,
    // so it is never retried; the data was handed over by write() already.
    if (::close(fd) != 0 && errno != EINTR) {
        fail(errno);
    }
}

void FileWriter::flush() {
    std::size_t done = 0;
    while (done < m_used) {
        const ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    m_used = 0;
}

void FileWriter::fail(int err) {
    throw ResultsFileError(ioErrorText(err), err);
}

}  // namespace orv
