#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace Ordavin::Tests {

/// Runs the event loop until the condition holds or the time is up; says whether it holds. The default
/// limit only ends a test that fails anyway; it is generous because CI runs every test at once and a
/// render or database round trip can then take several seconds.
inline bool warten(const std::function<bool()>& bedingung, int millisekunden = 30000) {
    QElapsedTimer uhr;
    uhr.start();
    while (!bedingung()) {
        if (uhr.elapsed() > millisekunden)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace Ordavin::Tests
