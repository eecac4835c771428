// The program's icon, drawn by the program itself so that it shows on every desktop (a
// Qt without its SVG reader shows the scalable icon file as nothing).
#pragma once

#include <QIcon>

// The listed page with the quill across it, at the usual icon sizes.
QIcon programIcon();
