/*
 * Keeps an optional code and a separate visibility flag and derives the displayed text from the
 * two, so hiding changes only what is shown and never the code itself. Copying and saving read the
 * stored code directly and report their outcome through the message. Saving passes through three
 * stages: the file dialog, the write by way of QtConcurrent, and a follow-up that turns the result
 * into a message. The dialogs are handed in per call and not kept as a member.
 */
#include "EinrichtungscodeViewModel.h"

#include "Fehlertext.h"
#include "Fortsetzung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <Ordavin.Kern/Einstellungen/Einrichtungscode.h>
#include <QtConcurrent/QtConcurrentRun>
#include <filesystem>

namespace Ordavin::ViewModels {

EinrichtungscodeViewModel::EinrichtungscodeViewModel(QObject* parent)
    : ViewModel(parent),
      m_umschalten(Befehl::sync([this] { setSichtbar(!m_sichtbar); },
                                [this](const QString& meldung) { setMeldung(meldung); }, {}, this)) {}

void EinrichtungscodeViewModel::setSichtbar(bool sichtbar) {
    // The displayed text depends on this flag as well as on the code, so its signal is named here
    // too; without it a view bound to anzeige would keep the old text after a toggle.
    setzen(m_sichtbar, sichtbar, &EinrichtungscodeViewModel::sichtbarChanged,
           &EinrichtungscodeViewModel::anzeigeChanged);
}

void EinrichtungscodeViewModel::setMeldung(const std::optional<QString>& meldung) {
    setzen(m_meldung, meldung, &EinrichtungscodeViewModel::meldungChanged);
}

void EinrichtungscodeViewModel::setText(const std::optional<QString>& text) {
    setzen(m_text, text, &EinrichtungscodeViewModel::textChanged, &EinrichtungscodeViewModel::anzeigeChanged);
}

QString EinrichtungscodeViewModel::anzeige() const {
    // Presence decides, not content: a held empty string still shows bullets while hidden, and
    // only nullopt gives an empty display.
    if (!m_text)
        return {};
    if (m_sichtbar)
        return *m_text;
    return QString(32, QChar(0x2022));
}

QString EinrichtungscodeViewModel::zeigenText() const {
    return m_sichtbar ? QStringLiteral("Verbergen") : QStringLiteral("Anzeigen");
}

// The message is cleared because it speaks of the code held before, for instance where that one
// was saved.
void EinrichtungscodeViewModel::Setzen(const std::optional<QString>& text) {
    setText(text);
    setSichtbar(false);
    setMeldung(std::nullopt);
}

QFuture<void> EinrichtungscodeViewModel::Kopieren(Dialoge::IDialoge& dialoge) {
    if (!m_text)
        return QtFuture::makeReadyFuture();
    return danach(this, dialoge.Kopieren(*m_text), [this](bool kopiert) {
        setMeldung(kopiert
                       ? QStringLiteral("Kopiert. Am neuen Arbeitsplatz unter „Einrichtungscode einfügen“ "
                                        "einfügen.")
                       : QStringLiteral("Kopieren ging nicht. Bitte „Als Datei speichern“ nehmen."));
    });
}

QFuture<void> EinrichtungscodeViewModel::Speichern(Dialoge::IDialoge& dialoge) {
    if (!m_text)
        return QtFuture::makeReadyFuture();
    return danach(
        this,
        dialoge.DateiSpeichern(QStringLiteral("Einrichtungscode speichern"),
                               QStringLiteral("Ordavin-Einrichtungscode.txt"), QStringLiteral("txt"),
                               QStringLiteral("Textdatei")),
        [this](const std::optional<QString>& wahl) {
            // Checked again because Setzen may have removed the code while the dialog was open.
            // What gets written is the code held when the dialog is answered, not when it was
            // opened.
            if (!wahl || !m_text)
                return QtFuture::makeReadyFuture();
            // Resolved before the write starts, so a relative path depends on the working
            // directory at this moment, and the message below can name the full path.
            const auto datei = std::filesystem::absolute(wahl->toStdString());
            // Code and path are captured by value, so the task on the pool thread touches no
            // member of this object, even if the code is replaced meanwhile.
            return danach(
                this, QtConcurrent::run([code = m_text->toStdString(), datei]() -> std::optional<QString> {
                    // Failures derived from std::exception become text here and travel on as an
                    // ordinary result: nullopt means written, a value means failed.
                    try {
                        Kern::Einstellungen::Einrichtungscode::DateiSchreiben(code, datei);
                        return std::nullopt;
                    } catch (const std::exception& fehler) {
                        return Fehlertext(fehler);
                    }
                }),
                [this, datei](const std::optional<QString>& fehler) {
                    if (fehler)
                        setMeldung(QStringLiteral("Speichern ging nicht (") + *fehler + QStringLiteral(")."));
                    else
                        setMeldung(QStringLiteral("Gespeichert: ") + QString::fromStdString(datei.string()) +
                                   QStringLiteral(". Die Datei ist so geheim wie ein Kennwort – nach dem "
                                                  "Einrichten löschen."));
                });
        });
}

} // namespace Ordavin::ViewModels
