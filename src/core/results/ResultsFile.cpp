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
            fd_ = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            Fail(errno);
        }
    }

    ~ResultsWriter() {
        if (fd_ >= 0) {
            ::close(fd_);  // only after a failure; its result no longer matters
        }
    }

    ResultsWriter(const ResultsWriter&) = delete;
    ResultsWriter& operator=(const ResultsWriter&) = delete;

    void Write(const char* data, std::size_t size) {
        while (size > 0) {
            if (used_ == kWriteBufferSize) {
                Flush();
            }
            const std::size_t part = std::min(size, kWriteBufferSize - used_);
            std::memcpy(buffer_ + used_, data, part);
            used_ += part;
            data += part;
            size -= part;
        }
    }

    void Close() {
        Flush();
        const int fd = fd_;
        fd_ = -1;
        // On Linux the descriptor is released even when close() reports EINTR,
        // so it is never retried; the data was handed over by write() already.
        if (::close(fd) != 0 && errno != EINTR) {
            Fail(errno);
        }
    }

private:
    void Flush() {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Fail(errno);
            }
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

    [[noreturn]] static void Fail(int err) { throw ResultsFileError(IoErrorText(err), err); }

    int fd_ = -1;
    char buffer_[kWriteBufferSize];
    std::size_t used_ = 0;
};

}  // namespace

ResultsFileError::ResultsFileError(const QString& text, int error)
    : std::runtime_error(text.toStdString()), text_(text), error_(error) {}

QString ResultsFileName(const QString& chosen) {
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

void SaveResults(const QString& path, const std::vector<ResultRow>& rows) {
    static const QString separator = QStringLiteral(" = ");
    ResultsWriter file(path);
    for (const ResultRow& row : rows) {
        const QByteArray line =
            (row.oid + separator + row.name + separator + row.type + separator + row.value)
                .toUtf8() +
            "\r\n";
        file.Write(line.constData(), static_cast<std::size_t>(line.size()));
    }
    file.Close();
}

QString IoErrorText(int err) {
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
