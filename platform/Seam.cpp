// The seam in use and the quiet stand-in that answers while no window has installed the
// real one (command-line runs, engine tests).
#include "platform/Seam.h"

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
    int messageBox(const QString&, unsigned type, const QString&) override { return defaultAnswer(type); }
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
    return seam().messageBox(text, type, title);
}

void MessageBeep(unsigned type) {
    seam().messageBeep(type);
}
