// Sound through Qt Multimedia: one sink at a time, fed from a buffer of the whole sound.
#include "platform/window/QtWaveOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QLoggingCategory>
#include <QMediaDevices>

namespace {

// The handler that was installed before ours, to which the messages that are not dropped are
// passed on.
QtMessageHandler messagesBefore = nullptr;

void withoutSoundServerMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("PulseAudioService: "))) return;
    if (messagesBefore != nullptr) messagesBefore(type, context, message);
}

} // namespace

void quietSoundServerMessages() {
    // The back end's own categories too; QT_LOGGING_RULES still switches them on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia.pulseaudio*.warning=false"));
    // The static initializer installs the handler once, however often this is called. A second
    // installation would return our own handler as the previous one, and each message passed on
    // would then call itself without end.
    static const bool installed = [] {
        messagesBefore = qInstallMessageHandler(withoutSoundServerMessages);
        return true;
    }();
    (void)installed;
}

QtWaveOutput::QtWaveOutput(QObject* parent) : QObject(parent) {}

QtWaveOutput::~QtWaveOutput() {
    stop();
}

unsigned QtWaveOutput::outputCount() {
    return unsigned(QMediaDevices::audioOutputs().size());
}

bool QtWaveOutput::play(const WavePcm& pcm, bool loop) {
    // Comes before any test, so a sound that cannot be played still ends the one before it.
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    QAudioFormat format;
    format.setSampleRate(int(pcm.nSamplesPerSec));
    format.setChannelCount(pcm.nChannels);
    switch (pcm.sample) {
    case WavePcm::Sample::UInt8:
        format.setSampleFormat(QAudioFormat::UInt8);
        break;
    case WavePcm::Sample::Int16:
        format.setSampleFormat(QAudioFormat::Int16);
        break;
    case WavePcm::Sample::Int32:
        format.setSampleFormat(QAudioFormat::Int32);
        break;
    case WavePcm::Sample::Float:
        format.setSampleFormat(QAudioFormat::Float);
        break;
    }
    // The samples are not converted for the device: a rate, channel count or sample type it does
    // not take makes play fail.
    if (!device.isFormatSupported(format)) return false;
    loop_ = loop;
    buffer_ = new QBuffer(this);
    // Set before open, because QBuffer takes no new data while it is open.
    buffer_->setData(pcm.samples);
    buffer_->open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(device, format, this);
    connect(sink_, &QAudioSink::stateChanged, this, &QtWaveOutput::stateChanged);
    sink_->start(buffer_);
    if (sink_->error() != QAudio::NoError) {
        stop();
        return false;
    }
    return true;
}

void QtWaveOutput::stateChanged() {
    if (!sink_) return;
    // An underrun only means that the sink ran dry for a moment, so it does not end the sound.
    if (sink_->error() != QAudio::NoError && sink_->error() != QAudio::UnderrunError) {
        stop();
        return;
    }
    // An idle sink may just be waiting for data; only together with a buffer read to its end does
    // it mean that the sound is over.
    if (sink_->state() != QAudio::IdleState || !buffer_->atEnd()) return;
    if (loop_) {
        // Again from the start, once the sink has left its own signal.
        QMetaObject::invokeMethod(
            this,
            [this, sink = sink_] {
                // The call is queued, so a stop or another play may have come in between; the
                // restart then belongs to a sink that is no longer current and is dropped.
                if (sink_ != sink) return;
                sink_->stop();
                // The buffer stands at its end after a pass and would give the restarted sink
                // nothing.
                buffer_->seek(0);
                sink_->start(buffer_);
            },
            Qt::QueuedConnection);
        return;
    }
    // Ended: the sink is let go as a stop lets it go, outside its own signal.
    stop();
}

void QtWaveOutput::stop() {
    if (!sink_) return;
    QAudioSink* sink = sink_;
    QBuffer* buffer = buffer_;
    // Both members are cleared before the sink is stopped, so a nested call of stop or
    // stateChanged finds no sink and returns at once.
    sink_ = nullptr;
    buffer_ = nullptr;
    sink->disconnect(this);
    sink->stop();
    // Deleted later, not here, because stop can run inside the sink's own stateChanged signal. The
    // buffer goes the same way, after the sink has stopped reading from it.
    sink->deleteLater();
    buffer->deleteLater();
}

bool QtWaveOutput::playing() {
    // Stays true between two passes of a looped sound, as the sink is kept for the restart.
    return sink_ != nullptr;
}
