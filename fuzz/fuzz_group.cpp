// Fuzz target for Program Manager group files: the header reader on the bytes, the reader
// through its path entry point, the viewer's rows and caption in both languages.
#include "common/Language.h"
#include "fuzz/FuzzSupport.h"
#include "inspect/GroupHeader.h"
#include "viewers/GroupFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)readGroupHeader(ByteReader(data, size));
    const QString path = writeFuzzInput(data, size);
    const std::optional<GroupFile> group = readGroupFile(path);
    if (!group) return 0;
    for (bool german : {true, false}) {
        setGermanLanguage(german);
        const QStringList rows = groupRows(*group);
        if (rows.size() != qsizetype(group->items.size()) * 2) std::abort();
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (isGroupCommandRow(int(i)) && !rows[i].startsWith(QStringLiteral("   "))) std::abort();
        (void)groupCaption(*group);
        (void)groupCountText(int(group->items.size()));
    }
    return 0;
}
