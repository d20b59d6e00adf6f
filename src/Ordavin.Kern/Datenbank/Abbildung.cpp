#include "Abbildung.h"

#include "BsonHilfen.h"

#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/Record.h>
#include <array>
#include <charconv>
#include <cstddef>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Ordavin::Kern::Datenbank::Abbildung {
namespace {

using namespace Ordavin::Kern::Modell;
using Velmora::Core::Instant;
using Velmora::Core::MemberKind;
using Velmora::Core::RecordDescription;
using Velmora::Core::ZeroInstant;

// A record is stored as the members of its description, in declared order, each under its name
// with a lower-case first letter ("BehandlerId" as "behandlerId"); the member "Id" is the document
// key `_id`, every other id is a plain text. A missing or unreadable member reads as the member's
// default in a new record. What a record's stored form has beyond that, member by member:

/// Stored under another name.
template <typename Zeiger> struct Gespeichert {
    Zeiger Mitglied;
    std::string_view Name;
};
template <typename Zeiger> Gespeichert(Zeiger, std::string_view) -> Gespeichert<Zeiger>;

/// A missing member reads as this value rather than as the default of a new record.
template <typename Zeiger, typename W> struct Vorgabe {
    Zeiger Mitglied;
    W Wert;
};
template <typename Zeiger, typename W> Vorgabe(Zeiger, W) -> Vorgabe<Zeiger, W>;

/// Not written when it has this value.
template <typename Zeiger, typename W> struct Ausgelassen {
    Zeiger Mitglied;
    W Wert;
};
template <typename Zeiger, typename W> Ausgelassen(Zeiger, W) -> Ausgelassen<Zeiger, W>;

/// An optional sub-record stored like an empty one when it is absent, and read back as present.
template <typename Zeiger> struct ImmerDa {
    Zeiger Mitglied;
};
template <typename Zeiger> ImmerDa(Zeiger) -> ImmerDa<Zeiger>;

/// A text computed from the record, stored after the member and never read.
template <typename Zeiger, typename Text> struct Danach {
    Zeiger Mitglied;
    std::string_view Name;
    Text Berechnen;
};
template <typename Zeiger, typename Text> Danach(Zeiger, std::string_view, Text) -> Danach<Zeiger, Text>;

/// Read by a reader of its own (document, stored name) instead of the one for its type.
template <typename Zeiger, typename Leser> struct Gelesen {
    Zeiger Mitglied;
    Leser Lesen;
};
template <typename Zeiger, typename Leser> Gelesen(Zeiger, Leser) -> Gelesen<Zeiger, Leser>;

template <typename R> struct Speicherform {
    static constexpr std::tuple<> Ausnahmen{};
};

template <> struct Speicherform<PatientDaten> {
    static constexpr std::tuple Ausnahmen{Gespeichert{&PatientDaten::Postleitzahl, "plz"},
                                          Ausgelassen{&PatientDaten::Geschlecht, Geschlecht::Unbekannt}};
};

template <> struct Speicherform<Rezept> {
    static constexpr std::tuple Ausnahmen{
        ImmerDa{&Rezept::Patient},
        // The key that groups a patient's prescriptions; one without patient is grouped with the
        // other prescriptions without patient data.
        Danach{&Rezept::Patient, "patientSchluessel",
               [](const Rezept& r) { return r.Patient.value_or(PatientDaten{}).Schluessel(); }},
        Vorgabe{&Rezept::Rezeptart, Rezeptart::Neutral},
        Vorgabe{&Rezept::Darreichungsform, Darreichungsform::Unbekannt},
    };
};

template <> struct Speicherform<SmtpZugang> {
    static constexpr std::tuple Ausnahmen{Gespeichert{&SmtpZugang::KennwortVerschluesselt, "kennwort"}};
};

template <> struct Speicherform<Favorit> {
    static constexpr std::tuple Ausnahmen{
        Ausgelassen{&Favorit::Darreichungsform, Darreichungsform::Unbekannt},
        Gespeichert{&Favorit::MussGeprueftWerden, "pruefen"}};
};

template <> struct Speicherform<Versandeintrag> {
    static constexpr std::tuple Ausnahmen{
        Gelesen{&Versandeintrag::Status, [](const bson_t& d, std::string_view n) {
                    // 0 is the entry's own "outcome not yet known", which it is written with; it names no
                    // member but is no damage either, so it stays. A missing status counts as a failed send.
                    if (BsonHilfen::Ganzzahl(d, n) == 0)
                        return VersandStatus{};
                    return BsonHilfen::Aufzaehlung(d, n, VersandStatus::Fehler);
                }}};
};

template <> struct Speicherform<Notiz> {
    // A note belongs to exactly one library article, whose id is the note's key.
    static constexpr std::tuple Ausnahmen{Gespeichert{&Notiz::DokumentId, "_id"}};
};

template <> struct Speicherform<PraxisEinstellungen> {
    // One settings document per practice, under a fixed key.
    static constexpr std::string_view Kennung = "praxis";
    static constexpr std::tuple<> Ausnahmen{};
};

// ---------------------------------------------------------------------------------------------------
// The values, by member type. The writers leave out what carries nothing: empty texts, absent
// values, false flags, empty lists and byte blocks, the zero instant. A member that the document
// does not hold in a form its reader takes keeps the value it has in a new record (or the stored
// form's Vorgabe): absent for optional ones, false for flags.

template <typename R> BsonDokument Dokument(const R& record);
template <typename R> R Datensatz(const bson_t& d);

int Laenge(std::string_view n) {
    return static_cast<int>(n.size());
}

void Geschrieben(bool ok) {
    if (!ok)
        throw std::length_error("BSON-Dokument zu groß");
}

void Schreiben(BsonDokument& d, std::string_view n, std::string_view text) {
    if (!text.empty())
        Geschrieben(
            bson_append_utf8(d.get(), n.data(), Laenge(n), text.data(), static_cast<int>(text.size())));
}
void Lesen(const bson_t& d, std::string_view n, std::string& wert) {
    if (auto text = BsonHilfen::Text(d, n))
        wert = std::move(*text);
}
void Lesen(const bson_t& d, std::string_view n, std::optional<std::string>& wert) {
    wert = BsonHilfen::Text(d, n);
}

void Schreiben(BsonDokument& d, std::string_view n, std::int32_t wert) {
    Geschrieben(bson_append_int32(d.get(), n.data(), Laenge(n), wert));
}
void Lesen(const bson_t& d, std::string_view n, std::int32_t& wert) {
    wert = BsonHilfen::Ganzzahl(d, n).value_or(wert);
}
void Lesen(const bson_t& d, std::string_view n, std::optional<std::int32_t>& wert) {
    wert = BsonHilfen::Ganzzahl(d, n);
}

// Enumerations are stored as their numbers; one that names no member is kept as it is.
template <Velmora::Core::NamedEnum E> void Schreiben(BsonDokument& d, std::string_view n, E wert) {
    Schreiben(d, n, static_cast<std::int32_t>(wert));
}
template <Velmora::Core::NamedEnum E> void Lesen(const bson_t& d, std::string_view n, E& wert) {
    wert = BsonHilfen::Aufzaehlung(d, n, wert);
}

void Schreiben(BsonDokument& d, std::string_view n, std::int64_t wert) {
    Geschrieben(bson_append_int64(d.get(), n.data(), Laenge(n), wert));
}
void Lesen(const bson_t& d, std::string_view n, std::int64_t& wert) {
    wert = BsonHilfen::Lang(d, n).value_or(wert);
}
void Lesen(const bson_t& d, std::string_view n, std::optional<std::int64_t>& wert) {
    wert = BsonHilfen::Lang(d, n);
}

void Schreiben(BsonDokument& d, std::string_view n, const Velmora::Core::Dezimal& wert) {
    // The decimal's own text keeps its scale, so 1.50 is stored as 1.50.
    bson_decimal128_t dezimal;
    if (!bson_decimal128_from_string(wert.ToString().c_str(), &dezimal))
        throw Velmora::Core::DezimalFehler("Dezimalzahl außerhalb des Wertebereichs");
    Geschrieben(bson_append_decimal128(d.get(), n.data(), Laenge(n), &dezimal));
}
void Lesen(const bson_t& d, std::string_view n, std::optional<Velmora::Core::Dezimal>& wert) {
    wert = BsonHilfen::Dezimal(d, n);
}

// Layout measures are single precision; seven significant digits are all a float holds, and they
// store 12.3 as 12.3 rather than as 12.30000019.
void Schreiben(BsonDokument& d, std::string_view n, float wert) {
    Schreiben(d, n, Velmora::Core::Dezimal::FromDouble(static_cast<double>(wert), 7));
}
// Back from the decimal's text, so that no locale can change the decimal point on the way.
void Lesen(const bson_t& d, std::string_view n, float& wert) {
    const auto dezimal = BsonHilfen::Dezimal(d, n);
    if (!dezimal)
        return;
    const std::string text = dezimal->ToString();
    wert = 0;
    std::from_chars(text.data(), text.data() + text.size(), wert);
}

void Schreiben(BsonDokument& d, std::string_view n, std::chrono::year_month_day datum) {
    Schreiben(d, n, Velmora::Core::Json::DateText(datum));
}
void Lesen(const bson_t& d, std::string_view n, std::chrono::year_month_day& wert) {
    wert = BsonHilfen::Tag(d, n).value_or(wert);
}
void Lesen(const bson_t& d, std::string_view n, std::optional<std::chrono::year_month_day>& wert) {
    wert = BsonHilfen::Tag(d, n);
}

void Schreiben(BsonDokument& d, std::string_view n, Velmora::Core::TimeOfDay zeit) {
    Schreiben(d, n, Velmora::Core::Json::TimeText(zeit));
}
void Lesen(const bson_t& d, std::string_view n, Velmora::Core::TimeOfDay& wert) {
    wert = BsonHilfen::Zeit(d, n).value_or(wert);
}

// Whole milliseconds; the part below is dropped, toward the earlier millisecond also before 1970.
void Schreiben(BsonDokument& d, std::string_view n, Instant zeitpunkt) {
    if (zeitpunkt == ZeroInstant)
        return;
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(zeitpunkt).time_since_epoch().count();
    Geschrieben(bson_append_date_time(d.get(), n.data(), Laenge(n), ms));
}
void Lesen(const bson_t& d, std::string_view n, Instant& wert) {
    wert = BsonHilfen::Zeitpunkt(d, n).value_or(wert);
}
void Lesen(const bson_t& d, std::string_view n, std::optional<Instant>& wert) {
    wert = BsonHilfen::Zeitpunkt(d, n);
}

// Flags are stored only when set; a missing flag reads as false.
void Schreiben(BsonDokument& d, std::string_view n, bool wert) {
    if (wert)
        Geschrieben(bson_append_bool(d.get(), n.data(), Laenge(n), true));
}
void Lesen(const bson_t& d, std::string_view n, bool& wert) {
    wert = BsonHilfen::Flagge(d, n);
}

void Schreiben(BsonDokument& d, std::string_view n, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty())
        Geschrieben(bson_append_binary(d.get(), n.data(), Laenge(n), BSON_SUBTYPE_BINARY, bytes.data(),
                                       static_cast<std::uint32_t>(bytes.size())));
}
void Lesen(const bson_t& d, std::string_view n, std::optional<std::vector<std::uint8_t>>& wert) {
    wert = BsonHilfen::Bytes(d, n);
}

