// The unload flow: the warnings by usage count, the ending of a program's processes and
// what is told when a library or a process cannot be taken away.
#include "details/window/ModuleUnload.h"

#include "common/Language.h"
#include "common/window/WindowServices.h"
#include "platform/Codepages.h"
#include "platform/Drives.h"
#include "platform/Kernel.h"
#include "platform/Modules.h"
#include "platform/Seam.h"

#include <QSet>
#include <QStringList>

#include <cerrno>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Rounds of search and ending, as many as there may be processes ended: a program that
// starts itself again as fast as it is ended must not hold the window for ever.
constexpr int kMaxEnded = 1000;
// Processes named in one message; the rest are counted.
constexpr int kMaxNamed = 20;

struct NotEnded {
    TASKENTRY task;
    ProcessEnd end;
    bool startedAgain = false; // found after the most processes one unload ends
    bool otherPrefix = false;  // a Wine process of another prefix that maps the file
};

bool confirmUnload(QWidget* owner, const QString& name) {
    alertBeep(MB_ICONSTOP);
    const QString title = germanLanguage() ? QStringLiteral("Modul '") + name + QStringLiteral("' entladen")
                                           : QStringLiteral("Unload Module '") + name + u'\'';
    const QString text = pick("Es kann zum Systemabsturz kommen.\n\nWollen Sie trotzdem fortfahren?",
                              "This may cause a system crash.\n\nDo you want to proceed nevertheless?");
    return MessageBox(owner, text, MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2, title) == IDYES;
}

bool acceptSystemComponentWarning(QWidget* owner) {
    alertBeep(MB_ICONEXCLAMATION);
    return MessageBox(owner,
                      pick("Es handelt sich bei diesem Modul mit großer Wahrscheinlichkeit um eine "
                           "Systemkomponente.",
                           "This module is very probably a system component."),
                      MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2,
                      pick("V O R S I C H T", "A T T E N T I O N")) == IDOK;
}

void refuseSystemComponent(QWidget* owner) {
    alertBeep(MB_ICONSTOP);
    MessageBox(owner,
               pick("Dieses Modul wird aus Sicherheitsgründen nicht entladen!",
                    "For safety reasons this module will not be unloaded!"),
               MB_OK | MB_ICONSTOP, pick("ABBRUCH", "CANCELING"));
}

QString fileNameOf(const QString& path) {
    return path.section(u'\\', -1).section(u'/', -1);
}

// Process names are chosen by the processes themselves.
QString shownProcessName(QString name) {
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
    return name;
}

QString reasonText(const NotEnded& n) {
    const TASKENTRY& task = n.task;
    const ProcessEnd& end = n.end;
    if (n.otherPrefix) return pick("es läuft in einem anderen Wine-Präfix", "it runs in another Wine prefix");
    if (n.startedAgain)
        return germanLanguage()
                   ? QStringLiteral("das Programm wurde nach %1 beendeten Prozessen immer wieder gestartet")
                         .arg(kMaxEnded)
                   : QStringLiteral("the program was started again after %1 processes had been ended")
                         .arg(kMaxEnded);
    if (end.result == ProcessEnd::Protected || isProtectedProcess(task.pid)) {
        if (task.pid <= 1)
            return pick("der erste Prozess des Systems wird nie beendet",
                        "the system's first process is never ended");
        if (task.pid == ::getpid()) return pick("das ist Quillmar selbst", "this is Quillmar itself");
        return pick("Quillmar wurde aus diesem Prozess gestartet", "Quillmar was started from this process");
    }
    if (end.error == EPERM)
        return pick("das System verweigert es: keine Berechtigung", "the system refuses: no permission");
    if (end.error == 0) return pick("nicht beendet", "not ended");
    return germanLanguage() ? QStringLiteral("das System verweigert es (Fehler %1)").arg(end.error)
                            : QStringLiteral("the system refuses (error %1)").arg(end.error);
}

void reportNotEnded(QWidget* owner, const QString& path, const std::vector<NotEnded>& notEnded) {
    QStringList lines;
    for (const NotEnded& n : notEnded) {
        if (lines.size() == kMaxNamed) {
            const qsizetype more = qsizetype(notEnded.size()) - kMaxNamed;
            lines << (germanLanguage() ? QStringLiteral("... und %1 weitere").arg(more)
                                       : QStringLiteral("... and %1 more").arg(more));
            break;
        }
        lines << shownProcessName(n.task.name) + QStringLiteral(" (") + QString::number(n.task.pid) +
                     QStringLiteral("): ") + reasonText(n);
    }
    const QString file = fileNameOf(path);
    const QString text =
        germanLanguage()
            ? QStringLiteral("Das Programm '") + file +
                  QStringLiteral("' läuft weiter in diesen Prozessen:\n\n") + lines.join(u'\n')
            : QStringLiteral("The program '") + file +
                  QStringLiteral("' is still running in these processes:\n\n") + lines.join(u'\n');
    alertBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, text, MB_OK | MB_ICONEXCLAMATION, applicationTitle());
}

