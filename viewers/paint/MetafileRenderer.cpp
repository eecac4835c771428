// The metafile player: a drawing state like a device context's, an object table, and
// one function per group of records. Coordinates go through one transform from the
// logical space of the window and viewport to the target rectangle.
#include "viewers/paint/MetafileRenderer.h"

#include "platform/Codepages.h"
#include "viewers/Dib.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <set>
#include <variant>

namespace {

// Pictures inside records are small by nature; a record that claims more is skipped.
constexpr uint64_t maxRecordDibPixels = 4u * 1024 * 1024;
// Shapes whose device coordinates leave this range, pens wider than the next, and fonts
// taller than the last are not drawn: nothing of them could be seen, and the
// rasteriser's fixed-point coordinates would overflow.
constexpr double maxDeviceCoordinate = 4.0 * 1024 * 1024;
constexpr double maxPenPixels = 65536;
constexpr double maxFontPixels = 4096;
// Save records past this depth are ignored by playState, which bounds the memory a file with
// endless saves can take.
constexpr int maxSavedStates = 1024;

// The values in these enums are compared directly with numbers read from the records, so they
// can't be renumbered.
enum { TRANSPARENT = 1, OPAQUE = 2 };
enum { MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC };
enum { PS_SOLID = 0, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME };
enum { BS_SOLID = 0, BS_NULL, BS_HATCHED, BS_PATTERN, BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6 };
// TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. The alignment must be
// masked and compared as a whole: 6 & 2 is non-zero, so testing the bit alone would take centred
// text for right-aligned.
enum { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };

// Red is in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF. The top byte is
// ignored.
QColor colorRef(uint32_t c) {
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

struct LogPen {
    uint16_t style = PS_SOLID;
    // In logical units; pen() turns it into pixels with the mapping in force when a shape is
    // drawn, not when the pen was made.
    int16_t width = 0;
    QColor color = Qt::black;
};
struct LogBrush {
    uint16_t style = BS_SOLID;
    QColor color = Qt::white;
    uint16_t hatch = 0;
    // Stays null when the bitmap could not be decoded; brush() then falls back to black.
    QImage pattern; // BS_DIBPATTERN
};
struct LogFont {
    int16_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    QString faceName;
};
struct OtherObject {}; // palettes, regions, old pattern brushes: held for their index only
using GdiObject = std::variant<std::monostate, LogPen, LogBrush, LogFont, OtherObject>;

// Copied whole by a save record and put back by a restore record. The selected pen, brush and font
// are held by value, so deleting or replacing an object in the table does not change what is
// selected.
struct DrawingState {
    LogPen pen;
    LogBrush brush;
    LogFont font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = OPAQUE;
    uint16_t textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int rop2 = 13; // R2_COPYPEN
    int mapMode = MM_ANISOTROPIC;
    // The origins apply in all map modes, the extents only in the isotropic and anisotropic ones.
    // After a change to one of these or to mapMode, updateTransform must run, since drawing reads
    // the transform and not these fields.
    QPointF windowOrg, windowExt, viewportOrg, viewportExt;
    // Logical coordinates, not pixels, so a later change of mapping moves the point on the target.
    QPointF position;
};

// Copies row by row because the image chooses the address of each scan line, while the picture's
// rows follow one another with exactly width pixels each. The result owns its pixels and may
// outlive the picture.
QImage imageOf(const DibPicture& p) {
    QImage image(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.pixels.data() + size_t(y) * size_t(p.width), size_t(p.width),
                    reinterpret_cast<uint32_t*>(image.scanLine(y)));
    return image;
}

// Plays one metafile once: construct it, then call run(). It keeps references to the painter, the
// metafile and the font callback, so these must outlive it. Changes to the drawing state are made
// in s_, and the painter's own save stack moves in step with saved_.
class Player {
  public:
    Player(QPainter& painter, const Metafile& m, const QRectF& target, const DrawingControl& control)
        : p_(painter), m_(m), target_(target), stop_(control.stop), bounded_(control.bounded),
          fontUsed_(control.fontUsed) {
        const PlaceableHeader& h = m.placeable;
        // Normalizing swaps reversed edges, so a header with left 500 and right 100 gives a box
        // from 100 to 500. An empty side becomes 1, because updateTransform divides by both sides.
        bbox_ = QRectF(QPointF(h.left, h.top), QPointF(h.right, h.bottom)).normalized();
        if (bbox_.width() <= 0) bbox_.setWidth(1);
        if (bbox_.height() <= 0) bbox_.setHeight(1);
        // The header's units per inch. Zero would make the scale of the metric map modes zero, so
        // 1440 stands in for it.
        inch_ = h.inch != 0 ? h.inch : 1440;
        // The picture control's own set-up before the records: the bounding box as the
        // window, shown through the viewport of the same size.
        s_.windowOrg = s_.viewportOrg = bbox_.topLeft();
        s_.windowExt = s_.viewportExt = QPointF(bbox_.width(), bbox_.height());
        // The header's count is only the starting size; addObject grows the table when the records
        // make more objects.
        objects_.resize(std::max<size_t>(m.header.mtNoObjects, 1));
    }

    // The early exits only break out of the loop, so the painter is given back in its original
    // state however the drawing ends, with what was drawn so far left in place.
    DrawingEnd run() {
        p_.save();
        // Set before updateTransform because target_ is in target pixels; under the logical
        // transform the same numbers would clip somewhere else. Clips from the records only
        // intersect with this one, so they can't widen it.
        p_.setClipRect(target_);
        p_.setRenderHint(QPainter::Antialiasing, false);
        updateTransform();
        DrawingEnd end = DrawingEnd::Whole;
        for (const MetaRecord& r : m_.records) {
            // Looked at between records, so a record that has begun is finished. Relaxed order is
            // enough because the flag is the only thing read from the other thread here.
            if (stop_ && stop_->load(std::memory_order_relaxed)) {
                end = DrawingEnd::Stopped;
                break;
            }
            play(r.rdFunction, m_.parameters(r));
            if (spent_) {
                end = DrawingEnd::WorkSpent;
                break;
            }
        }
        // Save records without a matching restore leave entries here. Each entry stands for one
        // p_.save(), and all must be undone before the last restore below can match the save at
        // the start.
        while (!saved_.empty()) {
            saved_.pop_back();
            p_.restore();
        }
        p_.restore();
        return end;
    }

  private:
    QPainter& p_;
    const Metafile& m_;
    QRectF target_;
    const std::atomic<bool>* stop_;
    // When false, work is not counted, polygons keep all their points and wide pens are not
    // capped.
    bool bounded_;
    const std::function<void(const QString&, const QFont&)>& fontUsed_;
    // Adds up over the whole drawing and is not reset between records.
    uint64_t work_ = 0;
    bool spent_ = false; // the budget is spent: nothing more is drawn
    QRectF bbox_;
    double inch_ = 1440;
    DrawingState s_;
    std::vector<DrawingState> saved_;
    std::vector<GdiObject> objects_;
    // Slots emptied by delete records. The set is ordered so that its first element is the lowest
    // free index, the one the next object must take.
    std::set<uint16_t> free_;
    // Kept apart from objects_.size(), which starts at the header's count and says nothing about
    // how many slots are taken.
    size_t used_ = 0; // slots handed out so far from the start of the table
    QTransform t_;
    // A negative scale means the axis is mirrored, as y is in the metric map modes. Code that
    // needs a length takes the absolute value.
    double scaleX_ = 1, scaleY_ = 1; // logical unit to device pixel, with sign

    // ---- mapping
    void updateTransform() {
        // Rebuilds t_, scaleX_ and scaleY_ from the state and hands t_ to the painter. First the
        // map mode gives the scale from logical units to header units, then the target's size
        // gives the scale from header units to pixels.
        double sx = 1, sy = 1;
        const QPointF& we = s_.windowExt;
        const QPointF& ve = s_.viewportExt;
        switch (s_.mapMode) {
        case MM_TEXT: break;
        // A logical unit is a tenth of a millimetre, 254 to the inch: with 1440 header units per
        // inch, one logical unit is about 5.67 of them. The y scale is negated in the metric modes
        // because their y axis points up.
        case MM_LOMETRIC: sx = inch_ / 254.0, sy = -sx; break;
        case MM_HIMETRIC: sx = inch_ / 2540.0, sy = -sx; break;
        case MM_LOENGLISH: sx = inch_ / 100.0, sy = -sx; break;
        case MM_HIENGLISH: sx = inch_ / 1000.0, sy = -sx; break;
        case MM_TWIPS: sx = inch_ / 1440.0, sy = -sx; break;
        default:
            // The ratio keeps the signs of the extents, so a negative extent mirrors its axis. A
            // zero window extent would divide by zero, hence the scale of 1.
            sx = we.x() != 0 ? ve.x() / we.x() : 1;
            sy = we.y() != 0 ? ve.y() / we.y() : 1;
            // Both axes take the smaller magnitude so that shapes keep their proportions, while
            // each keeps its own direction: scales of 2 and -0.5 become 0.5 and -0.5.
            if (s_.mapMode == MM_ISOTROPIC) {
                const double a = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(a, sx);
                sy = std::copysign(a, sy);
            }
        }
        // logical -> the placeable header's units -> target pixels
        const double fx = target_.width() / bbox_.width(), fy = target_.height() / bbox_.height();
        // Amounts to (x - windowOrg) * sx + viewportOrg. With window origin 100, viewport origin
        // 10 and sx 2, logical 110 becomes 110 * 2 + (10 - 200) = 30.
        QTransform toFrame(sx, 0, 0, sy, s_.viewportOrg.x() - s_.windowOrg.x() * sx,
                           s_.viewportOrg.y() - s_.windowOrg.y() * sy);
        QTransform toTarget(fx, 0, 0, fy, target_.left() - bbox_.left() * fx, target_.top() - bbox_.top() * fy);
        // Qt applies the left factor first, so the order matters: map mode first, then the fit
        // into the target.
        t_ = toFrame * toTarget;
        scaleX_ = t_.m11();
        scaleY_ = t_.m22();
        // Extents scaled again and again can overflow the ratio. The identity keeps infinities and
        // NaN out of the later calculations.
        if (!std::isfinite(scaleX_) || !std::isfinite(scaleY_)) t_ = QTransform(), scaleX_ = scaleY_ = 1;
        p_.setTransform(t_);
    }

    // Despite its name this tests only that the mapped coordinates are finite and within the
    // rasteriser's range. A shape wholly outside the target but in range passes, and the clip then
    // hides it.
    bool visibleSize(const QRectF& logical) const {
        const QRectF d = t_.mapRect(logical);
        const double lim = maxDeviceCoordinate;
        return std::isfinite(d.left()) && std::isfinite(d.right()) && std::isfinite(d.top()) &&
               std::isfinite(d.bottom()) && d.left() > -lim && d.right() < lim && d.top() > -lim && d.bottom() < lim;
    }

    // ---- the work of the drawing
    // Counts the work of `calls` painter calls that may cover the device rectangle, whose
    // edges cross that many rows of pixels, and that touch `pixels` more besides; false,
    // and nothing more is drawn, once the drawing's budget is spent.
    bool afford(const QRectF& device, uint64_t crossings = 0, uint64_t pixels = 0, uint64_t calls = 1) {
        if (!bounded_) return true;
        // Only the part inside the target is charged for pixels, so an empty rectangle costs just
        // the call. The added 1 covers partly touched edge pixels: 10 by 5 counts as 11 * 6 = 66.
        const QRectF inside = device & target_;
        if (!inside.isEmpty()) pixels += uint64_t(inside.width() + 1) * uint64_t(inside.height() + 1);
        work_ += calls * workPerCall + pixels + crossings * workPerCrossing;
        // The flag stays set for the rest of the drawing. The call that goes over the budget is
        // itself refused, and run() stops after the current record.
        if (work_ > drawingWorkBudget) spent_ = true;
        return !spent_;
    }
    // The rows of pixels inside the target that the lines between the path's points cross.
    uint64_t rowsCrossed(const QPainterPath& path) const {
        uint64_t rows = 0;
        double previous = 0;
        // Curve control points and the jump to a new subpath are counted like line ends, so for
        // such paths the result is an estimate.
        for (int i = 0; i < path.elementCount(); ++i) {
            const double y =
                std::clamp(t_.map(QPointF(path.elementAt(i))).y(), target_.top(), target_.bottom());
            // Clamping leaves only the rows within the target: a line from y -500 to 30 in a
            // target from 0 to 100 counts 30 + 1 = 31. The 1 gives horizontal lines and those
            // wholly outside a cost too, so a great number of them still uses up the budget.
            if (i > 0 && std::isfinite(y)) rows += uint64_t(std::abs(y - previous)) + 1;
            previous = std::isfinite(y) ? y : previous;
        }
        return rows;
    }
    // A polyline or polygon of more points than the target can show in a useful way:
    // points on the pixel of the point kept before them are dropped, and of what remains
    // every n-th point is kept, with the last one.
    QPolygonF simplified(const QPolygonF& poly) const {
        const qsizetype limit = maxShapePoints(target_);
        // The usual case: a shape within the limit is returned unchanged.
        if (!bounded_ || poly.size() <= limit) return poly;
        QPolygonF kept;
        kept.reserve(limit);
        QPointF last;
        for (const QPointF& p : poly) {
            const QPointF d = t_.map(p);
            // Points far outside are clamped to the edge of the range, so runs of them fall on the
            // same pixel and are merged.
            const QPointF pixel(std::floor(std::clamp(d.x(), -maxDeviceCoordinate, maxDeviceCoordinate)),
                                std::floor(std::clamp(d.y(), -maxDeviceCoordinate, maxDeviceCoordinate)));
            // The comparison is with the last kept point, not the previous one in the list, so a
            // slow drift is still recorded once it reaches another pixel.
            if (kept.isEmpty() || pixel != last) {
                kept << p;
                last = pixel;
            }
        }
        if (kept.size() > limit) {
            // The division rounds up so that the result fits the limit: 2500 points with a limit
            // of 1024 give a step of 3 and 834 points. Rounding down would give 2 and leave 1250.
            const qsizetype step = (kept.size() + limit - 1) / limit;
            QPolygonF every;
            every.reserve(limit + 1);
            for (qsizetype i = 0; i < kept.size(); i += step)
                every << kept[i];
            kept.swap(every);
        }
        // Stepping or merging may have dropped the last point, and an open polyline would then
        // stop short of its end. kept can't be empty here, since the first point is always taken.
        if (kept.back() != poly.back()) kept << poly.back();
        return kept;
    }

    // ---- pens and brushes
    // deviceBounds: where the shape lies in pixels; long dashed lines are drawn solid,
    // since their dashes would cost time out of all proportion.
    QPen pen(const QRectF& deviceBounds) const {
        const LogPen& lp = s_.pen;
        // The line style is in the low four bits. The bits above are masked off, or a pen that
        // sets them would match none of the PS_ values.
        const int style = lp.style & 0x0F;
        if (style == PS_NULL) return QPen(Qt::NoPen);
        double width = lp.width;
        bool capped = false;
        // With unequal scales the pen is thinnest along the axis with the smaller one, so covering
        // the target there covers it along the other as well.
        const double smallerScale = std::min(std::abs(scaleX_), std::abs(scaleY_));
        if (bounded_ && width > 0 && smallerScale > 0) {
            // Wide enough to cover the target from every point of the shape: any wider
            // draws the same pixels at more cost. Its dashes, four times as long, would
            // cover the shape's length too, so it is drawn solid.
            const QPointF centre = target_.center();
            double farthest = 0;
            for (const QPointF& corner : {deviceBounds.topLeft(), deviceBounds.topRight(),
                                          deviceBounds.bottomLeft(), deviceBounds.bottomRight()})
                farthest = std::max(farthest, std::hypot(corner.x() - centre.x(), corner.y() - centre.y()));
            // Half the width must reach from the farthest corner of the shape to the target's
            // centre and on to its corner. For a 300 by 400 target the diagonal is 500; with a
            // farthest distance of 250 the width is 500 + 500 + 2 = 1002.
            const double covering = std::hypot(target_.width(), target_.height()) + 2 * farthest + 2;
            if (width * smallerScale > covering) {
                width = covering / smallerScale;
                capped = true;
            }
        }
        const double devWidth = std::abs(width * scaleX_);
        // Only the outline is left out; drawShape still fills the shape.
        if (devWidth > maxPenPixels) return QPen(Qt::NoPen);
        QPen pen(lp.color);
        // A width of 20 at a scale of 0.05 is 1 pixel, so it becomes a hairline. Scaled down as it
        // is, a thin pen could fall between pixels and vanish.
        if (lp.width <= 0 || devWidth < 1.5) {
            pen.setWidth(0); // one device pixel, whatever the mapping
            pen.setCosmetic(true);
        } else {
            // In logical units, because the painter's transform scales the pen along with the
            // shape.
            pen.setWidthF(width);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        }
        // Leaves before a dash style is set, so the pen keeps Qt's default solid line. The limits
        // are in device pixels.
        if (capped || deviceBounds.width() > 16384 || deviceBounds.height() > 16384) return pen;
        switch (style) {
        case PS_DASH: pen.setStyle(Qt::DashLine); break;
        case PS_DOT: pen.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
        default: break;
        }
        return pen;
    }
    // Asked by drawShape and drawText. Bitmaps don't ask, since they carry a raster operation of
    // their own.
    bool drawsNothing() const { return s_.rop2 == 11; } // R2_NOP

    // Sets the composition mode on the painter, where it would also affect later text and fills.
    // The caller must put SourceOver back when the shape is drawn. Operations not listed draw as a
    // plain copy.
    void applyRop2() {
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        switch (s_.rop2) {
        case 7: mode = QPainter::RasterOp_SourceXorDestination; break;       // R2_XORPEN
        case 10: mode = QPainter::RasterOp_NotSourceXorDestination; break;   // R2_NOTXORPEN
        case 9: mode = QPainter::RasterOp_SourceAndDestination; break;       // R2_MASKPEN
        case 15: mode = QPainter::RasterOp_SourceOrDestination; break;       // R2_MERGEPEN
        case 4: mode = QPainter::RasterOp_NotSource; break;                  // R2_NOTCOPYPEN
        default: break;
        }
        p_.setCompositionMode(mode);
    }

    QBrush brush() const {
        const LogBrush& b = s_.brush;
        switch (b.style) {
        case BS_NULL: return QBrush(Qt::NoBrush);
        case BS_HATCHED: {
            // Indexed by the hatch number in the record, so the order is fixed. Numbers from 6 on
            // are outside the table and give a solid brush.
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                     Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            QBrush brush(b.color, b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern);
            brush.setTransform(t_.inverted()); // hatches keep their device spacing
            return brush;
        }
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT:
            if (!b.pattern.isNull()) {
                QBrush brush(b.pattern);
                // The painter also applies its transform to the brush; the inverse cancels it, so
                // one pixel of the pattern stays one pixel on the target.
                brush.setTransform(t_.inverted());
                return brush;
            }
            return QBrush(Qt::black);
        case BS_PATTERN: return QBrush(Qt::gray);
        // Unknown styles fill solid with the brush's colour, so the shape still shows.
        default: return QBrush(b.color);
        }
    }

    // Fills and outlines a shape with the selected brush and pen; a hatched brush in
    // opaque mode has the background colour between its lines.
    void drawShape(const QPainterPath& path, bool fill = true) {
        // The range is tested before anything is computed in pixels, and the cost is charged
        // before the painter is touched, so a refused shape leaves the painter as it was.
        if (drawsNothing() || !visibleSize(path.boundingRect())) return;
        const QRectF device = t_.mapRect(path.boundingRect());
        const QPen outline = pen(device);
        // A wide pen reaches beyond the shape by half its width, and its outline has edges
        // on both sides of the shape's.
        const double reach = outline.style() == Qt::NoPen || outline.isCosmetic()
                                 ? 1
                                 : outline.widthF() * std::max(std::abs(scaleX_), std::abs(scaleY_)) / 2;
        const uint64_t crossings = rowsCrossed(path) * (outline.style() == Qt::NoPen ? 1 : 2);
        if (!afford(device.adjusted(-reach, -reach, reach, reach), crossings)) return;
        applyRop2();
        // Laid down first because a hatched brush paints only its lines; in transparent mode what
        // lies behind shows through the gaps. It goes through the same raster operation as the
        // shape.
        if (fill && s_.brush.style == BS_HATCHED && s_.bkMode == OPAQUE) p_.fillPath(path, s_.bkColor);
        p_.setPen(outline);
        p_.setBrush(fill ? brush() : QBrush(Qt::NoBrush));
        p_.drawPath(path);
        // Text and plain fills set no mode themselves and rely on finding SourceOver here.
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // ---- objects
    void addObject(GdiObject object) {
        // Later records refer to objects by slot number, so the choice of slot must follow the
        // format: the lowest free one, otherwise the next unused. After making 0, 1 and 2 and
        // deleting 1, the next object takes 1 and the one after it 3.
        size_t index;
        if (!free_.empty()) {
            index = *free_.begin();
            free_.erase(free_.begin());
        } else if (used_ < 65535) {
            // The limit above keeps each index within 16 bits, the size of the index in select and
            // delete records and in free_.
            index = used_++;
        } else {
            return; // the table is full: the object is not made, as on the system
        }
        // Reached when the header states fewer objects than the records make.
        if (index >= objects_.size()) objects_.resize(index + 1);
        objects_[index] = std::move(object);
    }
    void selectObject(uint16_t index) {
        if (index >= objects_.size()) return;
        const GdiObject& o = objects_[index];
        // Copies the object into the state. An empty slot or an OtherObject matches none of the
        // three, and the selection stays as it was.
        if (auto* pen = std::get_if<LogPen>(&o)) s_.pen = *pen;
        else if (auto* brush = std::get_if<LogBrush>(&o)) s_.brush = *brush;
        else if (auto* font = std::get_if<LogFont>(&o)) s_.font = *font;
    }
    void deleteObject(uint16_t index) {
        // Refusing empty slots keeps an index from being freed twice, and keeps slots not yet
        // handed out from getting into free_, where addObject could give them out a second time.
        if (index >= objects_.size() || std::holds_alternative<std::monostate>(objects_[index])) return;
        objects_[index] = std::monostate{};
        free_.insert(index);
    }

    // ---- text
    QFont font(double& devicePixels) const {
        // Returns the font and, in devicePixels, its height on the target. When that height is out
        // of range the font comes back without a size, so the caller must repeat the range test
        // before using it.
        const LogFont& f = s_.font;
        QFont font(f.faceName.isEmpty() ? QStringLiteral("Sans Serif") : f.faceName);
        // A height of 0 asks for a default size, here 16 pixels whatever the mapping.
        devicePixels = f.height == 0 ? 16.0 : std::abs(f.height * scaleY_);
        // Written as a negation so that NaN is caught as well, since it fails both comparisons.
        if (devicePixels > maxFontPixels || !(devicePixels >= 1)) return font;
        font.setPixelSize(std::max(1, int(std::lround(devicePixels))));
        if (f.height > 0) {
            // A positive height is the cell height, the character height and the
            // internal leading together.
            const double cell = QFontMetricsF(font).height();
            // The font was first set to the wanted cell height to measure its real cell. If 20
            // pixels give a cell of 25, the size becomes 20 * 20 / 25 = 16, whose cell is about
            // 20. A negative height is the character height and is used as it is.
            if (cell > 0) font.setPixelSize(std::max(1, int(std::lround(devicePixels * devicePixels / cell))));
        }
        // A weight of 0 means no preference and leaves the font's default.
        if (f.weight > 0) font.setWeight(QFont::Weight(std::clamp<int>(f.weight, 100, 900)));
        font.setItalic(f.italic != 0);
        font.setUnderline(f.underline != 0);
        font.setStrikeOut(f.strikeOut != 0);
        font.setStyleStrategy(QFont::NoAntialias);
        return font;
    }

    // Draws text at the logical reference point (or the current position) with the
    // alignment, colours and background mode of the moment; dx, when given, holds the
    // logical advance of each character.
    void drawText(QPointF at, const QByteArray& bytes, const std::vector<int16_t>& dx,
                  const std::optional<QRectF>& opaqueRect, const std::optional<QRectF>& clipRect) {
        if (drawsNothing()) return;
        const bool updateCp = s_.textAlign & TA_UPDATECP;
        // In this mode the record's own point is ignored, and the position is moved past the text
        // at the end.
        if (updateCp) at = s_.position;
        // Done before the tests on the text, because a record may have a rectangle and no
        // characters, and the rectangle must still be filled.
        if (opaqueRect && visibleSize(*opaqueRect)) {
            if (!afford(t_.mapRect(*opaqueRect))) return;
            p_.fillRect(*opaqueRect, s_.bkColor);
        }
        double pixels = 0;
        const QFont f = font(pixels);
        // Uses the same size limits as font(): outside them the font has no pixel size and its
        // metrics would mean nothing.
        if (bytes.isEmpty() || pixels > maxFontPixels || !(pixels >= 1) || !visibleSize(QRectF(at, QSizeF(1, 1))))
            return;
        // Reports the name the file asks for along with the font built for it. Text without a face
        // name, or rejected above, is not reported.
        if (fontUsed_ && !s_.font.faceName.isEmpty()) fontUsed_(s_.font.faceName, f);
        const QString text = ansiToUnicode(bytes);
        const QFontMetricsF metrics(f);
        std::vector<double> advances;
        double width = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Widths are in device pixels from here on. Advances from the record are scaled;
            // characters beyond the end of dx use the font's own. The absolute value keeps them
            // positive on a mirrored axis.
            const double a = size_t(i) < dx.size() ? std::abs(dx[size_t(i)] * scaleX_) : metrics.horizontalAdvance(text[i]);
            advances.push_back(a);
            width += a;
        }
        // Mapped now, because the logical transform is switched off before the text is drawn.
        const QPointF device = t_.map(at);
        // Each character is a painter call of its own when the advances are given; the text
        // may be turned any way around its reference point.
        const double around = width + metrics.height();
        // A square reaching the text's width plus its height in all directions contains the text
        // at any angle and alignment, so the charge needs no trigonometry.
        if (!afford(QRectF(device - QPointF(around, around), QSizeF(2 * around, 2 * around)), 0, 0,
                    dx.empty() ? 1 : uint64_t(text.size())))
            return;
        p_.save();
        // Must come before the transform is reset, since the clip rectangle is in logical units.
        // The restore below removes both.
        if (clipRect) p_.setClipRect(*clipRect, Qt::IntersectClip);
        // The text is laid out in pixels around the reference point, so unequal or mirrored scales
        // don't stretch or flip the glyphs.
        p_.setTransform(QTransform());
        p_.translate(device);
        // The escapement is in tenths of a degree counterclockwise, while QPainter turns
        // clockwise. 900 becomes -90, and the text runs upwards.
        if (s_.font.escapement != 0) p_.rotate(-s_.font.escapement / 10.0);
        double x = 0, y = 0;
        const int horizontal = s_.textAlign & TA_CENTER;
        if (horizontal == TA_CENTER) x = -width / 2;
        else if (horizontal == TA_RIGHT) x = -width;
        // y becomes the baseline relative to the reference point: on it, above it by the descent
        // for bottom alignment, or below it by the ascent for top alignment.
        const int vertical = s_.textAlign & TA_BASELINE;
        if (vertical == TA_BASELINE) y = 0;
        else if (vertical == TA_BOTTOM) y = -metrics.descent();
        else y = metrics.ascent();
        // y is already the baseline, so going up by the ascent gives the top of the cell in all
        // three alignments. The background turns with the text because the rotation is already
        // set.
        if (s_.bkMode == OPAQUE)
            p_.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.ascent() + metrics.descent()), s_.bkColor);
        p_.setFont(f);
        p_.setPen(s_.textColor);
        if (dx.empty()) {
            p_.drawText(QPointF(x, y), text);
        } else {
            // Each character is placed on its own, since one call for the whole string would use
            // the font's spacing and not the record's.
            for (qsizetype i = 0; i < text.size(); ++i) {
                p_.drawText(QPointF(x, y), QString(text[i]));
                x += advances[size_t(i)];
            }
        }
        p_.restore();
        if (updateCp && scaleX_ != 0) {
            // Converts pixels back to logical units: 120 pixels at a scale of 0.5 move the
            // position by 240. Right-aligned text moves it left, and centred text leaves it alone.
            const double logical = width / std::abs(scaleX_);
            s_.position.rx() += horizontal == TA_RIGHT ? -logical : horizontal == TA_CENTER ? 0 : logical;
        }
    }

