// Plays a placeable metafile's records on a QPainter. Qt reads no metafiles, and the
// libraries that do either bring a whole office suite's drawing layer or carry a long
// list of memory-safety fixes in their record parsers; this renderer is our own, small
// enough to read in one sitting: every record's parameters come from its own bounded
// reader (Metafile::parameters), counts are checked against the record before anything
// is drawn, object indices against the object table, and records it does not know are
// skipped. It is fuzzed by fuzz/fuzz_metafile.cpp, drawing into an offscreen image.
//
// What it draws: window and viewport origin and extent, the map modes, pens, brushes
// (solid, hatched, bitmap patterns), fonts, object selection and deletion, lines,
// polylines, polygons and poly-polygons, rectangles, rounded rectangles, ellipses, arcs,
// chords, pies, text out and extended text out, text and background colours and modes,
// text alignment, fill mode, the raster operation of pens, clip rectangles, save and
// restore of the drawing state, single pixels, and device-independent bitmaps stretched
// into place.
#pragma once

#include "viewers/Metafile.h"

#include <QImage>
#include <QRectF>

#include <atomic>
#include <functional>

class QFont;
class QPainter;

// The record functions drawn, by their published names.
enum : uint16_t {
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
};

// How a drawing ended: with its last record, with the work of the drawing spent (the
// records after that are not drawn), or stopped by its caller.
enum class DrawingEnd { Whole, WorkSpent, Stopped };

// The bounds on the work of one drawing, so that no file draws for seconds:
// - a pen wider than the picture needs to cover all of it from every point of the shape
//   (the picture's diagonal and twice the farthest distance of the shape from its
//   centre) is drawn solid at that width, which gives the same pixels;
// - a polyline or polygon of more points than the target's width and height in pixels
//   together (at least 1,024: maxShapePoints) drops the points that fall on the pixel of
//   the point kept before them, and if it still has too many, keeps every n-th point;
// - every shape, text and bitmap costs its painter calls, the pixels it may cover inside
//   the picture and the rows of pixels its edges cross; once a drawing has spent
//   drawingWorkBudget, it ends there, and the records after that are not drawn. The
//   budget is well under a second of drawing on a desktop machine of today.
constexpr uint64_t drawingWorkBudget = uint64_t(1) << 30;
constexpr uint64_t workPerCall = 4096;   // one painter call, in pixels' worth of work
constexpr uint64_t workPerCrossing = 64; // one edge across one row of pixels
int maxShapePoints(const QRectF& target);

struct DrawingControl {
    // Checked between records; the drawing ends when it is set.
    const std::atomic<bool>* stop = nullptr;
    // False draws every record whatever it costs (the benchmark's comparison).
    bool bounded = true;
    // Called for each text drawn in a named face, with that name and the font it is drawn
    // in, which is another face when the desktop has none of that name.
    std::function<void(const QString& faceName, const QFont& font)> fontUsed;
};

// Draws the records with the bounding box of the placeable header mapped onto target,
// clipped to it. The painter's own state is put back afterwards.
DrawingEnd playMetafile(QPainter& painter, const Metafile& metafile, const QRectF& target,
                        const DrawingControl& control = {});
// The picture in an image of that size on a white ground (the picture view, tests).
QImage drawMetafile(const Metafile& metafile, QSize size);
