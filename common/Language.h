// The interface language and the choice between the German and English text of a pair.
#pragma once

#include <QString>

// True while the interface speaks German. setGermanLanguage also tells the platform
// layer which language of a version resource to prefer.
bool germanLanguage();
void setGermanLanguage(bool german);

// The text of the language of the moment. Both are UTF-8 literals.
inline QString pick(const char* german, const char* english) {
    return QString::fromUtf8(germanLanguage() ? german : english);
}
// The text of the language given, for code that runs beside the interface thread.
inline QString pick(bool inGerman, const char* german, const char* english) {
    return QString::fromUtf8(inGerman ? german : english);
}

// The desktop's locale alone (LC_ALL, else LC_MESSAGES and the others, else LANG): German
// where it says German. For what is said before the prefix and its settings are known.
void useDesktopLanguage();

// "quillmar: the prefix folder '…' does not exist" in the language of the moment, one line
// (the name's control characters shown as "?"), with its line end.
QString prefixMissingText(const QString& prefix);

// Settings key "sLanguage", else WIN.INI [intl] sLanguage: "deu" (any case, leading
// blanks ignored) selects German; anything else leaves English.
void detectLanguage();

// The product phrase of the language of the moment, the main window's title and the first
// line of every list and report: "Tessaly für Windows" / "Tessaly for Windows".
inline QString windowTitleText() {
    return pick("Tessaly für Windows", "Tessaly for Windows");
}
