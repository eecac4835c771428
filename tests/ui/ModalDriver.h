// Helpers that drive modal dialogs and pop-up menus from inside their own event loops, and
// a double click with the event sequence of a real one.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace modal {

// Runs step on the pop-up menu or modal window with that object name as soon as it shows.
// After a few seconds without it, whatever blocks is closed, so that a window that never
// appears fails its test instead of hanging it; so is a window the step left open.
inline void whenShown(const QString& name, std::function<void(QWidget*)> step) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, name, step] {
        QWidget* w = QApplication::activePopupWidget();
        if (!w || w->objectName() != name) w = QApplication::activeModalWidget();
        if (w && w->objectName() == name) {
            timer->stop();
            timer->deleteLater();
            QPointer<QWidget> guard(w);
            step(w);
            // Every step ends by closing its window; one still open would block the test.
            if (guard && guard->isVisible()) {
                qWarning("%s was left open", qPrintable(name));
                guard->close();
            }
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            else if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start(10);
}

// Press, release, press, double click, release: item views take a double click only on
// the item that the second press went to, and QTest's own sequence lacks that press.
inline void doubleClick(QWidget* w, const QPoint& at) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace modal