void reportLibraryStaysLoaded(QWidget* owner, const QString& path) {
    const QString file = fileNameOf(path);
    const QString text =
        germanLanguage()
            ? QStringLiteral("Die Bibliothek '") + file +
                  QStringLiteral("' kann unter Linux nicht entladen werden: Sie ist in andere Programme "
                                 "geladen, und nur diese selbst können sie wieder freigeben.\n\nBeenden "
                                 "Sie die Programme, die sie verwenden, um sie aus dem Speicher zu "
                                 "entfernen.")
            : QStringLiteral("The library '") + file +
                  QStringLiteral("' cannot be unloaded on Linux: it is loaded into other programs, and "
                                 "only they can release it.\n\nEnd the programs that use it to remove it "
                                 "from memory.");
    alertBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, text, MB_OK | MB_ICONEXCLAMATION, applicationTitle());
}

// Ends every process that runs the program; returns those that still run it.
std::vector<NotEnded> endProgram(const QString& path, int& ended) {
    std::vector<NotEnded> notEnded;
    const std::optional<QString> host = hostPathOf(path);
    if (!host) return notEnded;
    QSet<std::pair<qint64, quint64>> tried;
    std::vector<TASKENTRY> elsewhere;
    bool firstLook = true;
    int attempts = 0;
    while (attempts < kMaxEnded) {
        bool newOne = false;
        for (const TASKENTRY& task : tasksRunning(*host, firstLook ? &elsewhere : nullptr)) {
            if (attempts >= kMaxEnded) break;
            if (tried.contains({task.pid, task.startTime})) continue;
            tried.insert({task.pid, task.startTime});
            newOne = true;
            if (isProtectedProcess(task.pid)) {
                notEnded.push_back({task, {ProcessEnd::Protected, 0}});
                continue;
            }
            ++attempts;
            const ProcessEnd end = seam().terminateProcess(task.pid, task.startTime);
            if (end.result == ProcessEnd::Ended)
                ++ended;
            else if (end.result != ProcessEnd::Gone)
                notEnded.push_back({task, end});
        }
        firstLook = false;
        if (!newOne) break;
    }
    // Processes that came after the last one this unload may end still run the program.
    if (attempts >= kMaxEnded)
        for (const TASKENTRY& task : tasksRunning(*host))
            if (!tried.contains({task.pid, task.startTime}))
                notEnded.push_back({task, {ProcessEnd::Refused, 0}, true});
    // Wine's own programs serve every prefix: the processes of other prefixes that run
    // the same file are not the program shown, and stay.
    for (const TASKENTRY& task : elsewhere)
        notEnded.push_back({task, {ProcessEnd::Refused, 0}, false, true});
    return notEnded;
}

} // namespace

QString unloadModuleName(const QString& moduleField) {
    const qsizetype blank = moduleField.indexOf(u' ');
    return blank < 0 ? moduleField : moduleField.left(blank);
}

UnloadOutcome unloadModule(QWidget* owner, const QString& moduleField, const QString& path) {
    QString name = unloadModuleName(moduleField);
    // A placeholder such as "<?>" names no module: a 32-bit file is known by its file, and
    // is named as the module list names it.
    const bool byFile = name.startsWith(u'<');
    if (byFile) name = AnsiUpper(fileNameOf(path).section(u'.', 0, 0)).left(9);
    if (!confirmUnload(owner, name)) return {};
    // The user may have read the warning for a while: count the users as they are now.
    invalidateModuleSnapshot();
    const HMODULE handle = byFile ? moduleHandleOfFile(path) : GetModuleHandle(name);
    const int usage = byFile ? fileUsage(path) : GetModuleUsage(handle);
    if (usage > kUnloadWarnAbove && !acceptSystemComponentWarning(owner)) return {};
    if (usage > kUnloadRefuseAbove) {
        refuseSystemComponent(owner);
        return {};
    }

    const QString ending = path.right(4).toLower();
    if (ending == u".exe" || ending == u".scr") {
        int ended = 0;
        const std::vector<NotEnded> notEnded = endProgram(path, ended);
        invalidateModuleSnapshot();
        if (ended > kUnloadManyEnded) alertBeep(MB_ICONINFORMATION);
        if (!notEnded.empty()) {
            reportNotEnded(owner, path, notEnded);
            return {};
        }
        return {true, true};
    }

    if (handle != 0) {
        int before = GetModuleUsage(handle);
        while (before != 0 && FreeLibrary(handle)) {
            invalidateModuleSnapshot();
            const int after = GetModuleUsage(handle);
            if (after >= before) break;
            before = after;
        }
        if (before != 0) {
            reportLibraryStaysLoaded(owner, path);
            return {};
        }
    }
    return {true, true};
}