// Sub-records as documents, lists of them as arrays of documents; an empty one is left out.
template <Velmora::Core::DescribedRecord R>
void Schreiben(BsonDokument& d, std::string_view n, const R& wert) {
    BsonHilfen::Mit(d, n, Dokument(wert));
}
template <Velmora::Core::DescribedRecord R>
void Lesen(const bson_t& d, std::string_view n, std::optional<R>& wert) {
    if (const auto unter = BsonHilfen::Unterdokument(d, n))
        wert = Datensatz<R>(*unter->get());
}

template <Velmora::Core::DescribedRecord R>
void Schreiben(BsonDokument& d, std::string_view n, const std::vector<R>& werte) {
    std::vector<BsonDokument> dokumente;
    dokumente.reserve(werte.size());
    for (const auto& wert : werte)
        dokumente.push_back(Dokument(wert));
    BsonHilfen::Mit(d, n, dokumente);
}
template <Velmora::Core::DescribedRecord R>
void Lesen(const bson_t& d, std::string_view n, std::vector<R>& werte) {
    werte.clear();
    for (const auto& eintrag : BsonHilfen::Liste(d, n))
        werte.push_back(Datensatz<R>(*eintrag.get()));
}

// Absent values are left out.
template <typename T> void Schreiben(BsonDokument& d, std::string_view n, const std::optional<T>& wert) {
    if (wert)
        Schreiben(d, n, *wert);
}

