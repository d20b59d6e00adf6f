#pragma once

#include "Ordavin/Dialoge/IDialoge.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <memory>
#include <vector>

namespace Ordavin::Tests {

/// A dialog service that records what it was asked and answers as the test says. A message stays
/// open until the test closes it when `meldungOffenLassen` is set.
class Probedialoge : public Dialoge::IDialoge {
public:
    struct Aufruf {
        QString art;
        QString titel;
        QString text;
    };

    std::vector<Aufruf> aufrufe;
    bool antwortJa = false;
    bool kopierenGelingt = true;
    bool meldungOffenLassen = false;
    /// What the PDF save picker answers; none is a cancel.
    std::optional<QString> pdfPfad;
    std::vector<std::shared_ptr<QPromise<void>>> offeneMeldungen;

    QFuture<bool> Fragen(const QString& titel, const QString& text, const QString& ja,
                         const std::optional<QString>& nein) override {
        aufrufe.push_back(
            {QStringLiteral("Fragen"), titel, text + " [" + ja + "|" + nein.value_or("") + "]"});
        return QtFuture::makeReadyFuture(antwortJa);
    }
    QFuture<void> Melden(const QString& titel, const QString& text) override {
        aufrufe.push_back({QStringLiteral("Melden"), titel, text});
        if (!meldungOffenLassen)
            return QtFuture::makeReadyFuture();
        auto versprechen = std::make_shared<QPromise<void>>();
        versprechen->start();
        offeneMeldungen.push_back(versprechen);
        return versprechen->future();
    }
    QFuture<bool> Kopieren(const std::optional<QString>& text) override {
        aufrufe.push_back({QStringLiteral("Kopieren"), {}, text.value_or(QString())});
        return QtFuture::makeReadyFuture(kopierenGelingt);
    }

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
    QFuture<std::optional<QString>> PdfSpeichern(const QString& titel, const QString& vorschlag) override {
        aufrufe.push_back({QStringLiteral("PdfSpeichern"), titel, vorschlag});
        return QtFuture::makeReadyFuture(pdfPfad);
    }
    QFuture<std::optional<QString>> DateiSpeichern(const QString&, const QString&, const QString&,
                                                   const std::optional<QString>&) override {
        return nichts();
    }
    QFuture<std::optional<QString>> DateiOeffnen(const QString&, const std::optional<QString>&,
                                                 const QStringList&) override {
        return nichts();
    }
    QFuture<bool> Fenster(ViewModels::DialogViewModel*) override { return QtFuture::makeReadyFuture(false); }
    QFuture<std::optional<QString>> ZwischenablageLesen() override { return nichts(); }

private:
    static QFuture<std::optional<QString>> nichts() {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
};

} // namespace Ordavin::Tests
