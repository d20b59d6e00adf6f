#pragma once

#include "Ablagen.h"
#include "MongoVerbindung.h"
#include "PraxisschluesselAblage.h"
#include "RezeptAblage.h"
#include "StammdatenAblage.h"
#include "Verbindungsangaben.h"

#include <Ordavin.Kern/Modell/Behandler.h>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace Ordavin::Kern::Datenbank {

/// The open practice database: owns the client and one store per collection.
class Datenbank {
public:
    explicit Datenbank(const Verbindungsangaben& angaben);
    Datenbank(std::unique_ptr<MongoVerbindung> verbindung, std::string datenbankname);
    Datenbank(const Datenbank&) = delete;
    Datenbank& operator=(const Datenbank&) = delete;
    ~Datenbank();

    /// A client from a connection string, named "Ordavin" to the server unless the string names an
    /// application. Throws std::invalid_argument for a malformed string.
    static std::unique_ptr<MongoVerbindung> Client(const std::string& verbindungstext);

    /// How long the set-up waits for an index build that outlasts a connection's usual answer time: a
    /// build over a collection that was just refilled (a restore) keeps its request waiting until it
    /// ends. The client library's own five minutes.
    static constexpr std::chrono::milliseconds IndexAntwortzeit{std::chrono::minutes(5)};

    const MongoVerbindung& Verbindung() const { return *verbindung_; }
    const std::string& Db() const { return datenbankname_; }
    MongoSammlung Sammlung(std::string name) const {
        return MongoSammlung(*verbindung_, datenbankname_, std::move(name));
    }

    const RezeptAblage& Rezepte() const { return rezepte_; }
    const StammdatenAblage<Modell::Behandler>& Behandler() const { return behandler_; }
    const StammdatenAblage<Modell::Empfaenger>& Empfaenger() const { return empfaenger_; }
    const StammdatenAblage<Modell::Textbaustein>& Textbausteine() const { return textbausteine_; }
    const StammdatenAblage<Modell::Favorit>& Favoriten() const { return favoriten_; }
    const VersandAblage& Versand() const { return versand_; }
    const NotizAblage& Notizen() const { return notizen_; }
    const EinstellungenAblage& Einstellungen() const { return einstellungen_; }
    const PraxisschluesselAblage& Praxisschluessel() const { return praxisschluessel_; }
    const StammdatenAblage<Modell::Drucklayout>& Drucklayouts() const { return drucklayouts_; }

    /// Checks that the database answers and may be used, then sets it up. Returns the German sentence
    /// for the usual failures (login, rights, no server, other database errors), nothing when ready.
    std::optional<std::string> PruefenUndEinrichten(std::stop_token stop) const;

    /// Creates the indexes and writes the schema document; every failure reaches the caller. An index
    /// build that outlasts the usual answer time is waited for up to `IndexAntwortzeit`.
    void Einrichten(std::stop_token stop) const;

    /// The sentence shown for a failure of the database client.
    static std::string Meldung(const MongoFehler& fehler, const MongoVerbindung& verbindung);

    // What the set-up sends, open for checks at the BSON level.
    static BsonDokument RezeptIndizes();
    static BsonDokument VersandIndizes();
    static BsonDokument SchemaFilter();
    static BsonDokument SchemaAenderung(Velmora::Core::Instant jetzt);

private:
    void IndizesAnlegen(const std::string& sammlung, const BsonDokument& indizes, std::stop_token stop) const;

    std::unique_ptr<MongoVerbindung> verbindung_;
    std::string datenbankname_;
    RezeptAblage rezepte_;
    StammdatenAblage<Modell::Behandler> behandler_;
    StammdatenAblage<Modell::Empfaenger> empfaenger_;
    StammdatenAblage<Modell::Textbaustein> textbausteine_;
    StammdatenAblage<Modell::Favorit> favoriten_;
    VersandAblage versand_;
    NotizAblage notizen_;
    EinstellungenAblage einstellungen_;
    PraxisschluesselAblage praxisschluessel_;
    StammdatenAblage<Modell::Drucklayout> drucklayouts_;
};

} // namespace Ordavin::Kern::Datenbank
