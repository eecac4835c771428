// Fuzz target for the profile reader and writer: any bytes as an INI file must read
// without a crash, and a write into a copy must read back as written.
#include "fuzz/FuzzSupport.h"
#include "platform/Codepages.h"
#include "platform/Profile.h"

#include <cstdlib>

namespace {

// A section and a key name the input itself holds, so that reads and writes meet real
// lines and not only the missing-section path.
void namesFromInput(const QByteArray& bytes, QString& section, QString& key) {
    const qsizetype open = bytes.indexOf('[');
    const qsizetype close = open >= 0 ? bytes.indexOf(']', open) : -1;
    if (close > open) section = ansiToUnicode(bytes.mid(open + 1, close - open - 1));
    const qsizetype eq = bytes.indexOf('=', close > 0 ? close : 0);
    if (eq > 0) {
        const qsizetype lineStart = bytes.lastIndexOf('\n', eq - 1) + 1;
        key = ansiToUnicode(bytes.mid(lineStart, eq - lineStart));
    }
}

QString trimBlanks(QString s) {
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
        s.remove(0, 1);
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
    return s;
}

void checkWriteReadsBack(const QString& file, const QString& section, const QString& key,
                         const QString& value) {
    if (!WritePrivateProfileString(section, key, value, file))
        return; // refused (line breaks, empty names) or not writable: nothing to check
    QString out;
    GetPrivateProfileString(section, key, "<none>", out, 4096, file);
    if (out != trimBlanks(value).left(4095)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = writeFuzzInput(data, size);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    clearProfileCache();

    QString section, key;
    namesFromInput(bytes, section, key);
    const QString sections[] = {section, "Quillmar", "intl", ""};
    const QString keys[] = {key, "sLanguage", "Beep", ""};
    QString out;
    for (const QString& s : sections)
        for (const QString& k : keys)
            for (int bufferSize : {0, 1, 10, 128})
                if (GetPrivateProfileString(s, k, "default", out, bufferSize, path) != out.size() ||
                    out.size() > qMax(0, bufferSize - 1))
                    std::abort();
    for (const auto& value : readProfileValues(section, {key, "sThousand", "sDecimal"}, path, 5))
        if (value && value->size() > 4) std::abort();

    // Writes go to a copy, so that the input stays as the fuzzer gave it.
    const QString copy = path + ".copy";
    QFile::remove(copy);
    if (!QFile::copy(path, copy)) return 0;
    checkWriteReadsBack(copy, section.isEmpty() ? "Quillmar" : section, key.isEmpty() ? "Key" : key,
                        " fuzz value ");
    checkWriteReadsBack(copy, "New Section", "NewKey", ansiToUnicode(bytes.left(40)));
    QFile::remove(copy);
    return 0;
}
