#include "results/ResultsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orv {

namespace {

const QLatin1String kResultsExtension(".orv");

// Output goes through a small buffer of our own, so a failing write may only
// show at a later line or when the file is closed.
constexpr std::size_t kWriteBufferSize = 128;

// An open results file: buffered writes on a POSIX descriptor. Every failure
// throws ResultsFileError with the errno of the failing call; the descriptor is
// closed on every path out.
class ResultsWriter {
public:
    explicit ResultsWriter(const QString& path) {
        const QByteArray native = QFile::encodeName(path);
        do {
            m_fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        } while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0) {
            fail(errno);
        }
    }

    ~ResultsWriter() {
        if (m_fd >= 0) {
            ::close(m_fd);  // only after a failure; its result no longer matters
        }
    }

    ResultsWriter(const ResultsWriter&) = delete;
    ResultsWriter& operator=(const ResultsWriter&) = delete;

    void write(const char* data, std::size_t size) {
        while (size > 0) {
            if (m_used == kWriteBufferSize) {
                flush();
            }
            const std::size_t part = std::min(size, kWriteBufferSize - m_used);
            std::memcpy(m_buffer + m_used, data, part);
            m_used += part;
            data += part;
            size -= part;
        }
    }

    void close() {
        flush();
        const int fd = m_fd;
        m_fd = -1;
        // On Linux the descriptor is released even when close() reports EINTR,
        // so it is never retried; the data was handed over by write() already.
        if (::close(fd) != 0 && errno != EINTR) {
            fail(errno);
        }
    }

private:
    void flush() {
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

    [[noreturn]] static void fail(int err) { throw ResultsFileError(ioErrorText(err), err); }

    int m_fd = -1;
    char m_buffer[kWriteBufferSize];
    std::size_t m_used = 0;
};

}  // namespace

ResultsFileError::ResultsFileError(const QString& text, int error)
    : std::runtime_error(text.toStdString()), m_text(text), m_error(error) {}

QString resultsFileName(const QString& chosen) {
    const int dot = chosen.lastIndexOf(QLatin1Char('.'));
    int extensionStart = chosen.size();
    if (dot >= 0 && chosen.indexOf(QLatin1Char('/'), dot + 1) < 0) {
        extensionStart = dot;
    }
    const QString extension = chosen.mid(extensionStart);
    if (QLocale().toLower(extension) == kResultsExtension) {
        return chosen;
    }
    return chosen.left(extensionStart) + kResultsExtension;
}

void saveResults(const QString& path, const std::vector<ResultRow>& rows) {
    static const QString separator = QStringLiteral(" = ");
    ResultsWriter file(path);
    for (const ResultRow& row : rows) {
        const QByteArray line =
            (row.oid + separator + row.name + separator + row.type + separator + row.value)
                .toUtf8() +
            "\r\n";
        file.write(line.constData(), static_cast<std::size_t>(line.size()));
    }
    file.close();
}

QString ioErrorText(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("Invalid filename");
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("File access denied");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("Too many open files");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("Disk full");
        default:
            return QStringLiteral("I/O error %1").arg(err);
    }
}

}  // namespace orv
