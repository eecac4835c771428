#include "listing/CommandLine.h"
bool isCommandLineMode(const QStringList&) { return true; }
int runCommandLine(const QStringList&, FILE*, FILE*) { return 2; }
