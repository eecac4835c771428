/*
 * Swaps characters one for one in its own copy of the text, so the length and the place of each
 * character stay the same.
 */
#include "platform/ShownText.h"

QString withoutControls(QString text) {
    for (QChar& c : text)
        if (isControlCharacter(c.unicode())) c = QLatin1Char('?');
    return text;
}

QString textWithoutControls(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == '\r' || u == '\n' || u == '\t')
            c = QLatin1Char(' ');
        else if (isControlCharacter(u))
            c = QLatin1Char('?');
    }
    return text;
}
