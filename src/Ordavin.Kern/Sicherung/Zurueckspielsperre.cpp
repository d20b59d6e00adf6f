#include "Zurueckspielsperre.h"

#include "SicherungsFehler.h"

#include <Ordavin.Kern/Datenbank/BsonHilfen.h>
#include <Ordavin.Kern/Plattform/Rechnername.h>
#include <Velmora.Core/GermanFormat.h>
#include <array>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <utility>

namespace Ordavin::Kern::Sicherung {
namespace {

using Datenbank::BsonDokument;
using Datenbank::MongoDatenbank;
using Datenbank::MongoSammlung;
namespace BsonHilfen = Datenbank::BsonHilfen;

constexpr const char* Kennung = "sperre";

constexpr std::array<std::pair<Zurueckspielschritt, std::string_view>, 4> Schritte{{
    {Zurueckspielschritt::Fuellen, "fuellen"},
    {Zurueckspielschritt::Beiseite, "beiseite"},
    {Zurueckspielschritt::Einsetzen, "einsetzen"},
    {Zurueckspielschritt::Zuruecknehmen, "zuruecknehmen"},
}};

std::string_view SchrittText(Zurueckspielschritt schritt) {
    for (const auto& [wert, text] : Schritte)
        if (wert == schritt)
            return text;
    return "zuruecknehmen";
}

// A step this program does not know (written by a newer one) is undone: that is always possible.
Zurueckspielschritt SchrittAus(const std::optional<std::string>& text) {
    for (const auto& [wert, name] : Schritte)
        if (text == name)
            return wert;
    return Zurueckspielschritt::Zuruecknehmen;
}

MongoSammlung Sammlung(const MongoDatenbank& datenbank) {
    return datenbank.Sammlung(std::string(Zurueckspielsammlung));
}

BsonDokument Filter(const std::string& inhaber) {
    BsonDokument filter;
    BSON_APPEND_UTF8(filter.get(), "_id", Kennung);
    BSON_APPEND_UTF8(filter.get(), "inhaber", inhaber.c_str());
    return filter;
}

void UmzuegeAnhaengen(bson_t* ziel, const char* name, const std::vector<Umzug>& umzuege) {
    bson_t liste;
    BSON_APPEND_ARRAY_BEGIN(ziel, name, &liste);
    for (std::size_t i = 0; i < umzuege.size(); ++i) {
        bson_t eintrag;
        const auto schluessel = std::to_string(i);
        BSON_APPEND_DOCUMENT_BEGIN(&liste, schluessel.c_str(), &eintrag);
        BSON_APPEND_UTF8(&eintrag, "von", umzuege[i].Von.c_str());
        BSON_APPEND_UTF8(&eintrag, "nach", umzuege[i].Nach.c_str());
        bson_append_document_end(&liste, &eintrag);
    }
    bson_append_array_end(ziel, &liste);
}

std::vector<Umzug> UmzuegeAus(const bson_t& dokument, std::string_view name) {
    std::vector<Umzug> umzuege;
    for (const auto& eintrag : BsonHilfen::Liste(dokument, name)) {
        auto von = BsonHilfen::Text(*eintrag.get(), "von");
        auto nach = BsonHilfen::Text(*eintrag.get(), "nach");
        if (von && nach)
            umzuege.push_back({std::move(*von), std::move(*nach)});
    }
    return umzuege;
}

// The run's record and a fresh sign of life; for a new holder also its name, computer and start.
BsonDokument Aenderung(const Zurueckspiellauf* lauf, const std::string* neuerInhaber) {
    BsonDokument aenderung;
    bson_t felder;
    BSON_APPEND_DOCUMENT_BEGIN(aenderung.get(), "$set", &felder);
    if (lauf) {
        BSON_APPEND_UTF8(&felder, "lauf", lauf->Lauf.c_str());
        BSON_APPEND_UTF8(&felder, "schritt", std::string(SchrittText(lauf->Schritt)).c_str());
        UmzuegeAnhaengen(&felder, "beiseite", lauf->Beiseite);
        UmzuegeAnhaengen(&felder, "neu", lauf->Neu);
    }
    if (neuerInhaber) {
        BSON_APPEND_UTF8(&felder, "inhaber", neuerInhaber->c_str());
        BSON_APPEND_UTF8(&felder, "rechner", Plattform::Rechnername().c_str());
        BSON_APPEND_BOOL(&felder, "aufgegeben", false);
    }
    bson_append_document_end(aenderung.get(), &felder);
    BSON_APPEND_DOCUMENT_BEGIN(aenderung.get(), "$currentDate", &felder);
    BSON_APPEND_BOOL(&felder, "lebenszeichen", true);
    if (neuerInhaber)
        BSON_APPEND_BOOL(&felder, "seit", true);
    bson_append_document_end(aenderung.get(), &felder);
    return aenderung;
}

std::optional<std::int64_t> Millisekunden(const bson_t& dokument, const char* name) {
    bson_iter_t it;
    if (!bson_iter_init_find(&it, &dokument, name) || !BSON_ITER_HOLDS_DATE_TIME(&it))
        return std::nullopt;
    return bson_iter_date_time(&it);
}

// The server's clock, so that the age of a sign of life does not depend on this computer's clock.
std::int64_t Serverzeit(const MongoDatenbank& datenbank, std::stop_token stop) {
    const auto antwort =
        datenbank.Verbindung().Befehl("admin", BsonDokument::AusJson(R"({"hello": 1})"), stop);
    if (const auto zeit = Millisekunden(*antwort.get(), "localTime"))
        return *zeit;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Lets the heartbeat thread wait for its next beat or for its end, whichever comes first.
bool Warten(std::mutex& mutex, std::condition_variable_any& wecker, std::stop_token stop) {
    std::unique_lock lock(mutex);
    wecker.wait_for(lock, stop, Zurueckspielsperre::Takt, [] { return false; });
    return !stop.stop_requested();
}

std::string Ortszeit(Velmora::Core::Instant zeitpunkt) {
    const auto sekunden = static_cast<std::time_t>(
        std::chrono::duration_cast<std::chrono::seconds>(zeitpunkt.time_since_epoch()).count());
    std::tm teile{};
    if (!::localtime_r(&sekunden, &teile))
        return {};
    const std::chrono::year_month_day tag{std::chrono::year(teile.tm_year + 1900),
                                          std::chrono::month(static_cast<unsigned>(teile.tm_mon + 1)),
                                          std::chrono::day(static_cast<unsigned>(teile.tm_mday))};
    return Velmora::Core::GermanFormat::Date(tag) + " um " +
           Velmora::Core::GermanFormat::ShortTime({teile.tm_hour, teile.tm_min, teile.tm_sec}) + " Uhr";
}

} // namespace

struct Zurueckspielsperre::Puls {
    std::mutex mutex;
    std::condition_variable_any wecker;
    std::atomic<bool> verloren{false};
};

Zurueckspielsperre::Zurueckspielsperre(const MongoDatenbank& datenbank, std::string inhaber)
    : datenbank_(datenbank), inhaber_(std::move(inhaber)), puls_(std::make_shared<Puls>()) {
    // A beat refreshes the sign of life; one that finds the lock no longer this holder's marks it lost. A
    // failed beat changes nothing: the work of the run fails on the same connection.
    faden_ = std::jthread(
        [sammlung = Sammlung(datenbank_), filter = Filter(inhaber_), puls = puls_](std::stop_token stop) {
            const auto aenderung = BsonDokument::AusJson(R"({"$currentDate": {"lebenszeichen": true}})");
            while (Warten(puls->mutex, puls->wecker, stop)) {
                try {
                    if (sammlung.Aktualisieren(filter, aenderung, false, {}) == 0) {
                        puls->verloren = true;
                        return;
                    }
                } catch (...) {
                    // A beat that fails is tried again at the next; only a lock that is gone ends the beat.
                }
            }
        });
}

Zurueckspielsperre::~Zurueckspielsperre() {
    faden_ = {};
    if (!frei_)
        Aufgeben();
}

std::optional<Zurueckspielsperre::Vorgefunden> Zurueckspielsperre::Lesen(const MongoDatenbank& datenbank,
                                                                         std::stop_token stop) {
    BsonDokument filter;
    BSON_APPEND_UTF8(filter.get(), "_id", Kennung);
    const auto dokument = Sammlung(datenbank).FindenEins(filter, BsonDokument(), stop);
    if (!dokument)
        return std::nullopt;
    const bson_t& d = *dokument->get();
    Vorgefunden gefunden;
    gefunden.Lauf.Lauf = BsonHilfen::Text(d, "lauf").value_or("");
    gefunden.Lauf.Schritt = SchrittAus(BsonHilfen::Text(d, "schritt"));
    gefunden.Lauf.Beiseite = UmzuegeAus(d, "beiseite");
    gefunden.Lauf.Neu = UmzuegeAus(d, "neu");
    gefunden.Rechner = BsonHilfen::Text(d, "rechner").value_or("");
    gefunden.Seit = BsonHilfen::Zeitpunkt(d, "seit");
    gefunden.Inhaber = BsonHilfen::Text(d, "inhaber");
    gefunden.Lebenszeichen = Millisekunden(d, "lebenszeichen");
    const auto frist = std::chrono::duration_cast<std::chrono::milliseconds>(Frist).count();
    gefunden.Lebt = !BsonHilfen::Flagge(d, "aufgegeben") && gefunden.Lebenszeichen &&
                    Serverzeit(datenbank, stop) - *gefunden.Lebenszeichen <= frist;
    return gefunden;
}

std::unique_ptr<Zurueckspielsperre> Zurueckspielsperre::Anlegen(const MongoDatenbank& datenbank,
                                                                const Zurueckspiellauf& lauf,
                                                                std::stop_token stop) {
    const auto inhaber = Datenbank::NeueObjectId();
    // The upsert creates the document with the _id of the filter, or fails on the unique _id when another
    // holder's document is there: one request decides, whoever else tries at the same time.
    try {
        Sammlung(datenbank).Aktualisieren(Filter(inhaber), Aenderung(&lauf, &inhaber), true, stop);
    } catch (const Datenbank::MongoFehler& fehler) {
        if (fehler.Code() == 11000)
            return nullptr;
        throw;
    }
    return std::make_unique<Zurueckspielsperre>(datenbank, inhaber);
}

std::unique_ptr<Zurueckspielsperre> Zurueckspielsperre::Uebernehmen(const MongoDatenbank& datenbank,
                                                                    const Vorgefunden& vorgefunden,
                                                                    std::stop_token stop) {
    // Only the lock as it was found: a holder that gave a sign of life since, or another workstation that
    // took it over first, makes the filter miss.
    BsonDokument filter;
    BSON_APPEND_UTF8(filter.get(), "_id", Kennung);
    bson_t fehlt;
    if (vorgefunden.Inhaber) {
        BSON_APPEND_UTF8(filter.get(), "inhaber", vorgefunden.Inhaber->c_str());
    } else {
        BSON_APPEND_DOCUMENT_BEGIN(filter.get(), "inhaber", &fehlt);
        BSON_APPEND_BOOL(&fehlt, "$exists", false);
        bson_append_document_end(filter.get(), &fehlt);
    }
    if (vorgefunden.Lebenszeichen) {
        BSON_APPEND_DATE_TIME(filter.get(), "lebenszeichen", *vorgefunden.Lebenszeichen);
    } else {
        BSON_APPEND_DOCUMENT_BEGIN(filter.get(), "lebenszeichen", &fehlt);
        BSON_APPEND_BOOL(&fehlt, "$exists", false);
        bson_append_document_end(filter.get(), &fehlt);
    }
    const auto inhaber = Datenbank::NeueObjectId();
    if (Sammlung(datenbank).Aktualisieren(filter, Aenderung(nullptr, &inhaber), false, stop) == 0)
        return nullptr;
    return std::make_unique<Zurueckspielsperre>(datenbank, inhaber);
}

void Zurueckspielsperre::Schritt(const Zurueckspiellauf& lauf) {
    if (Sammlung(datenbank_).Aktualisieren(Filter(inhaber_), Aenderung(&lauf, nullptr), false, {}) == 0)
        puls_->verloren = true;
    Gehalten();
}

void Zurueckspielsperre::Gehalten() const {
    if (puls_->verloren)
        throw SicherungsFehler(
            "Das Zurückspielen ist abgebrochen: Ein anderer Arbeitsplatz hat es nach zwei Minuten ohne "
            "Lebenszeichen von hier übernommen und führt es dort zu Ende oder nimmt es zurück.");
}

void Zurueckspielsperre::Freigeben() {
    faden_ = {};
    // Dropping the collection ends the lock in one step; a lock another has taken over stays theirs.
    BsonDokument filter;
    BSON_APPEND_UTF8(filter.get(), "_id", Kennung);
    const auto dokument = Sammlung(datenbank_).FindenEins(filter, BsonDokument(), {});
    if (dokument && BsonHilfen::Text(*dokument->get(), "inhaber") == inhaber_)
        Sammlung(datenbank_).Verwerfen({});
    frei_ = true;
}

void Zurueckspielsperre::Aufgeben() noexcept {
    try {
        Sammlung(datenbank_)
            .Aktualisieren(Filter(inhaber_), BsonDokument::AusJson(R"({"$set": {"aufgegeben": true}})"),
                           false, {});
    } catch (...) {
        // Then the lock counts as given up once its sign of life is older than the time limit.
    }
}

std::string Herkunft(const Zurueckspielsperre::Vorgefunden& vorgefunden) {
    std::string teile;
    if (const auto zeit = vorgefunden.Seit ? Ortszeit(*vorgefunden.Seit) : std::string(); !zeit.empty())
        teile = "begonnen am " + zeit;
    if (!vorgefunden.Rechner.empty())
        teile += (teile.empty() ? "auf „" : " auf „") + vorgefunden.Rechner + "“";
    return teile.empty() ? std::string() : " (" + teile + ")";
}

} // namespace Ordavin::Kern::Sicherung
