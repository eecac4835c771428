// Texts that come from outside (file names, texts read from files, labels, paths) as the
// program shows them: control characters, which Linux file names and hostile files may
// hold, never reach a list line, an export, a message or a terminal, where they could
// split a line, shift its columns or steer the terminal (ESC, BEL, BS).
#pragma once

#include <QString>

// C0 controls, DEL, and the C1 controls U+0080..U+009F. Code page 1252 maps its bytes
// 0x80..0x9F to printable characters (€, „, ...); only the five bytes it leaves undefined
// decode to C1 controls.
inline bool isControlCharacter(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Names and paths: every control character shown as "?". The real name is kept elsewhere.
QString withoutControls(QString text);
// Texts read from a file (descriptions, versions, values): a line break or tab becomes a
// blank, as the text reads on, every other control character "?".
QString textWithoutControls(QString text);
