// Tests of the list's text item on a private D-Bus bus: real clients fetch it, link to
// it, hear about new listings and leave; a refused bus name is reported.
#include "listing/window/DataExchange.h"
#include "common/Language.h"
#include "listing/window/MainWindow.h"
#include "tests/fixtures/ExeBuilder.h"
#include "tests/fixtures/TestPrefix.h"
#include "tests/ui/RecordingSeam.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Offers the window's list on a private D-Bus daemon and lets real client connections in the same
// process, and gdbus in another, call it. The daemon runs for the whole class, while the window,
// its files and the message recorder are rebuilt for each test. A client calls Link, a listing
// then emits ItemChanged with the full text, and GetItem returns that text; before that it returns
// a request to update. Service and clients share this thread's event loop, so waits must keep it
// running, except where a test blocks it on purpose.
const QString service = QStringLiteral("org.quillmar.Quillmar");
const QString path = QStringLiteral("/org/quillmar/Quillmar/List");
const QString interface = QStringLiteral("org.quillmar.Quillmar.DataExchange");

} // namespace

// Collects the ItemChanged signals one client receives.
class ItemListener : public QObject {
    Q_OBJECT
  public:
    // Kept in order of arrival; the tests rely on the count to show that a listing is announced
    // once.
    QStringList items;
  public Q_SLOTS:
    void itemChanged(const QString& text) { items << text; }
};

class DataExchangeTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void itemBeforeAnyLink();
    void linkedClientGetsTheFullText();
    void linkEndsWithTheLastClient_data();
    void linkEndsWithTheLastClient();
    void commandLineClientFetchesTheItem();
    void refusedNameIsReported();
    void noBusRunsQuietly();
    void answersAfterAHugeCall_data();
    void answersAfterAHugeCall();
    void answersAfterAFloodWhileBusy();
    void itemTooLongForOneMessage();

  private:
    QDBusConnection client(const QString& name);
    QString call(QDBusConnection& bus, const QString& method);

    // Started once for the class and ended in cleanupTestCase, so a test must leave it running and
    // the service name free.
    QProcess daemon;
    QString address;
    // The names given to client(), which cleanup() uses to close the connections.
    QStringList clientNames;
    std::unique_ptr<fixture::TestPrefix> prefix;
    std::unique_ptr<RecordingSeam> recorder;
    // Holds the D-Bus service as well as the list. It is created after the prefix and the recorder
    // and destroyed before them.
    std::unique_ptr<MainWindow> main;
};

void DataExchangeTest::initTestCase() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // A skip in initTestCase skips the test functions of the whole class, as there is no bus to
    // run them on.
    if (program.isEmpty()) QSKIP("dbus-daemon is not installed");
    // The address is printed on standard output, where it is read below. Without --nofork the
    // daemon could detach, and terminate() would no longer reach it.
    daemon.start(program, {QStringLiteral("--session"), QStringLiteral("--print-address"),
                           QStringLiteral("--nofork")});
    QVERIFY(daemon.waitForStarted());
    // The address comes some time after the process has started, so the test waits for a whole
    // line before it reads one.
    QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine(), 10000);
    // The line still ends with its newline, which would spoil the address.
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    QVERIFY(!address.isEmpty());
}

void DataExchangeTest::cleanupTestCase() {
    // Nothing was started if the daemon is not installed.
    if (daemon.state() == QProcess::NotRunning) return;
    daemon.terminate();
    daemon.waitForFinished(5000);
}

// The order matters: the files must exist before the window is pointed at C:\DATA, and the
// recorder must exist before the window so that it is there for messages from the start.
void DataExchangeTest::init() {
    setGermanLanguage(false);
    prefix = std::make_unique<fixture::TestPrefix>();
    fixture::NeSpec one;
    one.moduleName = "ONE";
    one.description = "First module";
    prefix->writeC(QStringLiteral("DATA/ONE.DLL"), fixture::neFile(one));
    fixture::NeSpec two;
    two.moduleName = "TWO";
    // The descriptions are told apart from the file names, so a test can see that the listing read
    // the modules and not just the directory.
    two.description = "Second module";
    prefix->writeC(QStringLiteral("DATA/TWO.DLL"), fixture::neFile(two));
    recorder = std::make_unique<RecordingSeam>();
    main = std::make_unique<MainWindow>(QStringList{QStringLiteral("quillmar")});
    main->setCurrentPath(QStringLiteral("C:\\DATA"));
    main->setPattern(QStringLiteral("*.DLL"));
    // Every test therefore begins with the service already offered; the ones about starting it
    // have to stop it first.
    QVERIFY(startDataExchange(main.get(), address));
}