// ---------------------------------------------------------------------------------------------------
// Both directions, derived from the description and the stored form.

template <typename Art, template <typename...> class Vorlage> constexpr bool IstEine = false;
template <template <typename...> class Vorlage, typename... A>
constexpr bool IstEine<Vorlage<A...>, Vorlage> = true;

template <typename R, std::size_t I>
constexpr const auto& MitgliedNr = std::get<I>(RecordDescription<R>::Members);

// The declared name with a lower-case first letter, held for the life of the program.
template <typename R, std::size_t I>
constexpr auto KleinerName = [] {
    constexpr std::string_view name = MitgliedNr<R, I>.Name;
    std::array<char, name.size()> zeichen{};
    for (std::size_t i = 0; i < name.size(); ++i)
        zeichen[i] = name[i];
    if (zeichen[0] >= 'A' && zeichen[0] <= 'Z')
        zeichen[0] = static_cast<char>(zeichen[0] - 'A' + 'a');
    return zeichen;
}();

// Calls `tun` with each exception of the record's stored form that concerns the member.
template <typename R, typename Zeiger, typename Tun> void JedeAusnahme(Zeiger mitglied, Tun tun) {
    const auto eine = [&](const auto& ausnahme) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(ausnahme.Mitglied)>, Zeiger>)
            if (ausnahme.Mitglied == mitglied)
                tun(ausnahme);
    };
    std::apply([&](const auto&... ausnahmen) { (eine(ausnahmen), ...); }, Speicherform<R>::Ausnahmen);
}

