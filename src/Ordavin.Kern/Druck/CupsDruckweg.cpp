#include "CupsDruckweg.h"

#include "DruckFehler.h"
#include "Druckvorlage.h"
#include "VirtuelleDrucker.h"

#include <Ordavin.Kern/Plattform/Systemfehler.h>
#include <Velmora.Core/AtomicFile.h>
#include <Velmora.Core/Cancellation.h>
#include <Velmora.Core/GermanCollation.h>
#include <Velmora.Core/Text.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cups/cups.h>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <unistd.h>

// The PPD interface is marked deprecated, yet a queue's driver names its trays only there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>
#pragma GCC diagnostic pop

namespace Ordavin::Kern::Druck {

using Velmora::Core::OperationCanceled;

struct CupsDruckweg::Belegung {
    std::mutex sperre;
    /// Printer names in lower case: the spooler, too, ignores the case of names.
    std::set<std::string> belegt;
};

namespace {

struct HttpSchliessen {
    void operator()(http_t* http) const { httpClose(http); }
};
using Verbindung = std::unique_ptr<http_t, HttpSchliessen>;

struct ZielFreigeben {
    void operator()(cups_dest_t* ziel) const { cupsFreeDests(1, ziel); }
};
using Ziel = std::unique_ptr<cups_dest_t, ZielFreigeben>;

struct InfoFreigeben {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using ZielInfo = std::unique_ptr<cups_dinfo_t, InfoFreigeben>;

struct IppFreigeben {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppFreigeben>;

class Optionen {
public:
    Optionen() = default;
    Optionen(const Optionen&) = delete;
    Optionen& operator=(const Optionen&) = delete;
    ~Optionen() { cupsFreeOptions(anzahl_, liste_); }