void DataExchangeTest::cleanup() {
    // Qt keeps a named connection until it is disconnected by name. Tests reuse names such as
    // "linked" and "later", and connectToBus would hand them the old connection.
    for (const QString& name : clientNames)
        QDBusConnection::disconnectFromBus(name);
    clientNames.clear();
    main.reset(); // its service goes with it
    recorder.reset();
    prefix.reset();
}

// Each new name opens a connection of its own on the bus, so the service sees separate clients
// although they live in one process.
QDBusConnection DataExchangeTest::client(const QString& name) {
    clientNames << name;
    return QDBusConnection::connectToBus(address, name);
}

// The service lives in this process, so a blocking call would wait for itself: the
// call is sent asynchronously and the event loop runs until the answer is there.
QString DataExchangeTest::call(QDBusConnection& bus, const QString& method) {
    QDBusPendingCall pending =
        bus.asyncCall(QDBusMessage::createMethodCall(service, path, interface, method));
    // A timeout and an error come back as marked text instead of ending the test, so callers can
    // compare against them or try again.
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10000)) return QStringLiteral("<no answer>");
    if (pending.isError()) return QStringLiteral("<error> ") + pending.error().message();
    const QDBusMessage reply = pending.reply();
    // A reply without arguments, such as the one to Link, gives an empty string, which is why the
    // tests compare it with QString().
    return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
}

void DataExchangeTest::itemBeforeAnyLink() {
    QDBusConnection bus = client(QStringLiteral("fetcher"));
    QVERIFY(bus.isConnected());
    QCOMPARE(call(bus, QStringLiteral("GetItem")), QStringLiteral("Please click 'Update!'"));

    // A listing without a linked client keeps the request to update.
    main->listFiles(false);
    QCOMPARE(call(bus, QStringLiteral("GetItem")), QStringLiteral("Please click 'Update!'"));
    QVERIFY(!main->exchangeLinked());
    QVERIFY(recorder->boxes.empty());
}

