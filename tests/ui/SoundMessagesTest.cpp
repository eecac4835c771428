// The sound back end's complaint about a missing sound server stays off standard error;
// every other message still reaches the handler that was there before.
#include "platform/window/QtWaveOutput.h"

#include <QAudioDevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTest>

namespace {

QStringList received;

void record(QtMsgType, const QMessageLogContext&, const QString& message) {
    received << message;
}

Q_LOGGING_CATEGORY(pulseOutput, "qt.multimedia.pulseaudio.output")
Q_LOGGING_CATEGORY(programCategory, "quillmar.test")

} // namespace

class SoundMessagesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        qInstallMessageHandler(record);
        quietSoundServerMessages();
    }

    void onlyTheSoundServerLinesAreDropped() {
        received.clear();
        qWarning("PulseAudioService: pa_context_connect() failed");
        qWarning("PulseAudioService: Connection failure: %s", "Connection refused");
        qCWarning(pulseOutput) << "pa_stream_new failed";
        qWarning("The help page cannot be read");
        qCWarning(programCategory) << "a message of the program";
        qCritical("PulseAudio is named, but not by the service");
        QCOMPARE(received, (QStringList{"The help page cannot be read", "a message of the program",
                                        "PulseAudio is named, but not by the service"}));
    }

    // With a sound server that cannot be reached the back end speaks up as the devices are
    // asked for; nothing of it comes through.
    void anUnreachableSoundServerSaysNothing() {
        received.clear();
        (void)QMediaDevices::audioOutputs();
        (void)QMediaDevices::defaultAudioOutput();
        QTest::qWait(50);
        for (const QString& message : received)
            QVERIFY2(!message.contains("PulseAudio"), qPrintable(message));
    }
};

int main(int argc, char** argv) {
    // A server no machine has, before the back end first looks for one.
    qputenv("PULSE_SERVER", "unix:/nonexistent/quillmar-no-sound-server");
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    QGuiApplication app(argc, argv);
    SoundMessagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SoundMessagesTest.moc"
