// The D-Bus service through which other programs fetch and watch the list's text item.
#include "listing/window/DataExchange.h"

#include "common/Language.h"
#include "common/window/TabListBox.h"
#include "common/window/WindowServices.h"
#include "listing/ExportText.h"
#include "listing/window/MainWindow.h"
#include "platform/Seam.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <dlfcn.h>

namespace {

const QString serviceName = QStringLiteral("org.quillmar.Quillmar");
const QString objectPath = QStringLiteral("/org/quillmar/Quillmar/List");
const QString connectionPrefix = QStringLiteral("quillmar-data-exchange-");

// Answers of the bus to RequestName, and its flag that refuses to wait in a queue.
constexpr uint nameReplyPrimaryOwner = 1;
constexpr uint nameReplyAlreadyOwner = 4;
constexpr uint nameFlagDoNotQueue = 4;

// The service's methods take no arguments and the bus sends it only short notices, so
// nothing it has to read comes near this; a larger message is refused by the connection
// from its header, before it is read, and the bus then drops the connection.
constexpr long maxIncomingMessage = 1L << 20;
// libdbus stops reading a connection while the messages it has read and not yet freed
// pass 63 MiB, and Qt cannot switch reading back on from the thread that frees them: one
// call of that size left the service holding its name without ever answering again.
// Only a flood far beyond what any caller needs reaches this limit.
constexpr long maxUnreleasedBytes = 1L << 30;
// No D-Bus message may be longer than 128 MiB, header included; an item that long is never
// put into one, since trying to costs the connection.
constexpr qsizetype maxItemBytes = (qsizetype(128) << 20) - (qsizetype(64) << 10);
// A bus that is lost is tried again this often, a second apart, before the service gives up.
constexpr int reconnectAttempts = 5;

using SetConnectionLimit = void (*)(void* connection, long size);

// Qt exposes no setting for these limits; they are set on its libdbus connection, which is
// loaded in the process whenever Qt D-Bus is.
SetConnectionLimit libdbusFunction(const char* name) {
    if (void* found = dlsym(RTLD_DEFAULT, name)) return reinterpret_cast<SetConnectionLimit>(found);
    static void* library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NOLOAD);
    return library ? reinterpret_cast<SetConnectionLimit>(dlsym(library, name)) : nullptr;
}

void limitIncoming(const QDBusConnection& bus) {
    static const SetConnectionLimit setMaxMessageSize =
        libdbusFunction("dbus_connection_set_max_message_size");
    static const SetConnectionLimit setMaxReceivedSize =
        libdbusFunction("dbus_connection_set_max_received_size");
    void* connection = bus.internalPointer();
    if (!connection) return;
    if (setMaxMessageSize) setMaxMessageSize(connection, maxIncomingMessage);
    if (setMaxReceivedSize) setMaxReceivedSize(connection, maxUnreleasedBytes);
}

} // namespace