void DataExchangeTest::linkedClientGetsTheFullText() {
    QDBusConnection bus = client(QStringLiteral("watcher"));
    ItemListener listener;
    // Subscribed before Link and before the listing, so the first signal cannot be missed.
    QVERIFY(bus.connect(service, path, interface, QStringLiteral("ItemChanged"), &listener,
                        SLOT(itemChanged(QString))));

    QCOMPARE(call(bus, QStringLiteral("Link")), QString());
    QVERIFY(main->exchangeLinked());

    main->listFiles(false);
    // The signal travels through the daemon and arrives later, so the count is polled while the
    // event loop runs.
    QTRY_COMPARE(listener.items.size(), 1);
    const QString text = listener.items.first();
    // The text opens with the directory and pattern set in init(), then an empty line, with CR LF
    // line ends.
    QVERIFY2(text.startsWith(QStringLiteral("C:\\DATA\\*.DLL\r\n\r\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("ONE.DLL")));
    QVERIFY(text.contains(QStringLiteral("Second module")));
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // Fetching and being notified must give the same text.
    QCOMPARE(call(bus, QStringLiteral("GetItem")), text);

    // Every listing renews the item, also after the language changed.
    setGermanLanguage(true);
    main->applyLanguage();
    main->listFiles(false);
    QTRY_COMPARE(listener.items.size(), 2);
    QVERIFY(listener.items[1].contains(QString::fromUtf8("|Dateiname|")));
}

// Both ways for a client to go must end the link; the rows run the same steps and differ in the
// last one.
void DataExchangeTest::linkEndsWithTheLastClient_data() {
    QTest::addColumn<bool>("lastOneLeavesTheBus"); // else it unlinks
    QTest::newRow("the last client unlinks") << false;
    QTest::newRow("the last client leaves the bus") << true;
}

void DataExchangeTest::linkEndsWithTheLastClient() {
    QFETCH(bool, lastOneLeavesTheBus);
    QDBusConnection first = client(QStringLiteral("first"));
    // Held apart so that leaving the bus drops the last reference to the connection.
    auto second = std::make_optional(client(QStringLiteral("second")));
    call(first, QStringLiteral("Link"));
    call(*second, QStringLiteral("Link"));
    call(*second, QStringLiteral("Link")); // linking twice needs one unlink only
    QVERIFY(main->exchangeLinked());

    // One client is still linked, so the link must outlast this.
    call(first, QStringLiteral("Unlink"));
    QVERIFY(main->exchangeLinked());
    // Unlinking a client that never linked changes nothing.
    QDBusConnection stranger = client(QStringLiteral("stranger"));
    call(stranger, QStringLiteral("Unlink"));
    QVERIFY(main->exchangeLinked());

    if (lastOneLeavesTheBus) {
        // Both references must go: the local one here and the one Qt holds under the name below.
        // While either is left the connection stays open and the bus reports no departure.
        second.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
        // The daemon's notice that the client left comes on its own time, so this is polled.
        QTRY_VERIFY(!main->exchangeLinked());
    } else {
        call(*second, QStringLiteral("Unlink"));
        // No polling is needed here: call() returned with the reply, so Unlink has already been
        // handled.
        QVERIFY(!main->exchangeLinked());
    }
}

void DataExchangeTest::commandLineClientFetchesTheItem() {
    const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    if (gdbus.isEmpty()) QSKIP("gdbus is not installed");
    QProcess process;
    process.start(gdbus, {QStringLiteral("call"), QStringLiteral("--address"), address,
                          QStringLiteral("--dest"), service, QStringLiteral("--object-path"), path,
                          QStringLiteral("--method"), interface + QStringLiteral(".GetItem")});
    QVERIFY(process.waitForStarted());
    // The service answers from this process's event loop. Blocking in waitForFinished would keep
    // gdbus from its answer until the time ran out.
    QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 10000);
    QCOMPARE(process.exitCode(), 0);
    // gdbus prints the reply as a tuple, hence the parentheses and the comma after the single
    // value. The string is in double quotes because it contains single ones.
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
             QStringLiteral("(\"Please click 'Update!'\",)"));
}

void DataExchangeTest::refusedNameIsReported() {
    // The service started in init() owns the name, so it has to give it up before the other client
    // can take it.
    stopDataExchange(main.get());
    QDBusConnection other = client(QStringLiteral("other-owner"));
    QVERIFY(other.registerService(service));

    QVERIFY(!startDataExchange(main.get(), address));
    // A refused name gives one beep and one box, both of the same type value.
    QCOMPARE(recorder->beeps, std::vector<unsigned>{48});
    QCOMPARE(recorder->boxes.size(), size_t(1));
    QCOMPARE(recorder->boxes[0].text, QStringLiteral("DDE Problem:\n\n3"));
    QCOMPARE(recorder->boxes[0].type, 48u);

    // Once the name is free again, the service can be offered.
    QVERIFY(other.unregisterService(service));
    QVERIFY(startDataExchange(main.get(), address));
}

void DataExchangeTest::noBusRunsQuietly() {
    stopDataExchange(main.get());
    // No daemon listens at this path. The start fails, but unlike a refused name it shows no box
    // and gives no beep.
    QVERIFY(!startDataExchange(main.get(), QStringLiteral("unix:path=/nonexistent/quillmar-bus")));
    QVERIFY(recorder->boxes.empty());
    QVERIFY(recorder->beeps.empty());
}

void DataExchangeTest::answersAfterAHugeCall_data() {
    QTest::addColumn<QString>("method");
    // The text is plain ASCII, one byte per character in the UTF-8 that D-Bus sends, so this is
    // also the size on the bus.
    QTest::addColumn<int>("size"); // characters of the one string argument
    // Past the 63 MiB that the bus library holds unreleased before it stops reading.
    QTest::newRow("65 MiB to GetItem") << "GetItem" << 65 * 1024 * 1024;
    QTest::newRow("65 MiB to a method it lacks") << "Erase" << 65 * 1024 * 1024;
    // Small for the bus library, yet more than the service reads of any message.
    QTest::newRow("2 MiB to Link") << "Link" << 2 * 1024 * 1024;
}

void DataExchangeTest::answersAfterAHugeCall() {
    QFETCH(QString, method);
    QFETCH(int, size);
    // Linked before the huge call, to show below that the link survives what another client sends.
    QDBusConnection linked = client(QStringLiteral("linked"));
    ItemListener listener;
    QVERIFY(linked.connect(service, path, interface, QStringLiteral("ItemChanged"), &listener,
                           SLOT(itemChanged(QString))));
    QCOMPARE(call(linked, QStringLiteral("Link")), QString());

    QDBusConnection sender = client(QStringLiteral("sender"));
    QDBusMessage huge = QDBusMessage::createMethodCall(service, path, interface, method);
    huge << QString(size, u'x');
    // Sent without the call() helper, which takes no argument and waits only 10 seconds; moving
    // this much text may take longer.
    QDBusPendingCall pending = sender.asyncCall(huge, 30000);
    QVERIFY(QTest::qWaitFor([&] { return pending.isFinished(); }, 30000));
    // An error is expected from all three rows, also from the two that name a real method.
    QVERIFY(pending.isError());

    // Another client is answered again, and the link and its notices go on.
    QDBusConnection later = client(QStringLiteral("later"));
    // The comparison repeats the whole call until it matches, so an early attempt may fail while
    // the service recovers.
    QTRY_COMPARE_WITH_TIMEOUT(call(later, QStringLiteral("GetItem")),
                              QStringLiteral("Please click 'Update!'"), 10000);
    QVERIFY(main->exchangeLinked());
    main->listFiles(false);
    QTRY_COMPARE(listener.items.size(), 1);
    QVERIFY(listener.items.first().contains(QStringLiteral("ONE.DLL")));
    // The item was renewed for this client too, although it never linked itself.
    QCOMPARE(call(later, QStringLiteral("GetItem")), listener.items.first());
    QVERIFY(recorder->boxes.empty());
}

void DataExchangeTest::answersAfterAFloodWhileBusy() {
    // Calls the service reads whole, together past the 63 MiB that the bus library holds
    // unreleased before it stops reading, while the window is busy and frees none of them.
    QDBusConnection sender = client(QStringLiteral("sender"));
    std::vector<QDBusPendingCall> calls;
    // 120 calls of 900 KiB make about 105 MiB, well past the limit, while each message stays small
    // enough to be read whole.
    for (int i = 0; i < 120; ++i) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetItem"));
        message << QString(900 * 1024, u'x');
        // The calls are kept without waiting for them, so they pile up together and can be checked
        // later.
        calls.push_back(sender.asyncCall(message, 30000));
    }
    // Sleeping blocks the thread without running its event loop, which stands for the busy window:
    // the calls arrive but none is handled here.
    QThread::msleep(2000);
    // Only an end to each call is asked for, be it an answer or an error; what must not happen is
    // a call left hanging.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::all_of(calls.begin(), calls.end(),
                               [](const QDBusPendingCall& c) { return c.isFinished(); });
        },
        30000));

    // A client that had no part in the flood shows that the service reads from the bus again.
    QDBusConnection later = client(QStringLiteral("later"));
    QTRY_COMPARE_WITH_TIMEOUT(call(later, QStringLiteral("GetItem")),
                              QStringLiteral("Please click 'Update!'"), 10000);
}

