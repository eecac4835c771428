// The seam in use and the quiet stand-in that answers while no window has installed the
// real one (command-line runs, engine tests).
#include "platform/Seam.h"

#include "platform/Drives.h"
#include "platform/HostNames.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The button a Windows message box would focus first, answered as if the user pressed
// Enter at once.
int defaultAnswer(unsigned type) {
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},            // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},    // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},           // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL}, // MB_RETRYCANCEL
    };
    const unsigned kind = type & 0x0F;
    if (kind > MB_RETRYCANCEL) return IDOK;
    unsigned position = 0;
    if (type & MB_DEFBUTTON3)
        position = 2;
    else if (type & MB_DEFBUTTON2)
        position = 1;
    return buttons[kind][position];
}

class QuietSeam : public Seam {
  public:
    int messageBox(QWidget*, const QString&, unsigned type, const QString&) override {
        return defaultAnswer(type);
    }
    void messageBeep(unsigned) override {}
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    bool startProcess(const QString&, const QStringList&) override { return false; }
    ProcessEnd terminateProcess(qint64, quint64) override { return {ProcessEnd::Refused, 0}; }
};

QuietSeam quietSeam;
Seam* current = nullptr;

} // namespace

int quietMessageBoxAnswer(unsigned type) {
    return defaultAnswer(type);
}

Seam& seam() {
    return current ? *current : static_cast<Seam&>(quietSeam);
}

void setSeam(Seam* replacement) {
    current = replacement;
}

int MessageBox(const QString& text, unsigned type, const QString& title) {
    return seam().messageBox(nullptr, text, type, title);
}

int MessageBox(QWidget* owner, const QString& text, unsigned type, const QString& title) {
    return seam().messageBox(owner, text, type, title);
}

void MessageBeep(unsigned type) {
    seam().messageBeep(type);
}

// Without a window nobody confirmed a deletion.
int Seam::deleteFile(const QString&) {
    return EPERM;
}

EntryRemoval Seam::removeEntry(const QByteArray&, const FileIdentity&) {
    EntryRemoval r;
    r.error = EPERM;
    return r;
}

TrashMove Seam::moveEntryToTrash(const QByteArray&, const FileIdentity&) {
    TrashMove r;
    r.error = EPERM;
    return r;
}

bool Seam::startTrackedProcess(const ProcessStart& start, qint64& pid) {
    pid = 0;
    if (!start.environment.isEmpty()) return false;
    return startProcess(start.program, start.arguments);
}

bool Seam::showDocument(const QString&, const QString&) {
    return false;
}

bool Seam::startWatchedProcess(const QString& program, const QStringList& arguments, std::function<void()>) {
    return startProcess(program, arguments);
}

bool Seam::switchToProcessWindow(qint64) {
    return false;
}

int removeFileEntry(const QString& path) {
    const std::optional<QString> host =
        path.startsWith(u'/') ? std::optional<QString>(path) : hostPathOf(path);
    if (!host || host->isEmpty()) return ENXIO;
    const QByteArray bytes = encodeHostPath(*host);
    struct stat st {};
    if (::lstat(bytes.constData(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // unlink never follows a link, so a collected link goes and its target stays.
    if (::unlink(bytes.constData()) != 0) return errno;
    // Only what is really gone counts as deleted.
    if (::lstat(bytes.constData(), &st) == 0) return EEXIST;
    return errno == ENOENT ? 0 : errno;
}