template <typename R, std::size_t I> std::string_view GespeicherterName() {
    constexpr const auto& mitglied = MitgliedNr<R, I>;
    if (mitglied.Name == "Id")
        return "_id";
    std::string_view name(KleinerName<R, I>.data(), KleinerName<R, I>.size());
    JedeAusnahme<R>(mitglied.Pointer, [&](const auto& ausnahme) {
        if constexpr (IstEine<std::remove_cvref_t<decltype(ausnahme)>, Gespeichert>)
            name = ausnahme.Name;
    });
    return name;
}

template <typename R, std::size_t I> void MitgliedSchreiben(BsonDokument& d, const R& record) {
    constexpr const auto& mitglied = MitgliedNr<R, I>;
    const auto& wert = record.*(mitglied.Pointer);
    using Wert = std::remove_cvref_t<decltype(wert)>;
    const std::string_view name = GespeicherterName<R, I>();
    if constexpr (std::is_same_v<Wert, std::optional<std::string>>)
        if (name == "_id") {
            if (wert)
                BsonHilfen::Mit(d, name, BsonHilfen::KennungWert(*wert));
            return;
        }
    bool schreiben = true;
    JedeAusnahme<R>(mitglied.Pointer, [&](const auto& ausnahme) {
        if constexpr (IstEine<std::remove_cvref_t<decltype(ausnahme)>, Ausgelassen>)
            schreiben = schreiben && wert != ausnahme.Wert;
    });
    if (schreiben)
        Schreiben(d, name, wert);
    JedeAusnahme<R>(mitglied.Pointer, [&](const auto& ausnahme) {
        if constexpr (IstEine<std::remove_cvref_t<decltype(ausnahme)>, Danach>)
            Schreiben(d, ausnahme.Name, ausnahme.Berechnen(record));
    });
}

template <typename R, std::size_t I> void MitgliedLesen(const bson_t& d, R& record) {
    constexpr const auto& mitglied = MitgliedNr<R, I>;
    auto& wert = record.*(mitglied.Pointer);
    using Wert = std::remove_cvref_t<decltype(wert)>;
    const std::string_view name = GespeicherterName<R, I>();
    if constexpr (std::is_same_v<Wert, std::optional<std::string>>)
        if (name == "_id") {
            wert = BsonHilfen::Kennung(d);
            return;
        }
    bool eigenerLeser = false;
    JedeAusnahme<R>(mitglied.Pointer, [&](const auto& ausnahme) {
        using Ausnahme = std::remove_cvref_t<decltype(ausnahme)>;
        if constexpr (IstEine<Ausnahme, Vorgabe>)
            wert = ausnahme.Wert;
        else if constexpr (IstEine<Ausnahme, ImmerDa>)
            (record.*(ausnahme.Mitglied)).emplace();
        else if constexpr (IstEine<Ausnahme, Gelesen>) {
            wert = ausnahme.Lesen(d, name);
            eigenerLeser = true;
        }
    });
    if (!eigenerLeser)
        Lesen(d, name, wert);
}

