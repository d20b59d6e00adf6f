#pragma once

#include <QObject>
#include <functional>
#include <utility>

namespace Ordavin {

/// Runs a function when a signal arrives that is known only by name, such as a signal declared in QML.
class Signalempfaenger : public QObject {
    Q_OBJECT

public:
    /// Lives as long as `sender`; `signal` is the SIGNAL() text of a signal without arguments.
    static void Verbinden(QObject* sender, const char* signal, std::function<void()> aktion) {
        auto* empfaenger = new Signalempfaenger(sender);
        empfaenger->aktion_ = std::move(aktion);
        QObject::connect(sender, signal, empfaenger, SLOT(ausloesen()));
    }

public slots:
    void ausloesen() { aktion_(); }

private:
    using QObject::QObject;
    std::function<void()> aktion_;
};

} // namespace Ordavin