    void Setzen(const std::string& name, const std::string& wert) {
        anzahl_ = cupsAddOption(name.c_str(), wert.c_str(), anzahl_, &liste_);
    }
    int Anzahl() const { return anzahl_; }
    cups_option_t* Liste() const { return liste_; }

private:
    int anzahl_ = 0;
    cups_option_t* liste_ = nullptr;
};

/// One connection per call, so that calls on several threads never share one.
Verbindung Verbinden() {
    return Verbindung(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
}

Ziel Finden(http_t* http, const std::string& name) {
    // Without a name libcups would hand out the default printer.
    if (name.empty())
        return nullptr;
    return Ziel(cupsGetNamedDest(http, name.c_str(), nullptr));
}

std::string Anfuehrung(const std::string& name) {
    return "„" + name + "“";
}

/// A tray and the job option that chooses it.
struct Fach {
    Druckerfach Eintrag;
    const char* Option;
};

std::string Fachname(std::string_view name, const std::string& kennung) {
    const std::string text(Velmora::Core::Text::Trim(Velmora::Core::Text::ToValidUtf8(name)));
    return text.empty() ? "Fach " + kennung : text;
}

/// The driver's trays (the PPD's InputSlot, with the driver's names), else what the printer reports
/// as `media-source-supported`.
std::vector<Fach> FaecherLesen(http_t* http, cups_dest_t* ziel, cups_dinfo_t* info) {
    std::vector<Fach> faecher;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    std::array<char, 1024> datei{};
    time_t geaendert = 0;
    if (cupsGetPPD3(http, ziel->name, &geaendert, datei.data(), datei.size()) == HTTP_STATUS_OK) {
        ppd_file_t* ppd = ppdOpenFile(datei.data());
        ::unlink(datei.data());
        if (ppd) {
            if (const ppd_option_t* option = ppdFindOption(ppd, "InputSlot"))
                for (int i = 0; i < option->num_choices; ++i) {
                    const ppd_choice_t& wahl = option->choices[i];
                    const std::string kennung = wahl.choice;
                    faecher.push_back({{kennung, Fachname(wahl.text, kennung)}, "InputSlot"});
                }
            ppdClose(ppd);
            return faecher;
        }
    }
#pragma GCC diagnostic pop
    if (ipp_attribute_t* quellen = cupsFindDestSupported(http, ziel, info, "media-source"))
        for (int i = 0; i < ippGetCount(quellen); ++i) {
            const char* kennung = ippGetString(quellen, i, nullptr);
            if (!kennung || !*kennung)
                continue;
            const char* name = cupsLocalizeDestValue(http, ziel, info, "media-source", kennung);
            faecher.push_back({{kennung, Fachname(name ? name : "", kennung)}, "media-source"});
        }
    return faecher;
}

/// The spooler's (PWG) name of a paper format; a value outside the enumeration counts as A5.
const char* Medium(Modell::Papierformat format) {
    switch (format) {
    case Modell::Papierformat::A4:
        return "iso_a4_210x297mm";
    case Modell::Papierformat::A6:
        return "iso_a6_105x148mm";
    default:
        return "iso_a5_148x210mm";
    }
}

bool Kann(http_t* http, cups_dest_t* ziel, cups_dinfo_t* info, const char* option, const char* wert) {
    return cupsCheckDestSupported(http, ziel, info, option, wert) != 0;
}

Druckerfaehigkeiten FaehigkeitenLesen(http_t* http, cups_dest_t* ziel, cups_dinfo_t* info) {
    Druckerfaehigkeiten ergebnis;
    for (const Fach& fach : FaecherLesen(http, ziel, info))
        ergebnis.Faecher.push_back(fach.Eintrag);
    for (const auto format : {Modell::Papierformat::A5, Modell::Papierformat::A4, Modell::Papierformat::A6})
        if (Kann(http, ziel, info, CUPS_MEDIA, Medium(format)))
            ergebnis.Formate.push_back(format);
    ergebnis.Beidseitig = Kann(http, ziel, info, CUPS_SIDES, CUPS_SIDES_TWO_SIDED_PORTRAIT) ||
                          Kann(http, ziel, info, CUPS_SIDES, CUPS_SIDES_TWO_SIDED_LANDSCAPE);
    return ergebnis;
}

/// The job options of an order: only a tray the printer names and a paper size it takes are set;
/// otherwise the printer's own setting stays. Always collated, always one-sided.
void OptionenSetzen(Optionen& optionen, const Druckauftrag& auftrag, http_t* http, cups_dest_t* ziel,
                    cups_dinfo_t* info) {
    if (auftrag.Fach) {
        const std::string gewaehlt(Velmora::Core::Text::Trim(*auftrag.Fach));
        for (const Fach& fach : FaecherLesen(http, ziel, info))
            if (fach.Eintrag.Kennung == gewaehlt) {
                optionen.Setzen(fach.Option, fach.Eintrag.Kennung);
                break;
            }
    }
    if (const char* medium = Medium(auftrag.Format); Kann(http, ziel, info, CUPS_MEDIA, medium))
        optionen.Setzen(CUPS_MEDIA, medium);
    optionen.Setzen(CUPS_ORIENTATION,
                    auftrag.Querformat ? CUPS_ORIENTATION_LANDSCAPE : CUPS_ORIENTATION_PORTRAIT);
    optionen.Setzen(CUPS_COPIES, std::to_string(std::clamp(auftrag.Exemplare, 1, 99)));
    optionen.Setzen("multiple-document-handling", "separate-documents-collated-copies");
    optionen.Setzen(CUPS_SIDES, CUPS_SIDES_ONE_SIDED);
}

ipp_t* Anfrage(ipp_op_t operation, const char* uriName, const std::string& uri) {
    ipp_t* anfrage = ippNewRequest(operation);
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.c_str());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return anfrage;
}

/// The job's state, or none when the spooler cannot be asked right now.
std::optional<ipp_jstate_t> Jobzustand(http_t* http, int job, bool& verschwunden) {
    std::array<char, HTTP_MAX_URI> uri{};
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), uri.size(), "ipp", nullptr, "localhost", ippPort(),
                     "/jobs/%d", job);
    ipp_t* anfrage = Anfrage(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri.data());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    const Ipp antwort(cupsDoRequest(http, anfrage, "/"));
    verschwunden = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
    if (!antwort || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return std::nullopt;
    if (ipp_attribute_t* zustand = ippFindAttribute(antwort.get(), "job-state", IPP_TAG_ENUM))
        return static_cast<ipp_jstate_t>(ippGetInteger(zustand, 0));
    return std::nullopt;
}

enum class Warteschlange { Laeuft, Angehalten, Fehlt };

/// Whether the printer's queue runs, is paused, or the printer is gone; a spooler that cannot be asked
/// right now counts as running, so that nothing is reported that the spooler did not say.
Warteschlange Warteschlangenzustand(http_t* http, const std::string& name) {
    std::array<char, HTTP_MAX_URI> uri{};
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), uri.size(), "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.c_str());
    ipp_t* anfrage = Anfrage(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", uri.data());
    ippAddString(anfrage, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state");
    const Ipp antwort(cupsDoRequest(http, anfrage, "/"));
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return Warteschlange::Fehlt;
    if (!antwort)
        return Warteschlange::Laeuft;
    ipp_attribute_t* zustand = ippFindAttribute(antwort.get(), "printer-state", IPP_TAG_ENUM);
    return zustand && ippGetInteger(zustand, 0) == IPP_PSTATE_STOPPED ? Warteschlange::Angehalten
                                                                      : Warteschlange::Laeuft;
}

/// What the spooler said of one job so far: its last state, and whether it was ever being printed.
struct Verlauf {
    std::optional<ipp_jstate_t> zuletzt;
    bool gedruckt = false;
    /// The last state was "pending", seen while the queue was paused.
    bool wartetAngehalten = false;

    void Sehen(std::optional<ipp_jstate_t> zustand) {
        if (!zustand)
            return;
        zuletzt = zustand;
        wartetAngehalten = false;
        gedruckt = gedruckt || zustand == IPP_JSTATE_PROCESSING || zustand == IPP_JSTATE_COMPLETED;
    }
};

const std::string NichtGedruckt =
    " – das Rezept wurde nicht gedruckt. Bitte die Druckerwarteschlange prüfen und noch einmal drucken.";

/// Whether a job that the spooler no longer knows was printed. A spooler that keeps no job history
/// forgets a job as soon as it is printed: one seen printing, or waiting in a running queue, counts as
/// printed. A job last seen held or waiting in a paused queue, or gone with its printer, was thrown
/// away unprinted.
void Verschwunden(http_t* http, const std::string& name, const Verlauf& verlauf) {
    if (verlauf.gedruckt)
        return;
    const auto warteschlange = Warteschlangenzustand(http, name);
    if (warteschlange == Warteschlange::Fehlt)
        throw DruckFehler("Den Drucker " + Anfuehrung(name) +
                          " gibt es nicht mehr; sein Auftrag ist verschwunden und das Rezept wurde "
                          "nicht gedruckt. Bitte einen anderen Drucker wählen und noch einmal drucken.");
    if (warteschlange == Warteschlange::Angehalten || verlauf.zuletzt == IPP_JSTATE_HELD ||
        verlauf.zuletzt == IPP_JSTATE_STOPPED || verlauf.wartetAngehalten)
        throw DruckFehler("Der Auftrag an " + Anfuehrung(name) +
                          " wurde aus der Druckerwarteschlange gelöscht" + NichtGedruckt);
}

/// Waits until the printer works on the job or would: it is printing or done, or it waits in a queue
/// that runs. A held job or a paused queue keeps the wait going until the stop request. A job that
/// the spooler cancels, aborts or drops unprinted is a failure: the prescription is not on paper.
void Uebernahme(http_t* http, const std::string& name, int job, Verlauf& verlauf,
                const std::stop_token& stop) {
    for (;;) {
        Velmora::Core::ThrowIfStopRequested(stop);
        bool verschwunden = false;
        const auto zustand = Jobzustand(http, job, verschwunden);
        verlauf.Sehen(zustand);
        if (zustand == IPP_JSTATE_CANCELED || zustand == IPP_JSTATE_ABORTED)
            throw DruckFehler("Der Auftrag an " + Anfuehrung(name) +
                              " wurde in der Druckerwarteschlange abgebrochen" + NichtGedruckt);
        if (zustand == IPP_JSTATE_PROCESSING || zustand == IPP_JSTATE_COMPLETED)
            return;
        if (verschwunden) {
            Verschwunden(http, name, verlauf);
            return;
        }
        if (zustand == IPP_JSTATE_PENDING) {
            if (Warteschlangenzustand(http, name) == Warteschlange::Laeuft)
                return;
            verlauf.wartetAngehalten = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

/// Waits until the spooler reports the job printed. One it cancels or aborts fails, and so does one
/// that vanishes unprinted; a stopped or held job keeps the wait going until the stop request.
void Ende(http_t* http, const std::string& name, int job, Verlauf& verlauf, const std::stop_token& stop) {
    for (;;) {
        Velmora::Core::ThrowIfStopRequested(stop);
        bool verschwunden = false;
        const auto zustand = Jobzustand(http, job, verschwunden);
        verlauf.Sehen(zustand);
        if (zustand == IPP_JSTATE_CANCELED || zustand == IPP_JSTATE_ABORTED)
            throw DruckFehler("Der Auftrag an " + Anfuehrung(name) +
                              " ließ sich nicht abschließen. Bitte die Druckerwarteschlange prüfen.");
        if (zustand == IPP_JSTATE_COMPLETED)
            return;
        if (verschwunden) {
            Verschwunden(http, name, verlauf);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

/// One job, on its own thread: the printer, the PDF, the job with its options, its hand-over.
void Auftrag(const Druckauftrag& auftrag, const RezeptDokument& dokument, const std::stop_token& stop) {
    const std::string& name = auftrag.Drucker;
    const Verbindung http = Verbinden();
    if (!http)
        throw DruckFehler("Der Drucker " + Anfuehrung(name) +
                          " ist nicht erreichbar. Bitte prüfen, ob er eingeschaltet und mit dem Rechner "
                          "verbunden ist.");
    const Ziel ziel = Finden(http.get(), name);
    if (!ziel)
        throw DruckFehler("Den Drucker " + Anfuehrung(name) +
                          " gibt es auf diesem Rechner nicht (mehr). Bitte einen anderen Drucker wählen.");
    const ZielInfo info(cupsCopyDestInfo(http.get(), ziel.get()));
    if (!info)
        throw DruckFehler(
            "Der Druckertreiber von " + Anfuehrung(name) +
            " antwortet nicht. Bitte den Drucker in den Druckereinstellungen des Systems prüfen.");
    Optionen optionen;
    OptionenSetzen(optionen, auftrag, http.get(), ziel.get(), info.get());

    // The whole PDF is made before the job starts, so a failure here never leaves half a job behind.
    const QByteArray pdf = dokument.Dokument().Pdf();
    Velmora::Core::ThrowIfStopRequested(stop);
    const std::string_view daten(pdf.constData(), static_cast<std::size_t>(pdf.size()));

    if (auftrag.Ausgabedatei) {
        try {
            Velmora::Core::WriteFileAtomically(*auftrag.Ausgabedatei, daten);
        } catch (const Velmora::Core::AtomicFileError& fehler) {
            throw DruckFehler("Das PDF ließ sich nicht als " + Anfuehrung(*auftrag.Ausgabedatei) +
                                  " speichern (" + Plattform::SystemfehlerText(fehler.Code()) +
                                  "). Bitte einen anderen Ordner wählen.",
                              std::current_exception());
        }
        return;
    }

    int job = 0;
    if (cupsCreateDestJob(http.get(), ziel.get(), info.get(), &job, auftrag.Titel.c_str(), optionen.Anzahl(),
                          optionen.Liste()) != IPP_STATUS_OK)
        throw DruckFehler("Der Drucker " + Anfuehrung(name) +
                          " nimmt gerade keinen Auftrag an. Bitte die Druckerwarteschlange prüfen und noch "
                          "einmal drucken.");
    try {
        Velmora::Core::ThrowIfStopRequested(stop);
        if (cupsStartDestDocument(http.get(), ziel.get(), info.get(), job, auftrag.Titel.c_str(),
                                  CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE ||
            cupsWriteRequestData(http.get(), daten.data(), daten.size()) != HTTP_STATUS_CONTINUE)
            throw DruckFehler(
                "Der Drucker " + Anfuehrung(name) +
                " hat den Druck abgebrochen. Bitte den Drucker prüfen und noch einmal drucken.");
        if (cupsFinishDestDocument(http.get(), ziel.get(), info.get()) != IPP_STATUS_OK)
            throw DruckFehler("Der Auftrag an " + Anfuehrung(name) +
                              " ließ sich nicht abschließen. Bitte die Druckerwarteschlange prüfen.");
        Verlauf verlauf;
        Uebernahme(http.get(), name, job, verlauf, stop);
        if (auftrag.BisGedruckt)
            Ende(http.get(), name, job, verlauf, stop);
    } catch (...) {
        // A stopped or failed job must not print later on its own.
        cupsCancelDestJob(http.get(), ziel.get(), job);
        throw;
    }
}

/// What reaches the caller: print failures and stops as they are, everything else as a print failure.
[[noreturn]] void Weitergeben(const std::exception_ptr& fehler, const std::string& name) {
    try {
        std::rethrow_exception(fehler);
    } catch (const DruckFehler&) {
        throw;
    } catch (const OperationCanceled&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw DruckFehler(
            "Für den Druck fehlt Arbeitsspeicher. Bitte andere Programme schließen und noch einmal "
            "drucken.",
            std::current_exception());
    } catch (const std::exception& e) {
        throw DruckFehler(
            "Das Drucksystem CUPS hat den Auftrag für " + Anfuehrung(name) + " nicht angenommen (" +
                e.what() +
                "). Bitte in den Druckereinstellungen des Systems prüfen, ob der Drucker bereit ist.",
            std::current_exception());
    }
}

/// Runs a question to the spooler on a thread of its own and waits at most `frist` for it: a spooler
/// that takes connections but never answers would keep libcups waiting for minutes. The thread runs
/// on by itself until libcups gives up.
template <class T>
T MitFrist(std::function<T()> frage, std::chrono::milliseconds frist, const std::string& meldung) {
    struct Stand {
        std::mutex sperre;
        std::condition_variable fertigMeldung;
        bool fertig = false;
        std::optional<T> wert;
        std::exception_ptr fehler;
    };
    auto stand = std::make_shared<Stand>();
    std::thread([stand, frage = std::move(frage)] {
        std::optional<T> wert;
        std::exception_ptr fehler;
        try {
            wert = frage();
        } catch (...) {
            fehler = std::current_exception();
        }
        {
            const std::lock_guard sperre(stand->sperre);
            stand->wert = std::move(wert);
            stand->fehler = fehler;
            stand->fertig = true;
        }
        stand->fertigMeldung.notify_all();
    }).detach();
    std::unique_lock sperre(stand->sperre);
    if (!stand->fertigMeldung.wait_for(sperre, frist, [&] { return stand->fertig; }))
        throw DruckFehler(meldung);
    if (stand->fehler)
        std::rethrow_exception(stand->fehler);
    return std::move(*stand->wert);
}

/// What the caller and the job's thread share about one job.
struct Lauf {
    std::mutex sperre;
    std::condition_variable_any fertigMeldung;
    bool fertig = false;
    std::exception_ptr fehler;
    /// The caller gave up waiting: the job's thread frees the printer when it ends.
    bool spaetFreigeben = false;
};

} // namespace

std::vector<std::string> Druckerfaehigkeiten::Formatnamen() const {
    std::vector<std::string> namen;
    for (const auto format : Formate)
        namen.push_back(Papierformate::Name(format));
    return namen;
}

std::unique_ptr<IDruckweg> Druckwege::FuerDiesenRechner() {
    return std::make_unique<CupsDruckweg>();
}

/// The printer list, asked without a limit of its own.
static std::vector<Drucker> DruckerFragen() {
    std::vector<Drucker> liste;
    const Verbindung http = Verbinden();
    if (!http)
        return liste;
    cups_dest_t* ziele = nullptr;
    const int anzahl = cupsGetDests2(http.get(), &ziele);
    for (int i = 0; i < anzahl; ++i) {
        const cups_dest_t& ziel = ziele[i];
        // Instances are the user's saved option sets of a queue, not printers of their own.
        if (ziel.instance || !ziel.name || !*ziel.name)
            continue;
        const char* uri = cupsGetOption("device-uri", ziel.num_options, ziel.options);
        const auto geraet = uri ? std::optional<std::string_view>(uri) : std::nullopt;
        liste.push_back({ziel.name, ziel.name, ziel.is_default != 0, VirtuelleDrucker::Ist(geraet),
                         VirtuelleDrucker::IstPdf(geraet)});
    }
    cupsFreeDests(anzahl, ziele);
    std::stable_sort(liste.begin(), liste.end(), [](const Drucker& a, const Drucker& b) {
        if (a.Standard != b.Standard)
            return a.Standard;
        return Velmora::Core::CompareGermanIgnoreCase(a.Name, b.Name) < 0;
    });
    return liste;
}

/// A printer's trays and formats, asked without a limit of its own.
static Druckerfaehigkeiten FaehigkeitenFragen(const std::string& drucker) {
    const Verbindung http = Verbinden();
    if (!http)
        return {};
    const Ziel ziel = Finden(http.get(), drucker);
    if (!ziel)
        return {};
    const ZielInfo info(cupsCopyDestInfo(http.get(), ziel.get()));
    if (!info)
        return {};
    return FaehigkeitenLesen(http.get(), ziel.get(), info.get());
}

bool CupsDruckweg::Erreichbar() {
    return Verbinden() != nullptr;
}

CupsDruckweg::CupsDruckweg(std::chrono::milliseconds wartezeit, std::chrono::milliseconds abfragezeit)
    : belegung_(std::make_shared<Belegung>()), wartezeit_(wartezeit), abfragezeit_(abfragezeit) {}

std::vector<Druck::Drucker> CupsDruckweg::Drucker() {
    return MitFrist<std::vector<Druck::Drucker>>(
        [] { return DruckerFragen(); }, abfragezeit_,
        "Das Drucksystem CUPS hat die Drucker nicht innerhalb von " + Sekunden(abfragezeit_) +
            " Sekunden genannt. Bitte prüfen, ob der Druckdienst des Systems läuft.");
}

Druckerfaehigkeiten CupsDruckweg::Faehigkeiten(std::string_view drucker) {
    return MitFrist<Druckerfaehigkeiten>(
        [name = std::string(drucker)] { return FaehigkeitenFragen(name); }, abfragezeit_,
        "Das Drucksystem CUPS hat Fächer und Formate von " + Anfuehrung(std::string(drucker)) +
            " nicht innerhalb von " + Sekunden(abfragezeit_) +
            " Sekunden genannt. Der Drucker druckt mit seinen eigenen Einstellungen.");
}

void CupsDruckweg::Freigeben(std::string_view drucker) {
    const std::lock_guard sperre(belegung_->sperre);
    belegung_->belegt.erase(Velmora::Core::Text::AsciiLower(drucker));
}

void CupsDruckweg::Drucken(const Druckauftrag& auftrag, const RezeptDokument& dokument,
                           std::stop_token stop) {
    const std::string& name = auftrag.Drucker;
    const std::string schluessel = Velmora::Core::Text::AsciiLower(name);
    {
        const std::lock_guard sperre(belegung_->sperre);
        if (!belegung_->belegt.insert(schluessel).second)
            throw DruckFehler(
                "Der Drucker " + Anfuehrung(name) +
                " hat den letzten Auftrag noch nicht angenommen. Bitte erst in der Druckerwarteschlange "
                "nachsehen, ob er auf eine Eingabe wie eine PIN wartet – danach noch einmal drucken.");
    }

    bool freigeben = true;
    std::exception_ptr fehler;
    try {
        auto lauf = std::make_shared<Lauf>();
        // The job's thread owns copies of all it needs: after a time-out it runs on without the caller.
        std::thread([lauf, belegung = belegung_, schluessel, auftrag, dokument, stop] {
            std::exception_ptr ausgang;
            try {
                Auftrag(auftrag, dokument, stop);
            } catch (...) {
                ausgang = std::current_exception();
            }
            bool spaet = false;
            {
                const std::lock_guard sperre(lauf->sperre);
                lauf->fertig = true;
                lauf->fehler = ausgang;
                spaet = lauf->spaetFreigeben;
            }
            lauf->fertigMeldung.notify_all();
            if (spaet) {
                const std::lock_guard sperre(belegung->sperre);
                belegung->belegt.erase(schluessel);
            }
        }).detach();

        std::unique_lock sperre(lauf->sperre);
        if (lauf->fertigMeldung.wait_for(sperre, stop, wartezeit_, [&] { return lauf->fertig; })) {
            fehler = lauf->fehler;
        } else if (stop.stop_requested()) {
            fehler = std::make_exception_ptr(OperationCanceled());
        } else {
            lauf->spaetFreigeben = true;
            freigeben = false;
            fehler = std::make_exception_ptr(DruckFehler(
                "Der Drucker " + Anfuehrung(name) + " hat das Rezept nach " + Minuten(wartezeit_) +
                " Minuten noch nicht angenommen. Meist ist die Druckerwarteschlange angehalten oder der "
                "Auftrag wartet auf eine Eingabe wie eine PIN. Bitte in der Druckerwarteschlange "
                "nachsehen: Druckt der Auftrag danach noch, nicht erneut drucken."));
        }
    } catch (...) {
        fehler = std::current_exception();
    }
    if (freigeben)
        Freigeben(name);
    if (fehler)
        Weitergeben(fehler, name);
}

/// A duration in the given unit, to one decimal with a decimal comma, the decimal left out when it is 0.
static std::string Zehntelgenau(std::chrono::milliseconds dauer, double einheitInMs) {
    const auto zehntel =
        static_cast<long long>(std::llround(static_cast<double>(dauer.count()) / einheitInMs * 10));
    std::string text = std::to_string(zehntel / 10);
    if (zehntel % 10 != 0)
        text += "," + std::to_string(zehntel % 10);
    return text;
}

std::string CupsDruckweg::Sekunden(std::chrono::milliseconds dauer) {
    return Zehntelgenau(dauer, 1000.0);
}

std::string CupsDruckweg::Minuten(std::chrono::milliseconds dauer) {
    return Zehntelgenau(dauer, 60000.0);
}

} // namespace Ordavin::Kern::Druck
