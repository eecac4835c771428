// The D-Bus service through which other programs fetch and watch the list's text item.
#include "listing/DataExchange.h"

#include "common/Globals.h"
#include "common/TabListBox.h"
#include "common/WindowServices.h"
#include "listing/ExportText.h"
#include "listing/MainWindow.h"
#include "platform/Seam.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QSet>

namespace {

const QString serviceName = QStringLiteral("org.quillmar.Quillmar");
const QString objectPath = QStringLiteral("/org/quillmar/Quillmar/List");
const QString privateConnectionName = QStringLiteral("quillmar-data-exchange");

// Answers of the bus to RequestName, and its flag that refuses to wait in a queue.
constexpr uint nameReplyPrimaryOwner = 1;
constexpr uint nameReplyAlreadyOwner = 4;
constexpr uint nameFlagDoNotQueue = 4;

} // namespace

// Holds one text and the set of linked bus clients. GetItem hands out the stored text, and each
// exchangeTextChanged from the window replaces it and is passed on as ItemChanged. The window's
// linked flag goes on with a Link and off once the last client in the set is gone. The object does
// nothing on the bus until offer() has succeeded, and its destructor takes back what offer()
// registered.
class ExchangeService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillmar.Quillmar.DataExchange")
  public:
    ExchangeService(MainWindow* main, const QDBusConnection& bus, bool privateBus)
        : main_(main), bus_(bus), privateBus_(privateBus) {
        const ListingResult& last = main->lastListing();
        // Without a finished export text the item is built from the list as it stands; while the
        // window is not linked, exchangeText gives the "please click" hint instead.
        item_ = last.exportText.isEmpty()
                    ? exchangeText(main->exchangeLinked(), main->locationLine(), main->list()->lines())
                    : last.exportText;
        watcher_.setConnection(bus_);
        watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &ExchangeService::clientLeft);
        connect(main, &MainWindow::exchangeTextChanged, this, &ExchangeService::renewItem);
    }

    // The name is released only if offer() got it. A private connection is closed by name here,
    // while the session bus connection is shared by the whole process and stays open.
    ~ExchangeService() override {
        bus_.unregisterObject(objectPath);
        if (registeredName_) bus_.unregisterService(serviceName);
        if (privateBus_) QDBusConnection::disconnectFromBus(bus_.name());
    }

    MainWindow* mainWindow() const { return main_; }

    // 0 when the name and the object are offered, else the error number to show.
    int offer() {
        QDBusConnectionInterface* busInterface = bus_.interface();
        if (!busInterface) return int(QDBusError::Disconnected);
        // The result mixes two number ranges: a QDBusError type when the call fails, or the bus's
        // own answer when the name is refused. If another program owns the name, the answer is 3,
        // which is neither 1 nor 4, so 3 is returned.
        const QDBusMessage reply =
            busInterface->call(QStringLiteral("RequestName"), serviceName, nameFlagDoNotQueue);
        if (reply.type() == QDBusMessage::ErrorMessage) return int(QDBusError(reply).type());
        const uint answer = reply.arguments().value(0).toUInt();
        if (answer != nameReplyPrimaryOwner && answer != nameReplyAlreadyOwner) return int(answer);
        // Set before the object is registered, so that a failure there still releases the name in
        // the destructor.
        registeredName_ = true;
        if (!bus_.registerObject(objectPath, this,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
            const QDBusError::ErrorType type = bus_.lastError().type();
            return type == QDBusError::NoError ? int(QDBusError::Other) : int(type);
        }
        return 0;
    }

  public Q_SLOTS:
    QString GetItem() { return item_; }

    void Link() {
        if (!calledFromDBus()) return;
        // The sender's bus name identifies the client. A second Link from it changes nothing, so
        // one Unlink is enough to undo both.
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

  private:
    void renewItem(const QString& text) {
        // Stored before the signal goes out, so a client that answers ItemChanged with GetItem
        // gets the new text.
        item_ = text;
        Q_EMIT ItemChanged(text);
    }

    void clientLeft(const QString& name) {
        // Reached from Unlink, the watcher and Link's own check, so a name may come twice or never
        // have linked; such a call must not touch the flag. With clients A and B, A leaving keeps
        // the flag set and B leaving clears it.
        if (!clients_.remove(name)) return;
        watcher_.removeWatchedService(name);
        if (clients_.isEmpty() && main_) main_->setExchangeLinked(false);
    }

    // Turns null when the window is destroyed, hence the checks before each use.
    QPointer<MainWindow> main_;
    QDBusConnection bus_;
    bool privateBus_ = false;
    bool registeredName_ = false;
    QDBusServiceWatcher watcher_;
    QSet<QString> clients_;
    QString item_;
};

namespace {

ExchangeService* service = nullptr;
QString serviceBusAddress;

void reportLinkError(int number) {
    alertBeep(MB_ICONEXCLAMATION);
    MessageBox(QStringLiteral("DDE Problem:\n\n") + QString::number(number), MB_OK | MB_ICONEXCLAMATION,
               applicationTitle.isEmpty() ? windowTitleText() : applicationTitle);
}

} // namespace

bool startDataExchange(MainWindow* main, const QString& busAddress) {
    if (!main) return false;
    if (service && service->mainWindow() == main && serviceBusAddress == busAddress) return true;
    // The old service must go before connecting: connectToBus returns an existing connection of
    // the same name, whatever the new address is.
    stopDataExchange();
    serviceBusAddress = busAddress;

    const bool privateBus = !busAddress.isEmpty();
    const QDBusConnection bus = privateBus ? QDBusConnection::connectToBus(busAddress, privateConnectionName)
                                           : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // No session bus: the program runs without the service, without a word.
        if (privateBus) QDBusConnection::disconnectFromBus(privateConnectionName);
        return false;
    }
    service = new ExchangeService(main, bus, privateBus);
    // With the service as context, the connection ends with it, so an old window's destruction
    // cannot stop a service started later for another window.
    QObject::connect(main, &QObject::destroyed, service, [] { stopDataExchange(); });
    const int error = service->offer();
    if (error != 0) {
        // Removes the partly registered service before the message box appears.
        stopDataExchange();
        reportLinkError(error);
        return false;
    }
    return true;
}

void stopDataExchange() {
    delete service;
    // Cleared so that a repeated stop deletes null, which does nothing, and the next start builds
    // a new service.
    service = nullptr;
}

#include "DataExchange.moc"
