// The picture view window and its picture control.
#include "viewers/window/PictureView.h"

#include "common/window/WindowServices.h"
#include "viewers/paint/MetafileRenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// How a drawing finds its control: the control clears the pointer when it goes, under
// the lock the drawing holds while it hands its image over.
struct DrawingChannel {
    std::mutex mutex;
    PictureBox* box = nullptr;
};

} // namespace

// Draws the metafile at the size its header gives, or scaled to fit where the control
// is smaller or larger both ways, centred on the ground. Each new size starts a drawing on
// a worker thread and stops the one before; a drawing is shown only if it is the newest.
class PictureBox : public QWidget {
  public:
    PictureBox(QWidget* parent, std::shared_ptr<const Metafile> picture)
        : QWidget(parent), picture_(std::move(picture)), channel_(std::make_shared<DrawingChannel>()) {
        setObjectName(QStringLiteral("picture"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        channel_->box = this;
        // The same size the opener gives the window, so that a window of that size shows
        // the picture pixel for pixel.
        constexpr int unlimited = 1 << 20;
        const PictureClientSize own =
            metafileClientSize(picture_->placeable, screenMeasures().twipsPerPixelX,
                               screenMeasures().twipsPerPixelY, unlimited, unlimited);
        ownSize_ = QSize(own.width, own.height);
    }
    ~PictureBox() override {
        {
            const std::lock_guard<std::mutex> lock(channel_->mutex);
            channel_->box = nullptr;
        }
        if (stop_) stop_->store(true);
    }
    QRect area() const { return areaFor(size().expandedTo(QSize(1, 1))); }
    QImage shown() const { return shown_; }
    bool drawing() const { return shownGeneration_ != generation_; }
    void setGate(std::function<void(QSize)> gate) {
        gate_ = gate ? std::make_shared<const std::function<void(QSize)>>(std::move(gate)) : nullptr;
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        startDrawing();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QSize room = size().expandedTo(QSize(1, 1));
        if (shown_.size() == room) {
            painter.drawImage(QPoint(0, 0), shown_);
            return;
        }
        // The last drawing, scaled into the new place, until the drawing for this size
        // arrives.
        painter.fillRect(rect(), palette().color(QPalette::Window));
        if (!shown_.isNull()) painter.drawImage(QRectF(area()), shown_, QRectF(areaFor(shown_.size())));
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { window()->close(); }

  private:
    std::shared_ptr<const Metafile> picture_;
    QSize ownSize_;
    std::shared_ptr<DrawingChannel> channel_;
    std::shared_ptr<const std::function<void(QSize)>> gate_;
    // The drawing under way, and the newest one asked for and the one on show.
    std::shared_ptr<std::atomic<bool>> stop_;
    QSize wanted_;
    uint64_t generation_ = 0;
    uint64_t shownGeneration_ = 0;
    QImage shown_;

    QRect areaFor(QSize room) const {
        const double scale =
            std::min(double(room.width()) / ownSize_.width(), double(room.height()) / ownSize_.height());
        const QSize shown(std::clamp(int(std::lround(ownSize_.width() * scale)), 1, room.width()),
                          std::clamp(int(std::lround(ownSize_.height() * scale)), 1, room.height()));
        return QRect(QPoint((room.width() - shown.width()) / 2, (room.height() - shown.height()) / 2), shown);
    }

    void startDrawing() {
        const QSize room = size().expandedTo(QSize(1, 1));
        if (room == wanted_) return;
        wanted_ = room;
        if (stop_) stop_->store(true);
        stop_ = std::make_shared<std::atomic<bool>>(false);
        const uint64_t generation = ++generation_;
        QThreadPool::globalInstance()->start([channel = channel_, picture = picture_, gate = gate_,
                                              stop = stop_, generation, room, where = areaFor(room),
                                              ground = palette().color(QPalette::Window)] {
            if (gate) (*gate)(room);
            QImage image(room, QImage::Format_RGB32);
            image.fill(ground);
            QImage drawn(where.size(), QImage::Format_RGB32);
            drawn.fill(Qt::white);
            {
                QPainter painter(&drawn);
                DrawingControl control;
                control.stop = stop.get();
                if (playMetafile(painter, *picture, QRectF(QPointF(0, 0), QSizeF(drawn.size())), control) ==
                    DrawingEnd::Stopped)
                    return;
            }
            QPainter(&image).drawImage(where.topLeft(), drawn);
            const std::lock_guard<std::mutex> lock(channel->mutex);
            if (PictureBox* box = channel->box)
                QMetaObject::invokeMethod(
                    box, [box, generation, image = std::move(image)] { box->arrived(generation, image); },
                    Qt::QueuedConnection);
        });
    }
    void arrived(uint64_t generation, const QImage& image) {
        // A drawing for a size since left behind never replaces a newer one.
        if (generation != generation_) return;
        shown_ = image;
        shownGeneration_ = generation;
        update();
    }
};

PictureView::PictureView(QWidget* parent, const QString& caption, std::shared_ptr<const Metafile> picture)
    : QDialog(parent), box_(new PictureBox(this, std::move(picture))) {
    setObjectName(QStringLiteral("PictureView"));
    setWindowTitle(caption);
    trimSystemMenu(this, false);
    resize(twipsToPixelsX(3150), twipsToPixelsY(1185));
}

QWidget* PictureView::pictureControl() const {
    return box_;
}

QImage PictureView::shownPicture() const {
    return box_->shown();
}

QRect PictureView::pictureArea() const {
    return box_->area();
}

bool PictureView::waitUntilDrawn(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    QPointer<PictureBox> box(box_);
    while (box && box->drawing()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (box && box->drawing()) QThread::msleep(1);
    }
    return bool(box);
}

void PictureView::setDrawingGate(std::function<void(QSize)> gate) {
    box_->setGate(std::move(gate));
}

void PictureView::resizeEvent(QResizeEvent* event) {
    box_->setGeometry(0, 0, width(), height());
    QDialog::resizeEvent(event);
}

void PictureView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