template <typename R, typename Tun> void JedesGespeicherteMitglied(Tun tun) {
    constexpr auto anzahl = std::tuple_size_v<std::remove_cvref_t<decltype(RecordDescription<R>::Members)>>;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        const auto eines = [&]<std::size_t N>(std::integral_constant<std::size_t, N> nr) {
            if constexpr (MitgliedNr<R, N>.Kind != MemberKind::Derived)
                tun(nr);
        };
        (eines(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<anzahl>{});
}

template <typename R> BsonDokument Dokument(const R& record) {
    BsonDokument d;
    if constexpr (requires { Speicherform<R>::Kennung; })
        Schreiben(d, "_id", Speicherform<R>::Kennung);
    JedesGespeicherteMitglied<R>([&](auto nr) { MitgliedSchreiben<R, decltype(nr)::value>(d, record); });
    return d;
}

template <typename R> R Datensatz(const bson_t& d) {
    R record;
    JedesGespeicherteMitglied<R>([&](auto nr) { MitgliedLesen<R, decltype(nr)::value>(d, record); });
    return record;
}

} // namespace

BsonDokument MitId(const std::optional<std::string>& id) {
    BsonDokument d;
    if (id)
        BsonHilfen::Mit(d, "_id", BsonHilfen::KennungWert(*id));
    return d;
}

BsonDokument ZuBson(const PatientDaten& patient) {
    return Dokument(patient);
}
BsonDokument ZuBson(const Position& position) {
    return Dokument(position);
}
BsonDokument ZuBson(const RezepturVerweis& rezeptur) {
    return Dokument(rezeptur);
}
BsonDokument ZuBson(const Rezept& rezept) {
    return Dokument(rezept);
}
BsonDokument ZuBson(const Behandler& behandler) {
    return Dokument(behandler);
}
BsonDokument ZuBson(const Empfaenger& empfaenger) {
    return Dokument(empfaenger);
}
BsonDokument ZuBson(const Textbaustein& textbaustein) {
    return Dokument(textbaustein);
}
BsonDokument ZuBson(const Favorit& favorit) {
    return Dokument(favorit);
}
BsonDokument ZuBson(const Versandeintrag& eintrag) {
    return Dokument(eintrag);
}
BsonDokument ZuBson(const Drucklayout& layout) {
    return Dokument(layout);
}
BsonDokument ZuBson(const Notiz& notiz) {
    return Dokument(notiz);
}
BsonDokument ZuBson(const PraxisEinstellungen& einstellungen) {
    return Dokument(einstellungen);
}
std::optional<BsonDokument> ZuBson(const Praxisdaten& praxis) {
    auto d = Dokument(praxis);
    if (bson_empty(d.get()))
        return std::nullopt;
    return d;
}

PatientDaten PatientAusBson(const bson_t* d) {
    return d ? Datensatz<PatientDaten>(*d) : PatientDaten{};
}
Position PositionAusBson(const bson_t& d) {
    return Datensatz<Position>(d);
}
RezepturVerweis RezepturAusBson(const bson_t& d) {
    return Datensatz<RezepturVerweis>(d);
}
Rezept RezeptAusBson(const bson_t& d) {
    return Datensatz<Rezept>(d);
}
Behandler BehandlerAusBson(const bson_t& d) {
    return Datensatz<Behandler>(d);
}
Empfaenger EmpfaengerAusBson(const bson_t& d) {
    return Datensatz<Empfaenger>(d);
}
Textbaustein TextbausteinAusBson(const bson_t& d) {
    return Datensatz<Textbaustein>(d);
}
Favorit FavoritAusBson(const bson_t& d) {
    return Datensatz<Favorit>(d);
}
Versandeintrag VersandAusBson(const bson_t& d) {
    return Datensatz<Versandeintrag>(d);
}
Drucklayout DrucklayoutAusBson(const bson_t& d) {
    return Datensatz<Drucklayout>(d);
}
Notiz NotizAusBson(const bson_t& d) {
    return Datensatz<Notiz>(d);
}
Praxisdaten PraxisdatenAusBson(const bson_t* d) {
    return d ? Datensatz<Praxisdaten>(*d) : Praxisdaten{};
}
PraxisEinstellungen EinstellungenAusBson(const bson_t* d) {
    return d ? Datensatz<PraxisEinstellungen>(*d) : PraxisEinstellungen{};
}

} // namespace Ordavin::Kern::Datenbank::Abbildung