void DataExchangeTest::itemTooLongForOneMessage() {
    QDBusConnection linked = client(QStringLiteral("linked"));
    ItemListener listener;
    QVERIFY(linked.connect(service, path, interface, QStringLiteral("ItemChanged"), &listener,
                           SLOT(itemChanged(QString))));
    QCOMPARE(call(linked, QStringLiteral("Link")), QString());

    // Past the 128 MiB that the D-Bus protocol allows for a whole message.
    Q_EMIT main->exchangeTextChanged(QString(129 << 20, u'x'));
    // The text has 129 * 2^20 = 135266304 bytes against a limit of 134217728, so it cannot be
    // sent; the client gets an error it can show instead of silence.
    QCOMPARE(call(linked, QStringLiteral("GetItem")),
             QStringLiteral("<error> The list is longer than a D-Bus message may be."));
    // A signal that must not come cannot be polled for, so the test gives it a fixed time to
    // arrive.
    QTest::qWait(100);
    QVERIFY(listener.items.isEmpty());

    // The next listing is offered and announced as before.
    main->listFiles(false);
    // A count of 1 also shows that no late signal came from the text that was too long.
    QTRY_COMPARE(listener.items.size(), 1);
    QVERIFY(listener.items.first().contains(QStringLiteral("TWO.DLL")));
    QCOMPARE(call(linked, QStringLiteral("GetItem")), listener.items.first());
}

// Creates the application object, then runs the private slots as tests with init() and cleanup()
// around each. The moc include after it has to stay, because the Q_OBJECT classes are defined in
// this source and not in a header.
QTEST_MAIN(DataExchangeTest)
#include "DataExchangeTest.moc"