    // ---- bitmaps
    void drawDib(const ByteReader& dib, bool paletteIndices, QRectF dest, QRectF source, uint32_t rop) {
        // These operations need no source bitmap, so they are handled before decoding and work
        // even when the record holds none.
        if (rop == 0x00000042 || rop == 0x00FF0062 || rop == 0x00F00021) { // BLACKNESS, WHITENESS, PATCOPY
            const QRectF r = dest.normalized();
            if (!visibleSize(r) || !afford(t_.mapRect(r))) return;
            p_.fillRect(r, rop == 0x42 ? QBrush(Qt::black) : rop == 0x00FF0062 ? QBrush(Qt::white) : brush());
            return;
        }
        const DibResult decoded = decodeDib(dib, std::nullopt, paletteIndices, maxRecordDibPixels);
        // A bitmap that can't be decoded, or is larger than the limit, leaves out this one record
        // only.
        if (!decoded.picture) return;
        // Decoding and converting touch every pixel of the bitmap once more.
        const uint64_t bitmapPixels = uint64_t(decoded.picture->width) * uint64_t(decoded.picture->height);
        if (!afford(t_.mapRect(dest.normalized()), 0, bitmapPixels)) return;
        QImage image = imageOf(*decoded.picture);
        // In a picture 100 rows high, a source that starts 10 rows from the bottom and is 20 high
        // begins at row 100 - 10 - 20 = 70 from the top.
        if (decoded.header.biHeight > 0) {
            // Source rows count from the bottom in a bottom-up bitmap.
            source.moveTop(decoded.picture->height - source.top() - source.height());
        }
        // Without a usable source size the whole bitmap is drawn.
        if (source.width() <= 0 || source.height() <= 0) source = image.rect();
        // A negative width or height asks for a mirrored picture. The signs must be read before
        // dest is normalized, which loses them.
        const bool flipX = dest.width() < 0, flipY = dest.height() < 0;
        dest = dest.normalized();
        if (dest.isEmpty() || !visibleSize(dest)) return;
        if (flipX || flipY) {
            // The whole image is mirrored, so the source rectangle has to move to the other side:
            // in an image 100 wide, a source from 10 to 30 is found from 70 to 90 afterwards.
            image = image.mirrored(flipX, flipY);
            if (flipX) source.moveLeft(image.width() - source.right());
            if (flipY) source.moveTop(image.height() - source.bottom());
        }
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        // Operations not listed here are drawn as a plain copy.
        switch (rop) {
        case 0x008800C6: mode = QPainter::RasterOp_SourceAndDestination; break; // SRCAND
        case 0x00EE0086: mode = QPainter::RasterOp_SourceOrDestination; break;  // SRCPAINT
        case 0x00660046: mode = QPainter::RasterOp_SourceXorDestination; break; // SRCINVERT
        case 0x00330008: mode = QPainter::RasterOp_NotSource; break;            // NOTSRCCOPY
        default: break;
        }
        p_.setCompositionMode(mode);
        p_.drawImage(dest, image, source);
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // ---- records
    static QRectF box(int16_t left, int16_t top, int16_t right, int16_t bottom) {
        // Records may give the corners in either order; normalizing gives a rectangle with
        // positive sides.
        return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    }
    // The points of a poly record: count pairs from offset on, all inside the record.
    static std::optional<QPolygonF> points(const ByteReader& r, uint64_t offset, uint64_t count) {
        // The division comes first so that a huge count is refused before count * 4 is computed,
        // and before memory is reserved for it.
        if (count > r.size() / 4 || !r.contains(offset, count * 4)) return std::nullopt;
        QPolygonF poly;
        poly.reserve(qsizetype(count));
        // Here x comes before y, the reverse of the records that give a single point.
        for (uint64_t i = 0; i < count; ++i)
            poly << QPointF(int16_t(r.u16le(offset + i * 4)), int16_t(r.u16le(offset + i * 4 + 2)));
        return poly;
    }
    // A parameter word as a signed number, and whether the record holds that many words.
    static int16_t i16(const ByteReader& r, uint64_t word) { return int16_t(r.u16le(word * 2)); }
    // Each record function calls this before it reads its parameters, so a record cut short is
    // skipped whole and not drawn from part of its data.
    static bool has(const ByteReader& r, uint64_t words) { return r.size() >= words * 2; }
    // The arc's angles from the two radial points, counterclockwise from start to end.
    static void arcAngles(const QRectF& rect, QPointF start, QPointF end, double& from, double& sweep) {
        const QPointF c = rect.center();
        const double a = std::max(rect.width() / 2, 1e-9), b = std::max(rect.height() / 2, 1e-9);
        // Dividing by the half axes turns the ellipse into a circle, which gives the angle arcTo
        // expects. The radial points needn't lie on the curve, as only their direction counts. y
        // is negated because it grows downwards while angles run counterclockwise.
        auto angle = [&](QPointF q) { return std::atan2(-(q.y() - c.y()) / b, (q.x() - c.x()) / a) * 180 / M_PI; };
        from = angle(start);
        sweep = angle(end) - from;
        // Keeps the sweep above 0 and up to 360. From 90 to -90 the difference is -180, which
        // becomes 180; equal angles give the full ellipse.
        if (sweep <= 0) sweep += 360;
    }

    // One function per group of records.
    void play(uint16_t function, const ByteReader& r) {
        // Only chooses the group; the function called reads and checks the parameters, so a new
        // record type must be added both here and in its group's own switch.
        switch (function) {
        case META_SAVEDC:
        case META_RESTOREDC:
        case META_SETBKMODE:
        case META_SETROP2:
        case META_SETPOLYFILLMODE:
        case META_SETTEXTALIGN:
        case META_SETBKCOLOR:
        case META_SETTEXTCOLOR:
            playState(function, r);
            return;
        case META_SETMAPMODE:
        case META_SETWINDOWORG:
        case META_SETWINDOWEXT:
        case META_SETVIEWPORTORG:
        case META_SETVIEWPORTEXT:
        case META_OFFSETWINDOWORG:
        case META_OFFSETVIEWPORTORG:
        case META_SCALEWINDOWEXT:
        case META_SCALEVIEWPORTEXT:
            playMapping(function, r);
            return;
        case META_CREATEPENINDIRECT:
        case META_CREATEBRUSHINDIRECT:
        case META_DIBCREATEPATTERNBRUSH:
        case META_CREATEFONTINDIRECT:
        case META_CREATEPALETTE:
        case META_CREATEPATTERNBRUSH:
        case META_CREATEREGION:
        case META_SELECTOBJECT:
        case META_DELETEOBJECT:
            playObject(function, r);
            return;
        case META_MOVETO:
        case META_LINETO:
        case META_POLYLINE:
        case META_POLYGON:
        case META_POLYPOLYGON:
            playLines(function, r);
            return;
        case META_RECTANGLE:
        case META_ELLIPSE:
        case META_ROUNDRECT:
        case META_ARC:
        case META_PIE:
        case META_CHORD:
            playBoxShape(function, r);
            return;
        case META_TEXTOUT:
        case META_EXTTEXTOUT:
            playText(function, r);
            return;
        case META_SETPIXEL:
        case META_STRETCHDIB:
        case META_DIBSTRETCHBLT:
        case META_DIBBITBLT:
            playPixels(function, r);
            return;
        case META_INTERSECTCLIPRECT:
        case META_EXCLUDECLIPRECT:
            playClip(function, r);
            return;
        default:
            return; // records this renderer does not know are skipped
        }
    }

    // The drawing state: saved and restored states, background, raster operation, fill
    // mode, text alignment and colours.
    void playState(uint16_t function, const ByteReader& r) {
        switch (function) {
        case META_SAVEDC:
            if (saved_.size() < maxSavedStates) {
                // The state and the painter, which holds the clip, are saved together. Doing one
                // without the other would break the pairing that restore records and run() depend
                // on.
                saved_.push_back(s_);
                p_.save();
            }
            return;
        case META_RESTOREDC: {
            if (!has(r, 1)) return;
            // With five saved states, -2 and 4 both give keep = 3: the fourth saved state becomes
            // current and three remain. Zero, or a number that reaches beyond what is saved, sets
            // keep to the full size, which means nothing to restore.
            const int n = i16(r, 0);
            // Negative: that many states back; positive: back to that saved state.
            size_t keep = n < 0 ? (size_t(-n) <= saved_.size() ? saved_.size() - size_t(-n) : saved_.size())
                                : (n > 0 && size_t(n) <= saved_.size() ? size_t(n) - 1 : saved_.size());
            if (keep == saved_.size()) return;
            // States above the wanted one are thrown away, with one painter restore for each, so
            // that the painter's clip arrives at the same level.
            while (saved_.size() > keep + 1) {
                saved_.pop_back();
                p_.restore();
            }
            s_ = saved_.back();
            saved_.pop_back();
            p_.restore();
            // The painter has its old transform back, but t_ and the scales still belong to the
            // state just left and must be computed again.
            updateTransform();
            return;
        }
        case META_SETBKMODE:
            if (has(r, 1)) s_.bkMode = r.u16le(0) == TRANSPARENT ? TRANSPARENT : OPAQUE;
            return;
        case META_SETROP2:
            // Stored unchecked; applyRop2 treats values it doesn't know as a plain copy.
            if (has(r, 1)) s_.rop2 = r.u16le(0);
            return;
        case META_SETPOLYFILLMODE:
            if (has(r, 1)) s_.fillRule = r.u16le(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            return;
        case META_SETTEXTALIGN:
            if (has(r, 1)) s_.textAlign = r.u16le(0);
            return;
        case META_SETBKCOLOR:
            if (has(r, 2)) s_.bkColor = colorRef(r.u32le(0));
            return;
        case META_SETTEXTCOLOR:
            if (has(r, 2)) s_.textColor = colorRef(r.u32le(0));
            return;
        }
    }

    // The map mode, and the window and viewport: set, moved and scaled.
    void playMapping(uint16_t function, const ByteReader& r) {
        switch (function) {
        case META_SETMAPMODE:
            if (has(r, 1) && r.u16le(0) >= MM_TEXT && r.u16le(0) <= MM_ANISOTROPIC) {
                s_.mapMode = r.u16le(0);
                updateTransform();
            }
            return;
        case META_SETWINDOWORG:
        case META_SETWINDOWEXT:
        case META_SETVIEWPORTORG:
        case META_SETVIEWPORTEXT:
        case META_OFFSETWINDOWORG:
        case META_OFFSETVIEWPORTORG: {
            if (!has(r, 2)) return;
            const QPointF v(i16(r, 1), i16(r, 0)); // y comes first
            switch (function) {
            case META_SETWINDOWORG: s_.windowOrg = v; break;
            case META_SETWINDOWEXT:
                // A zero extent would flatten the picture or divide by zero, so the record is
                // ignored and the former extent stays.
                if (v.x() == 0 || v.y() == 0) return;
                s_.windowExt = v;
                break;
            case META_SETVIEWPORTORG: s_.viewportOrg = v; break;
            case META_SETVIEWPORTEXT:
                if (v.x() == 0 || v.y() == 0) return;
                s_.viewportExt = v;
                break;
            case META_OFFSETWINDOWORG: s_.windowOrg += v; break;
            default: s_.viewportOrg += v; break;
            }
            updateTransform();
            return;
        }
        case META_SCALEWINDOWEXT:
        case META_SCALEVIEWPORTEXT: {
            // yDenom, yNum, xDenom, xNum
            if (!has(r, 4) || i16(r, 0) == 0 || i16(r, 2) == 0) return;
            QPointF& ext = function == META_SCALEWINDOWEXT ? s_.windowExt : s_.viewportExt;
            // The extents are floating point, so nothing is cut off: 1000 scaled by 1/3 stays
            // 333.33. The result goes to a separate value first, so that a rejected scale leaves
            // the extent untouched.
            const QPointF scaled(ext.x() * i16(r, 3) / i16(r, 2), ext.y() * i16(r, 1) / i16(r, 0));
            if (scaled.x() == 0 || scaled.y() == 0) return;
            ext = scaled;
            updateTransform();
            return;
        }
        }
    }

    // Pens, brushes, fonts, palettes and regions made, selected and deleted.
    void playObject(uint16_t function, const ByteReader& r) {
        switch (function) {
        case META_CREATEPENINDIRECT: {
            if (!has(r, 5)) return;
            LogPen pen;
            // The style is word 0, the width point words 1 and 2, and the colour words 3 and 4,
            // which is why it is read at byte 6.
            pen.style = r.u16le(0);
            pen.width = i16(r, 1); // POINTS: x is the width, y is not used
            pen.color = colorRef(r.u32le(6));
            addObject(pen);
            return;
        }
        case META_CREATEBRUSHINDIRECT: {
            if (!has(r, 4)) return;
            LogBrush brush;
            // The style is at byte 0, the colour at byte 2 and the hatch at byte 6, four words in
            // all.
            brush.style = r.u16le(0);
            brush.color = colorRef(r.u32le(2));
            brush.hatch = r.u16le(6);
            addObject(brush);
            return;
        }
        case META_DIBCREATEPATTERNBRUSH: {
            if (!has(r, 2)) return;
            LogBrush brush;
            brush.style = BS_DIBPATTERN;
            // Four bytes come before the bitmap; the second word tells whether its colour table
            // holds palette indices. The pattern is limited to 65536 pixels.
            const DibResult d = decodeDib(r.sub(4, r.size() - 4), std::nullopt, r.u16le(2) == 1, 256 * 256);
            if (d.picture) brush.pattern = imageOf(*d.picture);
            // Added even when decoding failed, because a missing object would shift the slots of
            // those that follow.
            addObject(brush);
            return;
        }
        case META_CREATEFONTINDIRECT: {
            if (!has(r, 9)) return;
            LogFont f;
            f.height = i16(r, 0);
            f.width = i16(r, 1);
            f.escapement = i16(r, 2);
            f.orientation = i16(r, 3);
            f.weight = i16(r, 4);
            f.italic = r.u8(10);
            f.underline = r.u8(11);
            f.strikeOut = r.u8(12);
            f.charSet = r.u8(13);
            // The name follows the nine fixed words and takes up to 32 bytes. It ends at the first
            // zero byte, and what comes after that is not part of it.
            QByteArray face = r.bytesAvailable(18, 32);
            if (const qsizetype nul = face.indexOf('\0'); nul >= 0) face.truncate(nul);
            f.faceName = ansiToUnicode(face);
            addObject(f);
            return;
        }
        case META_CREATEPALETTE:
        case META_CREATEPATTERNBRUSH:
        // These objects aren't drawn with, but each must take a slot or the later indices would
        // point at the wrong objects.
        case META_CREATEREGION: addObject(OtherObject{}); return;
        case META_SELECTOBJECT:
            if (has(r, 1)) selectObject(r.u16le(0));
            return;
        case META_DELETEOBJECT:
            if (has(r, 1)) deleteObject(r.u16le(0));
            return;
        }
    }

    // The current position, lines, polylines, polygons and poly-polygons.
    void playLines(uint16_t function, const ByteReader& r) {
        switch (function) {
        case META_MOVETO:
            if (has(r, 2)) s_.position = QPointF(i16(r, 1), i16(r, 0));
            return;
        case META_LINETO: {
            if (!has(r, 2)) return;
            const QPointF to(i16(r, 1), i16(r, 0));
            QPainterPath path(s_.position);
            path.lineTo(to);
            // The position moves even if the line itself is then refused, so the next line still
            // starts in the right place.
            s_.position = to;
            drawShape(path, false);
            return;
        }
        case META_POLYLINE:
        case META_POLYGON: {
            if (!has(r, 1)) return;
            const int16_t n = i16(r, 0);
            // The count is signed, so this also rejects negative values before they are turned
            // into a large unsigned number.
            if (n < 2) return;
            const std::optional<QPolygonF> poly = points(r, 2, uint64_t(n));
            if (!poly) return;
            QPainterPath path;
            path.setFillRule(s_.fillRule);
            path.addPolygon(simplified(*poly));
            if (function == META_POLYGON) path.closeSubpath();
            drawShape(path, function == META_POLYGON);
            return;
        }
        case META_POLYPOLYGON: {
            if (!has(r, 1)) return;
            const uint64_t polys = r.u16le(0);
            // The table of point counts must lie wholly in the record before the loop below reads
            // it.
            if (polys == 0 || !has(r, 1 + polys)) return;
            uint64_t total = 0;
            for (uint64_t i = 0; i < polys; ++i)
                total += r.u16le(2 + i * 2);
            // A point takes four bytes, so a total beyond a quarter of the record can't be true.
            // The test comes before any polygon is built.
            if (total > r.size() / 4) return;
            QPainterPath path;
            path.setFillRule(s_.fillRule);
            // In bytes: one word for the number of polygons and one for each count. With three
            // polygons the points start at byte 8.
            uint64_t offset = 2 + polys * 2;
            for (uint64_t i = 0; i < polys; ++i) {
                const uint64_t n = r.u16le(2 + i * 2);
                const std::optional<QPolygonF> poly = points(r, offset, n);
                if (!poly) return;
                // Moved on before short polygons are skipped, or the next polygon would read its
                // points from the wrong place.
                offset += n * 4;
                if (n < 2) continue;
                path.addPolygon(simplified(*poly));
                path.closeSubpath();
            }
            // All polygons are drawn as one path so that the fill rule works across them: with
            // odd-even filling, a polygon inside another makes a hole.
            drawShape(path);
            return;
        }
        }
    }

    // Shapes given by their bounding box: rectangles, rounded rectangles, ellipses, arcs,
    // chords and pies.
    void playBoxShape(uint16_t function, const ByteReader& r) {
        switch (function) {
        case META_RECTANGLE:
        case META_ELLIPSE: {
            if (!has(r, 4)) return;
            const QRectF rect = box(i16(r, 3), i16(r, 2), i16(r, 1), i16(r, 0)); // bottom, right, top, left
            QPainterPath path;
            if (function == META_RECTANGLE) path.addRect(rect);
            else path.addEllipse(rect);
            drawShape(path);
            return;
        }
        case META_ROUNDRECT: {
            if (!has(r, 6)) return;
            const QRectF rect =
                box(i16(r, 5), i16(r, 4), i16(r, 3), i16(r, 2)); // height, width, bottom, right, top, left
            QPainterPath path;
            // The record gives the full width and height of the corner ellipse, while Qt wants
            // radii, hence the halves.
            path.addRoundedRect(rect, std::abs(i16(r, 1)) / 2.0, std::abs(i16(r, 0)) / 2.0);
            drawShape(path);
            return;
        }
        case META_ARC:
        case META_PIE:
        case META_CHORD: {
            if (!has(r, 8)) return;
            // yEnd, xEnd, yStart, xStart, bottom, right, top, left
            const QRectF rect = box(i16(r, 7), i16(r, 6), i16(r, 5), i16(r, 4));
            if (rect.isEmpty()) return;
            double from = 0, sweep = 0;
            arcAngles(rect, QPointF(i16(r, 3), i16(r, 2)), QPointF(i16(r, 1), i16(r, 0)), from, sweep);
            QPainterPath path;
            // A pie starts at the centre, so arcTo adds the line out to the arc and closing adds
            // the way back. An arc or chord starts on the curve itself, and closing the chord
            // joins its two ends.
            if (function == META_PIE) {
                path.moveTo(rect.center());
                path.arcTo(rect, from, sweep);
                path.closeSubpath();
            } else {
                path.arcMoveTo(rect, from);
                path.arcTo(rect, from, sweep);
                if (function == META_CHORD) path.closeSubpath();
            }
            // An arc is an open line and gets no fill; pies and chords are filled.
            drawShape(path, function != META_ARC);
            return;
        }
        }
    }

    // Text out and extended text out.
    void playText(uint16_t function, const ByteReader& r) {
        switch (function) {
        case META_TEXTOUT: {
            if (!has(r, 1)) return;
            const int16_t n = i16(r, 0);
            if (n <= 0) return;
            // The text is padded to whole words: 5 characters take 3 words, and the y and x that
            // follow it start at word 4.
            const uint64_t textWords = (uint64_t(n) + 1) / 2;
            if (!has(r, 1 + textWords + 2)) return;
            const QByteArray bytes = r.bytesAvailable(2, uint64_t(n));
            const uint64_t after = 1 + textWords;
            drawText(QPointF(i16(r, after + 1), i16(r, after)), bytes, {}, std::nullopt, std::nullopt);
            return;
        }
        case META_EXTTEXTOUT: {
            if (!has(r, 4)) return;
            const QPointF at(i16(r, 1), i16(r, 0));
            const int16_t n = i16(r, 2);
            const uint16_t options = r.u16le(6);
            uint64_t word = 4;
            std::optional<QRectF> rect;
            // The rectangle is in the record only when one of these options is set, and it moves
            // the start of the text from word 4 to word 8.
            if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
                if (!has(r, 8)) return;
                rect = box(i16(r, 4), i16(r, 5), i16(r, 6), i16(r, 7)); // left, top, right, bottom
                word = 8;
            }
            const std::optional<QRectF> opaque = (options & ETO_OPAQUE) ? rect : std::nullopt;
            const std::optional<QRectF> clip = (options & ETO_CLIPPED) ? rect : std::nullopt;
            if (n <= 0) {
                // Without characters the call still matters, as it fills the opaque rectangle.
                drawText(at, {}, {}, opaque, clip);
                return;
            }
            const uint64_t textWords = (uint64_t(n) + 1) / 2;
            if (!has(r, word + textWords)) return;
            const QByteArray bytes = r.bytesAvailable(word * 2, uint64_t(n));
            std::vector<int16_t> dx;
            // The advances are optional. They are used only if there is one for each byte of the
            // text; otherwise dx stays empty and the font's spacing applies.
            if (has(r, word + textWords + uint64_t(n))) {
                for (int16_t i = 0; i < n; ++i)
                    dx.push_back(i16(r, word + textWords + uint64_t(i)));
            }
            drawText(at, bytes, dx, opaque, clip);
            return;
        }
        }
    }

    // Single pixels and device-independent bitmaps.
    void playPixels(uint16_t function, const ByteReader& r) {
        switch (function) {
        case META_SETPIXEL: {
            if (!has(r, 4)) return;
            const QPointF d = t_.map(QPointF(i16(r, 3), i16(r, 2)));
            // The empty rectangle charges only the price of a call, which is enough to bound a
            // file made of countless pixels.
            if (!visibleSize(QRectF(QPointF(i16(r, 3), i16(r, 2)), QSizeF(1, 1))) || !afford(QRectF()))
                return;
            p_.save();
            p_.setTransform(QTransform());
            // Drawn with the transform off, so a logical pixel sets exactly one device pixel even
            // when the picture is enlarged.
            p_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), colorRef(r.u32le(0)));
            p_.restore();
            return;
        }
        case META_STRETCHDIB: {
            // dwRop, iUsage, srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth, yDest, xDest, DIB
            if (!has(r, 11)) return;
            // The bitmap follows the 11 parameter words, so it starts at byte 22.
            drawDib(r.sub(22, r.size() - 22), r.u16le(4) == 1,
                    QRectF(i16(r, 10), i16(r, 9), i16(r, 8), i16(r, 7)),
                    QRectF(i16(r, 6), i16(r, 5), i16(r, 4), i16(r, 3)), r.u32le(0));
            return;
        }
        case META_DIBSTRETCHBLT: {
            // dwRop, srcHeight, srcWidth, ySrc, xSrc, destHeight, destWidth, yDest, xDest, DIB
            if (!has(r, 10)) return;
            drawDib(r.sub(20, r.size() - 20), false, QRectF(i16(r, 9), i16(r, 8), i16(r, 7), i16(r, 6)),
                    QRectF(i16(r, 5), i16(r, 4), i16(r, 3), i16(r, 2)), r.u32le(0));
            return;
        }
        case META_DIBBITBLT: {
            // dwRop, ySrc, xSrc, height, width, yDest, xDest, DIB
            if (!has(r, 8)) return;
            // The record has a single size, used for both destination and source, since this
            // operation doesn't scale.
            drawDib(r.sub(16, r.size() - 16), false, QRectF(i16(r, 7), i16(r, 6), i16(r, 5), i16(r, 4)),
                    QRectF(i16(r, 3), i16(r, 2), i16(r, 5), i16(r, 4)), r.u32le(0));
            return;
        }
        }
    }

    // Clip rectangles, intersected and excluded.
    void playClip(uint16_t function, const ByteReader& r) {
        switch (function) {
        case META_INTERSECTCLIPRECT:
        case META_EXCLUDECLIPRECT: {
            if (!has(r, 4)) return;
            const QRectF rect = box(i16(r, 3), i16(r, 2), i16(r, 1), i16(r, 0)); // bottom, right, top, left
            if (!visibleSize(rect) || !afford(QRectF())) return;
            if (function == META_INTERSECTCLIPRECT) {
                // The clip can only shrink, until a restore record brings back the painter's
                // earlier one.
                p_.setClipRect(rect, Qt::IntersectClip);
            } else {
                QPainterPath all;
                // The clip path is read in logical coordinates, so the target is mapped back into
                // them first. Everything in the target except the rectangle stays open to drawing.
                all.addRect(t_.inverted().mapRect(target_));
                QPainterPath hole;
                hole.addRect(rect);
                p_.setClipPath(all.subtracted(hole), Qt::IntersectClip);
            }
            return;
        }
        }
    }
};

} // namespace

int maxShapePoints(const QRectF& target) {
    // An 800 by 600 target allows 1400 points, and a small one still 1024. The cap of 1e6 is
    // applied before the conversion, because a larger value might not fit an int.
    return std::max(1024, int(std::min(target.width() + target.height(), 1e6)));
}

DrawingEnd playMetafile(QPainter& painter, const Metafile& metafile, const QRectF& target,
                        const DrawingControl& control) {
    // The player lives only for this call, so the references it keeps stay valid.
    return Player(painter, metafile, target, control).run();
}

QImage drawMetafile(const Metafile& metafile, QSize size) {
    // At least one pixel each way, since a QPainter can't draw on an empty image: 0 by 50 becomes
    // 1 by 50.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // A new QImage has undefined contents, and the records need not paint the whole area.
    image.fill(Qt::white);
    QPainter painter(&image);
    playMetafile(painter, metafile, QRectF(QPointF(0, 0), QSizeF(image.size())));
    return image;
}
