#pragma once

#include "Ordavin/Dialoge/IDialoge.h"

#include <Ordavin.Kern/Sicherheit/IGeheimnisschutz.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the benchmarks of view models need to run them without a window.
namespace Bench {

/// Answers nothing: the benchmarks never ask.
class StilleDialoge : public Ordavin::Dialoge::IDialoge {
public:
    QFuture<bool> Fragen(const QString&, const QString&, const QString&,
                         const std::optional<QString>&) override {
        return QtFuture::makeReadyFuture(false);
    }
    QFuture<void> Melden(const QString&, const QString&) override { return QtFuture::makeReadyFuture(); }
    QFuture<std::optional<QString>> DateipfadWaehlen(const QString&, const std::optional<QString>&) override {
        return nichts();
    }
    QFuture<std::optional<QString>> TextEingeben(const QString&, const QString&,
                                                 const std::optional<QString>&) override {
        return nichts();
    }
    QFuture<std::optional<QString>> BildWaehlen(const QString&) override { return nichts(); }
    QFuture<std::optional<QString>> OrdnerWaehlen(const QString&, const std::optional<QString>&) override {
        return nichts();
    }
    QFuture<std::optional<QString>> PdfSpeichern(const QString&, const QString&) override { return nichts(); }
    QFuture<std::optional<QString>> DateiSpeichern(const QString&, const QString&, const QString&,
                                                   const std::optional<QString>&) override {
        return nichts();
    }
    QFuture<std::optional<QString>> DateiOeffnen(const QString&, const std::optional<QString>&,
                                                 const QStringList&) override {
        return nichts();
    }
    QFuture<bool> Fenster(Ordavin::ViewModels::DialogViewModel*) override {
        return QtFuture::makeReadyFuture(false);
    }
    QFuture<std::optional<QString>> ZwischenablageLesen() override { return nichts(); }
    QFuture<bool> Kopieren(const std::optional<QString>&) override {
        return QtFuture::makeReadyFuture(false);
    }

private:
    static QFuture<std::optional<QString>> nichts() {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
};

/// Keeps secrets as they are: the benchmarks store none.
class OffenerSchutz : public Ordavin::Kern::Sicherheit::IGeheimnisschutz {
public:
    std::string Schuetzen(std::string_view text) const override { return std::string(text); }
    std::optional<std::string> Oeffnen(std::optional<std::string_view> text) const override {
        return text ? std::optional(std::string(*text)) : std::nullopt;
    }
};

/// Waits until `bedingung` holds, handling this thread's events meanwhile. The thread sleeps until an
/// event arrives instead of spinning, so the wait does not compete with the work it waits for; a timer
/// wakes it now and then for a condition that another thread changes without sending this one an event.
inline bool Warten(const std::function<bool()>& bedingung, int millisekunden = 60000) {
    QElapsedTimer uhr;
    uhr.start();
    QTimer wecker;
    wecker.start(5);
    while (!bedingung()) {
        if (uhr.elapsed() > millisekunden)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/// Waits for `lauf` in an event loop that its end quits: woken exactly when it ends, asleep until then.
template <typename T> bool Warten(const QFuture<T>& lauf, int millisekunden = 60000) {
    if (lauf.isFinished())
        return true;
    QEventLoop schleife;
    QFutureWatcher<T> waechter;
    QObject::connect(&waechter, &QFutureWatcherBase::finished, &schleife, &QEventLoop::quit);
    QTimer::singleShot(millisekunden, &schleife, &QEventLoop::quit);
    waechter.setFuture(lauf);
    if (!lauf.isFinished())
        schleife.exec();
    return lauf.isFinished();
}

/// p50 and p95 in milliseconds as counters beside Google Benchmark's mean.
inline void Perzentile(benchmark::State& state, std::vector<double> millisekunden) {
    if (millisekunden.empty())
        return;
    std::sort(millisekunden.begin(), millisekunden.end());
    const auto an = [&](double anteil) {
        return millisekunden[std::min(
            millisekunden.size() - 1,
            static_cast<std::size_t>(anteil * static_cast<double>(millisekunden.size())))];
    };
    state.counters["p50_ms"] = an(0.5);
    state.counters["p95_ms"] = an(0.95);
}

} // namespace Bench
