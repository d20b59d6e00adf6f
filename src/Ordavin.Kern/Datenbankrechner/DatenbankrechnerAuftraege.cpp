/*
 * Carries a job and its result between two program runs as JSON files in one folder. The starter
 * writes the job with an ordinary stream; the run that executes it reads it through the checked
 * folder handle and deletes it whatever the outcome. The result goes back into the same folder,
 * with its password protected before anything is written.
 */
#include "DatenbankrechnerAuftraege.h"

#include "Auftragsordner.h"
#include "DatenbankrechnerFehler.h"
#include "DatenbankrechnerJson.h"
#include "Ergebniskennwort.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Ordavin::Kern::Datenbankrechner {
namespace {

constexpr std::size_t Auftragsgrenze = 32 * 1024;

constexpr std::string_view Unlesbar =
    "Der Auftrag für die Einrichtung ließ sich nicht lesen. Bitte noch einmal starten.";

// The path is made absolute first, so a bare "auftrag.json" yields the current directory. "/" is
// refused because it is its own parent, and "jobs/" because it names no file.
std::filesystem::path Ordner(const std::filesystem::path& datei) {
    const auto voll = std::filesystem::absolute(datei);
    if (!voll.has_parent_path() || voll.parent_path() == voll || !voll.has_filename())
        throw std::invalid_argument("Der Pfad des Auftrags nennt keinen Ordner: " + datei.string());
    return voll.parent_path();
}

} // namespace

void DatenbankrechnerAuftraege::Schreiben(const DatenbankrechnerAuftrag& auftrag,
                                          const std::filesystem::path& datei) {
    const auto text = DatenbankrechnerJson::Text(auftrag);
    std::ofstream aus;
    // Set before opening, so that a failed open, write or close throws instead of leaving a short
    // job unnoticed.
    aus.exceptions(std::ios::failbit | std::ios::badbit);
    aus.open(datei, std::ios::binary | std::ios::trunc);
    aus.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed explicitly because this flushes the buffer: an error here throws, whereas the
    // destructor would swallow it.
    aus.close();
}

DatenbankrechnerAuftrag
DatenbankrechnerAuftraege::Lesen(const std::filesystem::path& datei,
                                 const Plattform::BekannteOrdner::Umgebung& umgebung) {
    const auto name = datei.filename().string();
    std::optional<Auftragsordner> ordner;
    std::optional<DatenbankrechnerAuftrag> auftrag;
    // Failures are held here instead of thrown at once, so that the deletion below runs first on
    // every path.
    std::exception_ptr fehler;
    try {
        ordner.emplace(Auftragsordner::Oeffnen(Ordner(datei), umgebung));
        // Read by the elevated run from the user's folder: a job is a few hundred bytes, a path of
        // the longest kind written escaped fits, and nothing larger is ever held in memory.
        const auto text = ordner->Lesen(name, Auftragsgrenze);
        auftrag = DatenbankrechnerJson::Lesen<DatenbankrechnerAuftrag>(text);
        if (!auftrag)
            fehler =
                std::make_exception_ptr(DatenbankrechnerFehler("Der Auftrag für die Einrichtung ist leer."));
    } catch (const std::system_error&) {
        // The original exception travels along as the cause, while the user sees only the general
        // message.
        fehler =
            std::make_exception_ptr(DatenbankrechnerFehler(std::string(Unlesbar), std::current_exception()));
    } catch (const AuftragsordnerFehler&) {
        fehler =
            std::make_exception_ptr(DatenbankrechnerFehler(std::string(Unlesbar), std::current_exception()));
    } catch (const nlohmann::json::exception&) {
        fehler =
            std::make_exception_ptr(DatenbankrechnerFehler(std::string(Unlesbar), std::current_exception()));
    } catch (const DatenbankrechnerJson::Ungueltig&) {
        fehler =
            std::make_exception_ptr(DatenbankrechnerFehler(std::string(Unlesbar), std::current_exception()));
    } catch (...) {
        // Anything else, such as the invalid_argument for a path without a folder, is passed on
        // unchanged.
        fehler = std::current_exception();
    }
    // A job runs once: whatever became of it, a second start with the same path finds none.
    if (ordner)
        ordner->Loeschen(name);
    if (fehler)
        std::rethrow_exception(fehler);
    // Set whenever no error was recorded, since an empty job records one above.
    return *auftrag;
}

std::filesystem::path DatenbankrechnerAuftraege::Ergebnisdatei(const std::filesystem::path& auftragsdatei) {
    return Ordner(auftragsdatei) / "ergebnis.json";
}

void DatenbankrechnerAuftraege::ErgebnisSchreiben(const DatenbankrechnerErgebnis& ergebnis,
                                                  const std::filesystem::path& datei,
                                                  const std::optional<std::string>& ergebnisschluessel,
                                                  const Plattform::BekannteOrdner::Umgebung& umgebung) {
    // Works on a copy, so the caller's result keeps its readable password.
    auto geschuetzt = ergebnis;
    geschuetzt.Kennwort = Ergebniskennwort::Schuetzen(ergebnis.Kennwort, ergebnisschluessel);
    std::optional<Auftragsordner> ordner;
    try {
        ordner.emplace(Auftragsordner::Oeffnen(Ordner(datei), umgebung));
    } catch (const AuftragsordnerFehler& unsicher) {
        // Only a refused folder is translated, keeping its own message; a std::system_error from
        // opening or writing reaches the caller as it is.
        throw DatenbankrechnerFehler(unsicher.what(), std::current_exception());
    }
    ordner->NeuSchreiben(datei.filename().string(), DatenbankrechnerJson::Text(geschuetzt));
}

} // namespace Ordavin::Kern::Datenbankrechner
