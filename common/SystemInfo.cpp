// The information box's report.
#include "common/SystemInfo.h"

#include "common/Language.h"
#include "common/NumberFormat.h"
#include "common/Paths.h"
#include "platform/Regional.h"
#include "platform/SystemFacts.h"

// versionText stays empty here; unless the caller fills it in, windowsVersionText builds the
// number from version instead.
SystemInfoFacts readSystemInfoFacts() {
    SystemInfoFacts f;
    f.freeSpace = GetFreeSpace(0);
    f.freeResources = GetFreeSystemResources(0);
    f.winFlags = GetWinFlags();
    f.tickCount = GetTickCount();
    f.timerResolution = GetTimerResolution();
    f.version = GetVersion();
    f.debug = systemDebugMode();
    return f;
}

// Each caption belongs to the value on the same line of systemInfoValues, so a line added, removed
// or moved in one must be changed in the other too.
QString systemInfoCaptions() {
    return pick("Speicherplatz:", "Memory:") + u'\n' + pick("System-Ressourcen:", "System-Resources:") + u'\n' +
           pick("Mathe-Koprozessor:", "Math Co-processor:") + u'\n' + QStringLiteral("Windows-Start:\n") +
           QStringLiteral("Windows-Version:\n") + QStringLiteral("DOS-Version:\n");
}

QString windowsStartText(uint32_t tickCount, uint32_t timerResolution, const QDateTime& now) {
    // Whole seconds since the start: 7,200,500 ticks at 1000 per second give 7200, two hours
    // before now. A resolution of zero would divide by zero, so it counts as no time passed and
    // the start shown is now.
    const qint64 seconds = timerResolution ? qint64(tickCount / timerResolution) : 0;
    const QDateTime start = now.addSecs(-seconds);
    return longTimeText(start.time()) + QStringLiteral(" (") + shortDateText(start.date()) + u')';
}

QString windowsVersionText(const QString& versionText, uint32_t version, bool debug) {
    QString text = versionText;
    if (text.isEmpty()) {
        // The low word holds the major number in its low byte and the minor in its high byte:
        // 0x0A03 gives "3.10".
        const uint32_t v = version & 0xFFFF;
        text = QString::number(v % 256) + u'.' + QString::number(v / 256);
    } else if (text.mid(5, 2) == u"95") {
        text = QStringLiteral("Windows 95");
    }
    if (debug) text += QStringLiteral(" (Debug)");
    return text;
}

QString dosVersionText(uint32_t version) {
    // The high word has its bytes the other way round, major number on top: 0x06160A03 gives
    // 0x0616 and so "6.22". Don't share the code with the Windows number.
    const uint32_t v = version >> 16;
    return QString::number(v / 256) + u'.' + QString::number(v % 256);
}

QString systemInfoValues(const SystemInfoFacts& f, const QDateTime& now) {
    QString out;
    // The integer division drops a started kilobyte before formatting, so 1,048,575 bytes count as
    // 1023 KB.
    out += formatNumber(double(f.freeSpace / 1024), QStringLiteral("###,##0")) + pick(" KB frei", " KB free") + u'\n';
    out += QString::number(f.freeResources) + pick("% frei", "% free") + u'\n';
    // Only the negation depends on the flag; the word after it is common to both cases.
    out += ((f.winFlags & WF_80x87) ? QString() : pick("nicht ", "not ")) + pick("vorhanden", "present") + u'\n';
    out += windowsStartText(f.tickCount, f.timerResolution, now) + u'\n';
    out += windowsVersionText(f.versionText, f.version, f.debug) + u'\n';
    out += dosVersionText(f.version) + u'\n';
    return out;
}

QString systemInfoProgramPath() {
    const QString folder = windowsDirectory() + QStringLiteral("msapps\\msinfo\\");
    QString path = folder + QStringLiteral("msinfo32.exe");
    if (!fileExists(path) || !fileExists(systemDirectory() + QStringLiteral("win32s16.dll")))
        path = folder + QStringLiteral("msinfo.exe");
    // The fallback path has not been tested yet, so this check covers both choices, and an empty
    // result tells the caller that there is no program to start.
    return fileExists(path) ? path : QString();
}

// The language is read at each call, so a later switch shows in the next message.
QString windows95Message() {
    return pick("Dieses Programm wurde ursprünglich in einer 16-Bit Windows-Umgebung entwickelt und getestet.",
                "This program has originally been developed and tested in a 16-bit Windows environment.") +
           u'\n' +
           pick("Sämtliche Funktionen laufen unter Windows 95 ebenfalls fehlerfrei.",
                "All operations run without errors under Windows 95 as well.") +
           QStringLiteral("\n\n") +
           pick("Sollten sich dennoch Probleme zeigen, informieren Sie bitte den Autor.",
                "In case problems occur however please inform the author.") +
           QStringLiteral("\n\n") + pick("*Vielen Dank*", "*Thank you very much*");
}
