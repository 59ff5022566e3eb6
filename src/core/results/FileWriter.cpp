#include "results/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "results/ResultsFile.h"

namespace orv {

namespace {

// As many links in a row as the kernel follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;
// Tries at a free temporary name before the last EEXIST is reported.
constexpr int kTemporaryNameTries = 100;
// The target's name is cut to this many bytes in the temporary name, so that
// the added prefix and suffix never make a name longer than NAME_MAX.
constexpr int kNameBytesKept = 200;

int openFile(const QByteArray& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The folder part of a path ("." for a bare name).
QByteArray folderOf(const QByteArray& path) {
    const int slash = path.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The file that `path` names once its symbolic links are followed, also when
// the last one points to a file that does not exist yet (it is then created
// there). Saving through a link updates the file it points to and keeps the
// link: the user set the link up to keep the file elsewhere (another disk, a
// shared folder), and replacing it by a plain file would quietly split the
// two. Failures are left to the open that follows, except a loop of links.
QByteArray finalTarget(QByteArray path) {
    std::vector<char> text(256);
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        ssize_t size;
        while ((size = ::readlink(path.constData(), text.data(), text.size())) >= 0 &&
               static_cast<std::size_t>(size) == text.size()) {
            text.resize(text.size() * 2);
        }
        if (size <= 0) {
            return path;
        }
        const QByteArray link(text.data(), static_cast<int>(size));
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    throw ResultsFileError(ioErrorText(ELOOP), ELOOP);
}

// A fresh name in the target's folder, hidden and marked as temporary:
// "<folder>/.<name>.<random>.tmp".
QByteArray temporaryName(const QByteArray& target) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const int slash = target.lastIndexOf('/');
    QByteArray name =
        target.left(slash + 1) + '.' + target.mid(slash + 1).left(kNameBytesKept) + '.';
    for (int i = 0; i < 8; ++i) {
        name +=
            kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters) - 1)];
    }
    return name + ".tmp";
}

}  // namespace

FileWriter::FileWriter(const QString& path) {
    open(finalTarget(QFile::encodeName(path)));
}

FileWriter::~FileWriter() {
    if (m_fd >= 0) {
        ::close(m_fd);  // only after a failure; its result no longer matters
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
    }
}

void FileWriter::open(const QByteArray& target) {
    m_target = target;
    struct stat info {};
    const bool exists = ::stat(target.constData(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or FIFO is written where it is; a folder fails here (EISDIR).
        openInPlace();
        return;
    }
    // Renaming would replace even a file the user has made read-only; the
    // file's own permission decides, as for a write in place.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
        fail(errno);
    }
    // A new file gets 0666 less the umask, as any new file; the temporary file
    // of an existing one starts private and then takes over the old file's
    // owner, group and mode, before anything is written to it.
    const mode_t mode = exists ? 0600 : 0666;
    for (int tries = 0; m_fd < 0; ++tries) {
        m_temporary = temporaryName(target);
        m_fd = openFile(m_temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
        if (m_fd < 0) {
            const int err = errno;
            m_temporary.clear();
            if (exists && (err == EACCES || err == EPERM)) {
                // A file the user may write in a folder where they may not
                // create one: saving it worked before and still does, in
                // place, at the cost of the whole-or-nothing replacement.
                openInPlace();
                return;
            }
            if (err != EEXIST || tries + 1 == kTemporaryNameTries) {
                fail(err);
            }
        }
    }
    if (exists) {
        // Best effort: only root may give a file away, and only a member of
        // the group may give it that group. The mode is set after the owner,
        // since a change of owner clears the set-ID bits.
        if (::fchown(m_fd, info.st_uid, info.st_gid) != 0) {
            (void)::fchown(m_fd, static_cast<uid_t>(-1), info.st_gid);
        }
        if (::fchmod(m_fd, info.st_mode & 07777) != 0) {
            (void)::fchmod(m_fd, info.st_mode & 0777);
        }
    }
}

void FileWriter::openInPlace() {
    m_fd = openFile(m_target, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (m_fd < 0) {
        fail(errno);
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
    // The data must be on the disk before the name points to it, or a crash
    // soon after the rename could leave an empty file in the old one's place.
    if (!m_temporary.isEmpty() && ::fsync(m_fd) != 0) {
        fail(errno);
    }
    const int fd = m_fd;
    m_fd = -1;
    // On Linux the descriptor is released even when close() reports EINTR,
    // so it is never retried; the data was handed over by write() already.
    if (::close(fd) != 0 && errno != EINTR) {
        fail(errno);
    }
    if (!m_temporary.isEmpty()) {
        if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
            fail(errno);
        }
        m_temporary.clear();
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
