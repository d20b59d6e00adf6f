/*
 * Turns a setup code into database access, from text typed in or read from a chosen file. Both
 * ways meet in CodeUebernehmen: a file only fills the input text and then takes the same path.
 * Parsing comes first, so a code that cannot be read changes nothing in the access. The outcome is
 * shown through codeOk and codeMeldung, and the returned future is that of the connection check.
 */
#include "Codeuebernahme.h"

#include "Datenbankzugang.h"
#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Ordavin/Dialoge/IDialoge.h"

#include <Ordavin.Kern/Einstellungen/Einrichtungscode.h>
#include <Ordavin.Kern/Plattform/Systemfehler.h>
#include <Velmora.Core/Text.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Ordavin::ViewModels {
Codeuebernahme::Codeuebernahme(Datenbankzugang& zugang, Dialoge::IDialoge& dialoge, QObject* parent)
    : ViewModel(parent), m_zugang(zugang), m_dialoge(dialoge) {
    // Both commands share this handler, so an error they report looks the same as a rejected code.
    const auto codeFehler = [this](const QString& meldung) {
        setCodeOk(false);
        setCodeMeldung(meldung);
    };
    m_codeUebernehmenBefehl = Befehl::async([this] { return CodeUebernehmen(); }, codeFehler, {}, this);
    m_codeAusDateiBefehl = Befehl::async([this] { return CodeAusDatei(); }, codeFehler, {}, this);
}

// A rejected code leaves the input as it is, so the user can correct it. The future is then
// already finished.
QFuture<void> Codeuebernahme::CodeUebernehmen() {
    Kern::Einstellungen::Einrichtungscode code;
    try {
        code = Kern::Einstellungen::Einrichtungscode::Lesen(m_codeEingabe.toStdString());
    } catch (const Kern::Einstellungen::EinrichtungscodeFehler& fehler) {
        setCodeOk(false);
        setCodeMeldung(QString::fromUtf8(fehler.what()));
        return QtFuture::makeReadyFuture();
    }
    // A code without user or password writes empty text, so no value of an earlier access remains
    // beside the new server.
    m_zugang.setServer(Q(code.Server));
    m_zugang.SetPort(code.Port);
    m_zugang.setBenutzer(Q(code.Benutzer.value_or(std::string())));
    m_zugang.setKennwort(Q(code.Kennwort.value_or(std::string())));
    m_zugang.setDatenbankname(Q(code.Datenbankname));
    m_uebernommenerSchluessel = code.Praxisschluessel;
    setCodeEingabe(QString());
    setCodeOk(true);
    setCodeMeldung(QStringLiteral("Übernommen. Die Verbindung wird geprüft; danach unten „Speichern“."));
    return m_zugang.Pruefen();
}

QFuture<void> Codeuebernahme::CodeAusDatei() {
    auto wahl =
        m_dialoge.DateiOeffnen(QStringLiteral("Einrichtungscode öffnen"),
                               QStringLiteral("Einrichtungscode (Textdatei)"), {QStringLiteral("txt")});
    return danach(this, wahl, [this](const std::optional<QString>& pfad) {
        if (!pfad)
            return QtFuture::makeReadyFuture();
        // Binary mode keeps the bytes unchanged for the byte order mark decoding below.
        std::ifstream ein(std::filesystem::path(pfad->toStdString()), std::ios::binary);
        std::ostringstream inhalt;
        if (ein)
            inhalt << ein.rdbuf();
        if (!ein || ein.bad()) {
            const std::error_code ursache(errno ? errno : EIO, std::generic_category());
            setCodeOk(false);
            setCodeMeldung(QStringLiteral("Die Datei ließ sich nicht lesen (") +
                           Q(Kern::Plattform::SystemfehlerText(ursache)) + QStringLiteral(")."));
            return QtFuture::makeReadyFuture();
        }
        // Text that cannot be decoded becomes an empty input and goes through the same parsing as
        // any other code.
        setCodeEingabe(
            Q(Velmora::Core::Text::FromBytesWithByteOrderMark(inhalt.str()).value_or(std::string())));
        return CodeUebernehmen();
    });
}

} // namespace Ordavin::ViewModels
