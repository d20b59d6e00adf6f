#pragma once

#include "Ordavin/Dialoge/IDialoge.h"
#include "Ordavin/ViewModels/DialogViewModel.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

namespace Ordavin::Tests {

/// A dialog service that records what it was asked and answers as the test says. A message stays
/// open until the test closes it when `meldungOffenLassen` is set. The file pickers answer with the
/// paths of `pfade` in turn, cancelled once they are used up; text input answers with `texte` in turn,
/// cancelled once they are used up. A dialog window answers with the results of `fensterErgebnisse` in
/// turn, false once they are used up; `fenster` names the dialogs shown and `fensterModelle` keeps the view
/// models given. With `fensterOffenLassen` a window stays open until the test closes it
/// (`fensterSchliessen`), so that the test can read its view model before the caller lets it go.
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
    std::deque<std::optional<QString>> pfade;
    std::deque<bool> fensterErgebnisse;
    std::vector<QString> fenster;
    std::vector<QPointer<ViewModels::DialogViewModel>> fensterModelle;
    bool fensterOffenLassen = false;
    std::deque<std::shared_ptr<QPromise<bool>>> offeneFenster;
    std::deque<std::optional<QString>> texte;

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

    QFuture<std::optional<QString>> DateipfadWaehlen(const QString& titel,
                                                     const std::optional<QString>& aktuell) override {
        aufrufe.push_back({QStringLiteral("DateipfadWaehlen"), titel, aktuell.value_or(QString())});
        return naechsterPfad();
    }
    QFuture<std::optional<QString>> TextEingeben(const QString& titel, const QString& text,
                                                 const std::optional<QString>& vorgabe) override {
        aufrufe.push_back({QStringLiteral("TextEingeben"), titel,
                           text + " [" + vorgabe.value_or(QStringLiteral("<keine>")) + "]"});
        if (texte.empty())
            return nichts();
        auto eingabe = texte.front();
        texte.pop_front();
        return QtFuture::makeReadyFuture(eingabe);
    }
    QFuture<std::optional<QString>> BildWaehlen(const QString& titel) override {
        aufrufe.push_back({QStringLiteral("BildWaehlen"), titel, {}});
        return naechsterPfad();
    }
    QFuture<std::optional<QString>> OrdnerWaehlen(const QString& titel,
                                                  const std::optional<QString>& aktuell) override {
        aufrufe.push_back(
            {QStringLiteral("OrdnerWaehlen"), titel, aktuell.value_or(QStringLiteral("<keiner>"))});
        return naechsterPfad();
    }
    QFuture<std::optional<QString>> PdfSpeichern(const QString& titel, const QString& vorschlag) override {
        aufrufe.push_back({QStringLiteral("PdfSpeichern"), titel, vorschlag});
        return QtFuture::makeReadyFuture(pdfPfad);
    }
    QFuture<std::optional<QString>> DateiSpeichern(const QString& titel, const QString& vorschlag,
                                                   const QString& endung,
                                                   const std::optional<QString>& filtername) override {
        aufrufe.push_back({QStringLiteral("DateiSpeichern"), titel,
                           vorschlag + " [" + endung + "|" + filtername.value_or("") + "]"});
        return naechsterPfad();
    }
    QFuture<std::optional<QString>> DateiOeffnen(const QString& titel,
                                                 const std::optional<QString>& filtername,
                                                 const QStringList& endungen) override {
        aufrufe.push_back({QStringLiteral("DateiOeffnen"), titel,
                           filtername.value_or("") + " [" + endungen.join('|') + "]"});
        return naechsterPfad();
    }
    QFuture<bool> Fenster(ViewModels::DialogViewModel* dialog) override {
        fenster.push_back(QString::fromLatin1(dialog->metaObject()->className()));
        fensterModelle.emplace_back(dialog);
        if (fensterOffenLassen) {
            auto versprechen = std::make_shared<QPromise<bool>>();
            versprechen->start();
            offeneFenster.push_back(versprechen);
            return versprechen->future();
        }
        bool ergebnis = false;
        if (!fensterErgebnisse.empty()) {
            ergebnis = fensterErgebnisse.front();
            fensterErgebnisse.pop_front();
        }
        return QtFuture::makeReadyFuture(ergebnis);
    }
    QFuture<std::optional<QString>> ZwischenablageLesen() override { return nichts(); }

    /// Closes the window opened first of those still open, with this result.
    void fensterSchliessen(bool ergebnis) {
        auto versprechen = offeneFenster.front();
        offeneFenster.pop_front();
        versprechen->addResult(ergebnis);
        versprechen->finish();
    }

private:
    QFuture<std::optional<QString>> naechsterPfad() {
        if (pfade.empty())
            return nichts();
        auto pfad = pfade.front();
        pfade.pop_front();
        return QtFuture::makeReadyFuture(pfad);
    }
    static QFuture<std::optional<QString>> nichts() {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
};

} // namespace Ordavin::Tests
