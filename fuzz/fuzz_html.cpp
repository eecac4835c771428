// Fuzz target for the HTML-to-text conversion: pages read from a file and from memory,
// lines scanned with a tag open and closed, and the text view's read of the same file.
// The text is never more than twice the page's bytes and one line break, and reading
// the file gives what converting its bytes gives.
#include "fuzz/FuzzSupport.h"
#include "inspect/HtmlText.h"
#include "inspect/TextFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString converted = htmlBytesToText(bytes);
    // CR LF before each line that is not empty, at most two characters for each byte else.
    if (converted.size() > 2 * bytes.size() + 2) std::abort();

    const QString path = writeFuzzInput(data, size);
    const PageText page = htmlToText(path);
    if (!page.readable || page.cut || page.text != converted) std::abort();

    const QString decoded = decodeFileText(bytes, true);
    for (const bool startInside : {false, true}) {
        bool insideTag = startInside;
        const QString line = htmlLineToText(decoded, insideTag);
        if (line.endsWith(u' ') || line.size() > 2 * decoded.size()) std::abort();
    }
    const FileText shown = textViewText(path);
    if (!shown.readable || shown.cut != (size > textViewBytes)) std::abort();
    return 0;
}