class ExchangeService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillmar.Quillmar.DataExchange")
  public:
    // An empty busAddress means the session bus.
    // The service is a child of its main window and goes with it.
    ExchangeService(MainWindow* main, const QString& busAddress)
        : QObject(main), main_(main), busAddress_(busAddress) {
        const ListingResult& last = main->lastListing();
        setItem(last.exportText.isEmpty()
                    ? exchangeText(main->exchangeLinked(), main->locationLine(), main->list()->lines())
                    : last.exportText);
        watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &ExchangeService::clientLeft);
        connect(main, &MainWindow::exchangeTextChanged, this, &ExchangeService::renewItem);
    }

    ~ExchangeService() override { closeConnection(); }

    QString busAddress() const { return busAddress_; }

    // 0 when the name and the object are offered on a connection of their own, -1 when
    // no bus could be reached, else the error number to show.
    int open() {
        connectionName_ = connectionPrefix + QString::number(++connections_);
        bus_ = busAddress_.isEmpty()
                   ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                   : QDBusConnection::connectToBus(busAddress_, connectionName_);
        if (!bus_.isConnected()) return -1;
        limitIncoming(bus_);
        bus_.connect(QString(), localPath(), localInterface(), QStringLiteral("Disconnected"), this,
                     SLOT(busLost()));
        watcher_.setConnection(bus_);
        const int error = offer();
        if (error != 0) return error;
        // Clients that left while the connection was being renewed were not seen to go.
        QDBusConnectionInterface* busInterface = bus_.interface();
        for (const QString& client : QSet<QString>(clients_))
            if (busInterface && !busInterface->isServiceRegistered(client).value()) clientLeft(client);
        return 0;
    }

  public Q_SLOTS:
    QString GetItem() {
        if (itemFits_ || !calledFromDBus()) return item_;
        sendErrorReply(QDBusError::LimitsExceeded,
                       pick("Die Liste ist länger, als eine D-Bus-Nachricht sein darf.",
                            "The list is longer than a D-Bus message may be."));
        return {};
    }

    void Link() {
        if (!calledFromDBus()) return;
        const QString caller = message().service();
        if (caller.isEmpty() || clients_.contains(caller)) return;
        clients_.insert(caller);
        watcher_.addWatchedService(caller);
        if (main_) main_->setExchangeLinked(true);
        // A client that left before the watch began would keep the link open forever.
        QDBusConnectionInterface* busInterface = bus_.interface();
        if (busInterface && !busInterface->isServiceRegistered(caller).value()) clientLeft(caller);
    }

    void Unlink() {
        if (calledFromDBus()) clientLeft(message().service());
    }

  Q_SIGNALS:
    void ItemChanged(const QString& text);

  private Q_SLOTS:
    // The bus dropped the connection (a refused message, a reply it would not pass on, a
    // restart): the service comes back on a new connection, with its links.
    void busLost() {
        attemptsLeft_ = reconnectAttempts;
        QTimer::singleShot(0, this, &ExchangeService::reconnect);
    }

  private:
    static QString localPath() { return QStringLiteral("/org/freedesktop/DBus/Local"); }
    static QString localInterface() { return QStringLiteral("org.freedesktop.DBus.Local"); }

    // 0 when the name and the object are offered, else the error number to show.
    int offer() {
        QDBusConnectionInterface* busInterface = bus_.interface();
        if (!busInterface) return int(QDBusError::Disconnected);
        const QDBusMessage reply =
            busInterface->call(QStringLiteral("RequestName"), serviceName, nameFlagDoNotQueue);
        if (reply.type() == QDBusMessage::ErrorMessage) return int(QDBusError(reply).type());
        const uint answer = reply.arguments().value(0).toUInt();
        if (answer != nameReplyPrimaryOwner && answer != nameReplyAlreadyOwner) return int(answer);
        registeredName_ = true;
        if (!bus_.registerObject(objectPath, this,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
            const QDBusError::ErrorType type = bus_.lastError().type();
            return type == QDBusError::NoError ? int(QDBusError::Other) : int(type);
        }
        return 0;
    }

    void reconnect() {
        if (bus_.isConnected()) return;
        closeConnection();
        if (open() == 0) return;
        // Another program took the name meanwhile, or the bus is gone for good: the
        // program goes on without the service, as it does without a bus.
        if (--attemptsLeft_ > 0) QTimer::singleShot(1000, this, &ExchangeService::reconnect);
    }

    void closeConnection() {
        if (connectionName_.isEmpty()) return;
        bus_.disconnect(QString(), localPath(), localInterface(), QStringLiteral("Disconnected"), this,
                        SLOT(busLost()));
        bus_.unregisterObject(objectPath);
        if (registeredName_) bus_.unregisterService(serviceName);
        registeredName_ = false;
        QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
    }

    void setItem(const QString& text) {
        item_ = text;
        // Three bytes of UTF-8 at most for each UTF-16 unit: most texts need no count.
        itemFits_ = text.size() <= maxItemBytes / 3 || text.toUtf8().size() <= maxItemBytes;
    }

    void renewItem(const QString& text) {
        setItem(text);
        if (itemFits_) Q_EMIT ItemChanged(text);
    }

    void clientLeft(const QString& name) {
        if (!clients_.remove(name)) return;
        watcher_.removeWatchedService(name);
        if (clients_.isEmpty() && main_) main_->setExchangeLinked(false);
    }

    QPointer<MainWindow> main_;
    QString busAddress_;
    QDBusConnection bus_{QString()};
    QString connectionName_;
    int connections_ = 0;
    int attemptsLeft_ = 0;
    bool registeredName_ = false;
    QDBusServiceWatcher watcher_;
    QSet<QString> clients_;
    QString item_;
    bool itemFits_ = true;
};

namespace {

ExchangeService* serviceOf(MainWindow* main) {
    return main ? main->findChild<ExchangeService*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void reportLinkError(QWidget* owner, int number) {
    alertBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, QStringLiteral("DDE Problem:\n\n") + QString::number(number),
               MB_OK | MB_ICONEXCLAMATION,
               applicationTitle().isEmpty() ? windowTitleText() : applicationTitle());
}

} // namespace

bool startDataExchange(MainWindow* main, const QString& busAddress) {
    if (!main) return false;
    if (ExchangeService* running = serviceOf(main); running && running->busAddress() == busAddress)
        return true;
    stopDataExchange(main);

    auto* service = new ExchangeService(main, busAddress);
    const int error = service->open();
    if (error != 0) {
        // No bus: the program runs without the service, without a word.
        stopDataExchange(main);
        if (error > 0) reportLinkError(main, error);
        return false;
    }
    return true;
}

void stopDataExchange(MainWindow* main) {
    delete serviceOf(main);
}

#include "DataExchange.moc"
