// Line-by-line reading of kernel pseudo-files through a fixed buffer.
#include "platform/PseudoFiles.h"

#include "platform/HostNames.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr size_t kChunk = 64 * 1024;

} // namespace

// A line that lies within one chunk reaches onLine as a view into the buffer, which the next read
// overwrites; only a line crossing chunks is copied together in line.
bool forEachLine(const QString& hostPath, qsizetype maxLine,
                 const std::function<void(QByteArrayView)>& onLine) {
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer.
    const int fd = ::open(encodeHostPath(hostPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    // Left uninitialised: the module list reads one such file per process.
    const std::unique_ptr<char[]> chunk(new char[kChunk]);
    QByteArray line;      // the start of a line that goes on in the next chunk
    bool tooLong = false; // the line in progress is passed over up to its end
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.get(), kChunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        const char* p = chunk.get();
        qsizetype start = 0;
        for (qsizetype i = 0; i < qsizetype(n); ++i) {
            if (p[i] != '\n') continue;
            if (!tooLong) {
                if (line.isEmpty()) {
                    if (i - start <= maxLine) onLine(QByteArrayView(p + start, i - start));
                } else if (line.size() + (i - start) <= maxLine) {
                    // With maxLine 10, 6 bytes held and 5 more before the newline make 11, so that
                    // line is dropped.
                    line.append(p + start, i - start);
                    onLine(line);
                }
            }
            line.clear();
            tooLong = false;
            start = i + 1;
        }
        if (start < qsizetype(n) && !tooLong) {
            // Checked before appending, so line never holds more than maxLine bytes.
            if (line.size() + (qsizetype(n) - start) > maxLine) {
                tooLong = true;
                line.clear();
            } else {
                line.append(p + start, qsizetype(n) - start);
            }
        }
    }
    // After a failed read the held piece may be a cut line, so it is not passed on.
    if (ok && !tooLong && !line.isEmpty()) onLine(line);
    ::close(fd);
    return ok;
}

QByteArray unescapeMountField(QByteArrayView in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A first digit of at most 3 keeps the value within one byte (\377 is 255); a backslash
        // without three such digits is copied as it stands.
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] >= '0' && in[i + 1] <= '3' && in[i + 2] >= '0' &&
            in[i + 2] <= '7' && in[i + 3] >= '0' && in[i + 3] <= '7') {
            // "\040" gives 4 << 3 = 32, a blank.
            out.append(char(((in[i + 1] - '0') << 6) | ((in[i + 2] - '0') << 3) | (in[i + 3] - '0')));
            i += 3;
        } else {
            out.append(in[i]);
        }
    }
    return out;
}
