// The records as they come back from the database: the first byte chooses the kind, the rest is one
// BSON document (anything that is not a valid document with UTF-8 texts is skipped: bson_validate
// lets a string of bad UTF-8 and an embedded document without its closing zero byte pass, which no
// server hands out, so the harness looks at those itself).
// Reading fails only with DezimalFehler; a record read is written back without failing; the document
// written reads back as the same record, except where the stored form cannot tell a value from none
// (an empty text, empty bytes, the zero instant are left out and read as the member's default) and
// for layout measures, which are stored to seven significant digits; and writing the record read back
// gives the same document again.
#include "FuzzCheck.h"

#include <Ordavin.Kern/Datenbank/Abbildung.h>
#include <Velmora.Core/Dezimal.h>
#include <Velmora.Core/Text.h>
#include <charconv>

using namespace Ordavin::Kern;
using namespace Ordavin::Kern::Datenbank;

namespace {

// What bson_validate lets pass unchecked: every text UTF-8, every embedded document and array closed by its
// zero byte, as the BSON format has them.
bool Gueltig(const bson_t& dokument) {
    bson_iter_t it;
    if (!bson_iter_init(&it, &dokument))
        return false;
    while (bson_iter_next(&it)) {
        if (!Velmora::Core::Text::IsValidUtf8(bson_iter_key(&it)))
            return false;
        if (BSON_ITER_HOLDS_UTF8(&it)) {
            std::uint32_t laenge = 0;
            const char* text = bson_iter_utf8(&it, &laenge);
            if (!Velmora::Core::Text::IsValidUtf8(std::string_view(text, laenge)))
                return false;
        } else if (BSON_ITER_HOLDS_DOCUMENT(&it) || BSON_ITER_HOLDS_ARRAY(&it)) {
            std::uint32_t laenge = 0;
            const std::uint8_t* daten = nullptr;
            if (BSON_ITER_HOLDS_DOCUMENT(&it))
                bson_iter_document(&it, &laenge, &daten);
            else
                bson_iter_array(&it, &laenge, &daten);
            bson_t unter;
            if (!bson_init_static(&unter, daten, laenge) || daten[laenge - 1] != 0 || !Gueltig(unter))
                return false;
        }
    }
    return true;
}

std::string Bytes(const BsonDokument& d) {
    return {reinterpret_cast<const char*>(bson_get_data(d.get())), d.get()->len};
}

template <typename T> struct IstVektor : std::false_type {};
template <typename T> struct IstVektor<std::vector<T>> : std::true_type {};

// Whether `nachher`, read from what was written of `vorher`, is what the stored form keeps of it.
template <typename T> bool Gleich(const T& vorher, const T& nachher);
template <typename T> bool Gleich(const std::optional<T>& vorher, const std::optional<T>& nachher);
template <typename T> bool Gleich(const std::vector<T>& vorher, const std::vector<T>& nachher);

bool Gleich(const std::string& vorher, const std::string& nachher) {
    return vorher == nachher || vorher.empty();
}

bool Gleich(float vorher, float nachher) {
    if (vorher == nachher)
        return true;
    const auto text = Velmora::Core::Dezimal::FromDouble(static_cast<double>(vorher), 7).ToString();
    float gerundet = 0;
    std::from_chars(text.data(), text.data() + text.size(), gerundet);
    return gerundet == nachher;
}

bool Gleich(Velmora::Core::Instant vorher, Velmora::Core::Instant nachher) {
    return vorher == nachher || vorher == Velmora::Core::ZeroInstant;
}

template <typename T> bool Gleich(const std::optional<T>& vorher, const std::optional<T>& nachher) {
    if (vorher && nachher)
        return Gleich(*vorher, *nachher);
    if (!vorher)
        return !nachher;
    // Present before, none after: only for what carries nothing.
    if constexpr (std::is_same_v<T, std::string> || IstVektor<T>::value)
        return vorher->empty();
    else if constexpr (std::is_same_v<T, Velmora::Core::Instant>)
        return *vorher == Velmora::Core::ZeroInstant;
    else
        return false;
}

template <typename T> bool Gleich(const std::vector<T>& vorher, const std::vector<T>& nachher) {
    if (vorher.size() != nachher.size())
        return false;
    for (std::size_t i = 0; i < vorher.size(); ++i)
        if (!Gleich(vorher[i], nachher[i]))
            return false;
    return true;
}

template <typename T> bool Gleich(const T& vorher, const T& nachher) {
    if constexpr (Velmora::Core::DescribedRecord<T>) {
        return std::apply(
            [&](const auto&... mitglied) {
                const auto eines = [&](const auto& m) {
                    if constexpr (std::is_member_object_pointer_v<std::decay_t<decltype(m.Pointer)>>)
                        return Gleich(vorher.*(m.Pointer), nachher.*(m.Pointer));
                    else
                        return true;
                };
                return (eines(mitglied) && ...);
            },
            Velmora::Core::RecordDescription<T>::Members);
    } else {
        return vorher == nachher;
    }
}

template <typename T, typename Lesen> void Datensatz(const bson_t& dokument, Lesen lesen) {
    T gelesen;
    try {
        gelesen = lesen(dokument);
    } catch (const Velmora::Core::DezimalFehler&) {
        return;
    }
    const auto speichern = [](const T& wert) {
        try {
            if constexpr (std::is_same_v<T, Modell::Praxisdaten>) {
                auto d = Abbildung::ZuBson(wert);
                return d ? std::move(*d) : BsonDokument();
            } else {
                return Abbildung::ZuBson(wert);
            }
        } catch (const std::exception& fehler) {
            OrdavinFuzz::Finding("a record read cannot be written back: " + OrdavinFuzz::Describe(fehler));
        }
    };
    const auto geschrieben = speichern(gelesen);
    T wieder;
    try {
        wieder = lesen(*geschrieben.get());
    } catch (const Velmora::Core::DezimalFehler& fehler) {
        OrdavinFuzz::Finding("a written record does not read: " + std::string(fehler.what()));
    }
    OrdavinFuzz::Check(Gleich(gelesen, wieder), "read, written and read again differs");
    OrdavinFuzz::Check(Bytes(speichern(wieder)) == Bytes(geschrieben),
                       "writing again gives another document");
}

template <typename T, typename Lesen> void MitZeiger(const bson_t& dokument, Lesen lesen) {
    Datensatz<T>(dokument, [&](const bson_t& d) { return lesen(&d); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return OrdavinFuzz::Run([&] {
        if (size < 1)
            return;
        bson_t dokument;
        if (!bson_init_static(&dokument, data + 1, size - 1))
            return;
        std::size_t stelle = 0;
        if (!bson_validate(
                &dokument,
                static_cast<bson_validate_flags_t>(BSON_VALIDATE_UTF8 | BSON_VALIDATE_UTF8_ALLOW_NULL),
                &stelle) ||
            !Gueltig(dokument))
            return;
        namespace A = Abbildung;
        switch (data[0] % 13) {
        case 0:
            MitZeiger<Modell::PatientDaten>(dokument, A::PatientAusBson);
            break;
        case 1:
            Datensatz<Modell::Position>(dokument, A::PositionAusBson);
            break;
        case 2:
            Datensatz<Modell::RezepturVerweis>(dokument, A::RezepturAusBson);
            break;
        case 3:
            Datensatz<Modell::Rezept>(dokument, A::RezeptAusBson);
            break;
        case 4:
            Datensatz<Modell::Behandler>(dokument, A::BehandlerAusBson);
            break;
        case 5:
            Datensatz<Modell::Empfaenger>(dokument, A::EmpfaengerAusBson);
            break;
        case 6:
            Datensatz<Modell::Textbaustein>(dokument, A::TextbausteinAusBson);
            break;
        case 7:
            Datensatz<Modell::Favorit>(dokument, A::FavoritAusBson);
            break;
        case 8:
            Datensatz<Modell::Versandeintrag>(dokument, A::VersandAusBson);
            break;
        case 9:
            Datensatz<Modell::Drucklayout>(dokument, A::DrucklayoutAusBson);
            break;
        case 10:
            Datensatz<Modell::Notiz>(dokument, A::NotizAusBson);
            break;
        case 11:
            MitZeiger<Modell::Praxisdaten>(dokument, A::PraxisdatenAusBson);
            break;
        default:
            MitZeiger<Modell::PraxisEinstellungen>(dokument, A::EinstellungenAusBson);
            break;
        }
    });
}
