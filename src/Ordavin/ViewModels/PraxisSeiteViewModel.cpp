/*
 * Loads the practice-wide settings and the list of practitioners, shows them in editable fields,
 * and saves the edited fields back against the state last known. Laden reads both parts on the
 * thread pool into a Geladen record, from which uebernehmen fills the page. speichern collects the
 * fields through Bearbeitet, hands them to the store together with the old state, and
 * gespeichertZeigen then reconciles the page with the store's answer. These steps share
 * m_einstellungen as the merge base, and m_geladen bars saving until a load has read both parts.
 * Choosing a logo or a folder changes only the page until the next save.
 */
#include "PraxisSeiteViewModel.h"

#include "Bildleser.h"
#include "Datenbankhinweise.h"
#include "DialogZeigen.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "UebernahmeViewModel.h"

#include <Ordavin.Kern/Datenbank/Datenbank.h>
#include <Ordavin.Kern/Modell/Standardbehandler.h>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

namespace Ordavin::ViewModels {

using Kern::Modell::Praxisdaten;
using Kern::Modell::PraxisEinstellungen;

namespace {

// Label of the first row in the choice of practitioners. That row carries no id, so choosing it
// stores no default.
const QString KeineVorgabe = QStringLiteral("keine Vorgabe");

// A missing text becomes a null QString, so the page shows absent and empty alike; Leer turns a
// blank field back into none before it is stored.
QString Q(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}

// An engaged but empty text would stay an engaged empty string. Bearbeitet therefore passes its
// texts through Leer first, so that a blank field is stored as none.
std::optional<std::string> S(const std::optional<QString>& text) {
    return text ? std::optional(text->toStdString()) : std::nullopt;
}

QString ladefehler(std::exception_ptr fehler) {
    return QStringLiteral("Die Einstellungen der Praxis ließen sich nicht laden (") +
           Befehl::meldungAus(fehler) +
           QStringLiteral("). Bitte prüfen, ob die Datenbank der Praxis erreichbar ist.");
}

// The type behind an exception_ptr shows only when it is rethrown. A conflict with settings
// changed elsewhere brings its own complete sentence and is shown as it is; the rest get the
// general sentence with their cause in brackets. The pointer must not be null, because rethrowing
// a null one is undefined.
QString speicherfehler(std::exception_ptr fehler) {
    try {
        std::rethrow_exception(fehler);
    } catch (const Kern::Datenbank::EinstellungenGeaendertFehler& anderswo) {
        return QString::fromUtf8(anderswo.what());
    } catch (...) {
        // Any other failure is named by its cause below.
    }
    return QStringLiteral("Die Einstellungen ließen sich nicht speichern (") + Befehl::meldungAus(fehler) +
           QStringLiteral(").");
}

// Copies the bytes, so the result does not depend on the vector's lifetime. An empty vector yields
// an engaged, empty array, which is not the same as having no logo.
std::optional<QByteArray> AlsBytes(const std::optional<std::vector<std::uint8_t>>& logo) {
    if (!logo)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(logo->data()), static_cast<qsizetype>(logo->size()));
}

/// The PDFs go to a folder every workstation reaches by the same name, so only a full path will do.
bool VollerPfad(const QString& ordner) {
    // "/srv/rezepte" passes, "rezepte" and "~/rezepte" do not. The text has to come trimmed, since
    // a leading blank would already fail the test.
    return ordner.startsWith(QLatin1Char('/'));
}

} // namespace

/// What a load found, from the thread pool: the steps that succeeded before a failure.
struct PraxisSeiteViewModel::Geladen {
    // Set when the environment has no database to offer; the other members then stay empty.
    bool ohneDatenbank = false;
    // Read before the practitioners, so settings without practitioners mean that the second read
    // failed.
    std::optional<Kern::Datenbank::GeleseneEinstellungen> einstellungen;
    std::optional<std::vector<Kern::Modell::Behandler>> behandler;
    std::exception_ptr fehler;
};

// Loading, collecting and reconciling the address block all loop over this table. A text without a
// row here would come out of Bearbeitet as none, because the block is built afresh there. The
// bound must equal the number of rows: a surplus entry would hold null member pointers, which the
// loops would follow.
const PraxisSeiteViewModel::Praxistext PraxisSeiteViewModel::Praxistexte[9] = {
    {&Praxisdaten::Name, &PraxisSeiteViewModel::m_praxisname, &PraxisSeiteViewModel::setPraxisname},
    {&Praxisdaten::Namenszusatz, &PraxisSeiteViewModel::m_namenszusatz,
     &PraxisSeiteViewModel::setNamenszusatz},
    {&Praxisdaten::Strasse, &PraxisSeiteViewModel::m_strasse, &PraxisSeiteViewModel::setStrasse},
    {&Praxisdaten::Plz, &PraxisSeiteViewModel::m_plz, &PraxisSeiteViewModel::setPlz},
    {&Praxisdaten::Ort, &PraxisSeiteViewModel::m_ort, &PraxisSeiteViewModel::setOrt},
    {&Praxisdaten::Telefon, &PraxisSeiteViewModel::m_telefon, &PraxisSeiteViewModel::setTelefon},
    {&Praxisdaten::Fax, &PraxisSeiteViewModel::m_fax, &PraxisSeiteViewModel::setFax},
    {&Praxisdaten::Email, &PraxisSeiteViewModel::m_email, &PraxisSeiteViewModel::setEmail},
    {&Praxisdaten::Web, &PraxisSeiteViewModel::m_web, &PraxisSeiteViewModel::setWeb},
};

// Only wires up the commands; the fields keep their defaults until Aktivieren or the reload
// command runs Laden.
PraxisSeiteViewModel::PraxisSeiteViewModel(std::shared_ptr<Arbeitsumgebung> umgebung,
                                           Dialoge::IDialoge& dialoge, QObject* parent)
    : ViewModel(parent), m_umgebung(std::move(umgebung)), m_dialoge(dialoge),
      m_behandler(new Liste<BehandlerWahlZeile>(this)) {
    // Shared by the commands below, so that an error one of them reports lands in the page's own
    // error text.
    const auto fehler = [this](const QString& meldung) { setFehler(meldung); };
    m_logoWaehlen = Befehl::async([this] { return logoWaehlen(); }, fehler, {}, this);
    m_logoEntfernen = Befehl::sync([this] { LogoSetzen(std::nullopt); }, fehler, {}, this);
    m_ordnerWaehlen = Befehl::async([this] { return ordnerWaehlen(); }, fehler, {}, this);
    // The one command here with a condition. It rests on m_geladen, so setGeladen has to ask for a
    // new check whenever it sets that member.
    m_speichern = Befehl::async([this] { return speichern(); }, fehler, [this] { return m_geladen; }, this);
    m_erneutLaden = Befehl::async([this] { return Laden(); }, fehler, {}, this);
    m_uebernehmen = Befehl::async([this] { return uebernahmeStarten(); }, fehler, {}, this);
}

bool PraxisSeiteViewModel::IstPngOderJpeg(const std::optional<QByteArray>& bytes) {
    return Bildleser::IstPngOderJpeg(bytes);
}

// Trims the ends only: " /srv/rezepte " gives "/srv/rezepte", "   " gives none, and blanks inside
// the text stay.
std::optional<QString> PraxisSeiteViewModel::Leer(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    auto getrimmt = text->trimmed();
    if (getrimmt.isEmpty())
        return std::nullopt;
    return getrimmt;
}

// Rows are told apart by address, not by the practitioner's id. A row that is not in the current
// list, such as one kept from before a reload, is dropped without a signal.
void PraxisSeiteViewModel::setStandardBehandler(BehandlerWahlZeile* zeile) {
    if (zeile == m_standardBehandler)
        return;
    // Null skips the search, since choosing no row is allowed.
    if (zeile) {
        bool gefunden = false;
        for (int i = 0; i < m_behandler->anzahl() && !gefunden; ++i)
            gefunden = m_behandler->at(i) == zeile;
        if (!gefunden)
            return;
    }
    // A reload replaces the rows: the new row is taken even when it shows the same choice.
    m_standardBehandler = zeile;
    emit standardBehandlerChanged();
}

// The check runs even when the value stays the same. speichern tests m_geladen once more itself,
// so the command's state is not its only guard.
void PraxisSeiteViewModel::setGeladen(bool geladen) {
    setzen(m_geladen, geladen, &PraxisSeiteViewModel::geladenChanged);
    m_speichern->neuPruefen();
}

void PraxisSeiteViewModel::setDarreichungsform(Darreichungsform form) {
    setzen(m_darreichungsform, form, &PraxisSeiteViewModel::darreichungsformChanged);
}

// Pictures are not compared: setting one emits the signal even if it equals the last. Only going
// from none to none stays silent.
void PraxisSeiteViewModel::setLogo(std::optional<QImage> bild) {
    if (!bild && !m_logo)
        return;
    m_logo = std::move(bild);
    emit logoChanged();
}

void PraxisSeiteViewModel::LogoSetzen(const std::optional<QByteArray>& bytes) {
    // Bytes this workstation cannot decode stay what is stored: another workstation may show them, and
    // an unrelated save must not erase the practice's logo.
    m_logobytes = bytes;
    if (!bytes) {
        setLogo(std::nullopt);
        return;
    }
    QImage bild;
    // The format is recognised from the bytes themselves. When decoding fails, the earlier preview
    // is cleared too, so that it does not stand for bytes it was not made from.
    if (bild.loadFromData(*bytes))
        setLogo(std::move(bild));
    else
        setLogo(std::nullopt);
}

// The pool task captures the environment and not the page, and returns its findings by value. A
// failure travels inside that value instead of as an exception, so the parts read before it still
// reach uebernehmen.
QFuture<void> PraxisSeiteViewModel::Laden() {
    return danach(this, QtConcurrent::run([umgebung = m_umgebung] {
                      Geladen geladen;
                      try {
                          const auto db = umgebung->Datenbank();
                          // A workstation without a database is an expected outcome with its own
                          // notice, not an error.
                          if (!db) {
                              geladen.ohneDatenbank = true;
                              return geladen;
                          }
                          // The order matters to uebernehmen: if the practitioners fail to load,
                          // the settings are already in the record.
                          geladen.einstellungen = db->Einstellungen().LadenMitStand({});
                          geladen.behandler = db->Behandler().Alle({});
                      } catch (...) {
                          geladen.fehler = std::current_exception();
                      }
                      return geladen;
                  }),
                  [this](const Geladen& geladen) { uebernehmen(geladen); });
}

// Takes one of three ways: without a database it shows only a notice, with both parts it refills
// the page, and after a failure it shows the cause and leaves the fields alone. The fields wait
// for the practitioners because the default practitioner can only be shown as a row of that list.
void PraxisSeiteViewModel::uebernehmen(const Geladen& geladen) {
    if (geladen.ohneDatenbank) {
        setGeladen(false);
        setMeldung(QString::fromUtf8(KeineDatenbank));
        return;
    }
    // A page that could not read what is stored cannot save: its fields would overwrite the practice's
    // settings with whatever they show.
    setGeladen(geladen.einstellungen && geladen.behandler);
    // After a partial load the merge base moves on while the fields still show older values.
    // Saving is barred in that state by the line above.
    if (geladen.einstellungen)
        m_einstellungen = geladen.einstellungen->Einstellungen;
    if (geladen.behandler) {
        std::vector<std::unique_ptr<BehandlerWahlZeile>> zeilen;
        // This row comes first and is present even without any practitioner, so at(0) below is
        // valid.
        zeilen.push_back(
            std::make_unique<BehandlerWahlZeile>(BehandlerWahl{std::nullopt, KeineVorgabe.toStdString()}));
        for (const auto& b : *geladen.behandler)
            zeilen.push_back(std::make_unique<BehandlerWahlZeile>(BehandlerWahl{b.Id, b.Name}));
        // The chosen row goes with the old rows; it is set anew right below.
        m_standardBehandler = nullptr;
        // The selection is cleared before the rows are exchanged, because setStandardBehandler
        // compares addresses and must not meet one from the old list.
        m_behandler->ersetzen(std::move(zeilen));

        const auto& e = m_einstellungen;
        // The id is settled from the stored default and the list together. None matches the first
        // row at once, and an id without a row falls back to that row as well.
        const auto id = Kern::Modell::StandardBehandlerId(e.StandardBehandlerId, *geladen.behandler);
        auto* gewaehlt = m_behandler->at(0);
        for (int i = 0; i < m_behandler->anzahl(); ++i) {
            if (m_behandler->at(i)->satz().Id == id) {
                gewaehlt = m_behandler->at(i);
                break;
            }
        }
        setStandardBehandler(gewaehlt);

        // The page has no option for an unknown form, so Granulat is shown for it. The merge base
        // keeps the unknown value, so the next save sees Granulat as a change.
        setDarreichungsform(e.StandardDarreichungsform == Darreichungsform::Unbekannt
                                ? Darreichungsform::Granulat
                                : e.StandardDarreichungsform);
        setBefundzeilen(e.GdtBefundzeilen);
        setPdfOrdner(Q(e.PdfOrdner));
        setPdfVerweis(e.GdtPdfVerweis);
        // A missing address block is read as an empty one, so texts and logo are cleared and do
        // not linger from an earlier load.
        const auto praxis = e.Praxis.value_or(Praxisdaten{});
        for (const auto& text : Praxistexte)
            (this->*text.setzen)(Q(praxis.*text.feld));
        LogoSetzen(AlsBytes(praxis.Logo));
        setMeldung(std::nullopt);
        setErfolg(std::nullopt);
    }
    // Reading the practitioners is the last step of the load, so after a failure the block above
    // was skipped and cannot have cleared this notice.
    if (geladen.fehler)
        setMeldung(ladefehler(geladen.fehler));
}

// Runs in two waits, first for the dialog and then for reading the file. Each way out before the
// last step leaves the logo so far in place, and no path from the dialog ends the run unchanged.
QFuture<void> PraxisSeiteViewModel::logoWaehlen() {
    setFehler(std::nullopt);
    const Bildleser::Texte texte{
        QStringLiteral("Das Bild ist größer als 2 MB. Bitte eine kleinere Fassung des Logos wählen."),
        QStringLiteral("Das ist kein PNG- oder JPEG-Bild. Bitte das Logo als PNG oder JPEG wählen.")};
    return danach(this, m_dialoge.BildWaehlen(QStringLiteral("Logo der Praxis wählen")),
                  [this, texte](const std::optional<QString>& pfad) {
                      if (!pfad)
                          return QtFuture::makeReadyFuture();
                      return danach(this, Bildleser::LesenImHintergrund(*pfad, texte),
                                    [this, texte](const Bildleser::Ergebnis& gelesen) {
                                        if (!gelesen.bytes) {
                                            setFehler(gelesen.fehler);
                                            return;
                                        }
                                        // A file that begins like a picture but does not decode would show
                                        // nothing and print nothing: it is refused, and the logo so far
                                        // stays.
                                        if (gelesen.bild.isNull()) {
                                            setFehler(texte.keinBild);
                                            return;
                                        }
                                        // The bytes are set before the preview, so a listener to
                                        // logoChanged already finds the matching bytes. The reader
                                        // has decoded the picture, so LogoSetzen and its second
                                        // decoding are not needed.
                                        m_logobytes = gelesen.bytes;
                                        setLogo(gelesen.bild);
                                        setErfolg(
                                            QStringLiteral("Logo gewählt – mit „Speichern“ übernehmen."));
                                    });
                  });
}

// The dialog starts at the current folder unless the field is blank. The choice only fills the
// field; whether it is a full path is tested on saving.
QFuture<void> PraxisSeiteViewModel::ordnerWaehlen() {
    const auto start = hatPdfOrdner() ? std::optional(m_pdfOrdner) : std::nullopt;
    return danach(this, m_dialoge.OrdnerWaehlen(QStringLiteral("Ordner für die PDFs der Rezepte"), start),
                  [this](const std::optional<QString>& ordner) {
                      if (ordner)
                          setPdfOrdner(*ordner);
                  });
}

// Collects the page on entry, stores it on the thread pool and reports afterwards. The fields stay
// editable meanwhile, so both the base and the collected settings are captured as copies, and
// gespeichertZeigen sorts out what was typed in between.
QFuture<void> PraxisSeiteViewModel::speichern() {
    if (!m_geladen)
        return QtFuture::makeReadyFuture();
    setErfolg(std::nullopt);
    setFehler(std::nullopt);

    // The folder is judged here but reported only once the database is known to exist, so that a
    // workstation without one does not get a second message. A blank folder is valid and means
    // none.
    const auto ordner = Leer(m_pdfOrdner);
    const bool ordnerPasst = !ordner || VollerPfad(*ordner);
    // What the page shows, over what it loaded: the store writes only the fields that differ from that.
    const auto neu = Bearbeitet();

    // Gespeichert is also the value left standing when the task throws, so the exception has to be
    // looked at before the stored settings are used.
    enum class Ausgang { OhneDatenbank, OrdnerFalsch, Gespeichert };
    struct Ergebnis {
        Ausgang ausgang = Ausgang::Gespeichert;
        std::optional<PraxisEinstellungen> gespeichert;
        std::exception_ptr fehler;
    };
    return danach(
        this, QtConcurrent::run([umgebung = m_umgebung, geladen = m_einstellungen, neu, ordnerPasst] {
            Ergebnis ergebnis;
            try {
                const auto db = umgebung->Datenbank();
                if (!db)
                    ergebnis.ausgang = Ausgang::OhneDatenbank;
                else if (!ordnerPasst)
                    ergebnis.ausgang = Ausgang::OrdnerFalsch;
                else
                    ergebnis.gespeichert = db->Einstellungen().Uebertragen(geladen, neu, {}).Einstellungen;
            } catch (...) {
                ergebnis.fehler = std::current_exception();
            }
            return ergebnis;
        }),
        [this, geladen = m_einstellungen, neu](const Ergebnis& ergebnis) {
            // Without database the page's notice already says so from loading.
            if (ergebnis.ausgang == Ausgang::OhneDatenbank)
                return;
            if (ergebnis.ausgang == Ausgang::OrdnerFalsch) {
                setFehler(QStringLiteral("Bitte den PDF-Ordner mit vollem Pfad angeben (z. B. "
                                         "/mnt/praxisserver/Rezepte oder /srv/rezepte)."));
                return;
            }
            // Must come before gespeichertZeigen: after a failure the optional dereferenced there
            // is empty.
            if (ergebnis.fehler) {
                setFehler(speicherfehler(ergebnis.fehler));
                return;
            }
            gespeichertZeigen(geladen, neu, *ergebnis.gespeichert);
            setErfolg(QStringLiteral("Gespeichert. Gilt ab dem nächsten Rezept an allen Arbeitsplätzen."));
        });
}

// Starts from a copy of the merge base, so settings this page does not show go back as they were
// loaded.
PraxisEinstellungen PraxisSeiteViewModel::Bearbeitet() const {
    const auto ordner = Leer(m_pdfOrdner);
    auto neu = m_einstellungen;
    neu.StandardBehandlerId = m_standardBehandler ? m_standardBehandler->satz().Id : std::nullopt;
    neu.StandardDarreichungsform = m_darreichungsform;
    neu.GdtBefundzeilen = m_befundzeilen;
    neu.PdfOrdner = S(ordner);
    // Without a folder the reference is off whatever the page shows: with m_pdfVerweis true and a
    // folder of "  ", the result has no folder and false.
    neu.GdtPdfVerweis = ordner ? m_pdfVerweis : false;
    // The block is engaged even when its texts are blank and there is no logo, whereas a loaded
    // one may be absent. That is why gespeichertZeigen compares field by field and not block by
    // block.
    Praxisdaten praxis;
    for (const auto& text : Praxistexte)
        praxis.*text.feld = S(Leer(this->*text.wert));
    // Takes the kept bytes and not the preview, so the stored file is neither re-encoded nor lost
    // when it cannot be decoded here.
    if (m_logobytes)
        praxis.Logo = std::vector<std::uint8_t>(m_logobytes->begin(), m_logobytes->end());
    neu.Praxis = std::move(praxis);
    return neu;
}

// Weighs four states: loaded, sent, stored and shown now. Suppose the phone was loaded and sent as
// "1" while another workstation stored "2": the field turns to "2". If "3" was typed meanwhile, it
// stays, and the next save compares "3" with the new base "2".
void PraxisSeiteViewModel::gespeichertZeigen(const PraxisEinstellungen& geladen,
                                             const PraxisEinstellungen& neu,
                                             const PraxisEinstellungen& gespeichert) {
    // The next save merges against what is stored now. A field this save did not touch, and nobody
    // typed into meanwhile, shows what is stored now, so another workstation's change is neither hidden
    // nor, by the next save, taken for a change made here. A field this page changed keeps showing what
    // was typed: its trimmed text is what is stored, so it compares as unchanged.
    const auto jetzt = Bearbeitet();
    m_einstellungen = gespeichert;
    // The first comparison says that the save did not change the field, the second that nobody has
    // edited it since.
    const auto unberuehrt = [&](const auto& feld) {
        return std::invoke(feld, neu) == std::invoke(feld, geladen) &&
               std::invoke(feld, jetzt) == std::invoke(feld, neu);
    };
    if (unberuehrt(&PraxisEinstellungen::StandardBehandlerId)) {
        // A stored none finds the row without an id, so the pointer stays null only for an id this
        // list lacks.
        BehandlerWahlZeile* gewaehlt = nullptr;
        for (int i = 0; i < m_behandler->anzahl() && !gewaehlt; ++i)
            if (m_behandler->at(i)->satz().Id == gespeichert.StandardBehandlerId)
                gewaehlt = m_behandler->at(i);
        // A practitioner that this page has not loaded yet cannot be shown; the merge base then takes
        // the page's choice, so that the next save leaves the stored one alone.
        if (gewaehlt)
            setStandardBehandler(gewaehlt);
        else
            m_einstellungen.StandardBehandlerId = jetzt.StandardBehandlerId;
    }
    if (unberuehrt(&PraxisEinstellungen::StandardDarreichungsform) &&
        gespeichert.StandardDarreichungsform != Darreichungsform::Unbekannt)
        setDarreichungsform(gespeichert.StandardDarreichungsform);
    if (unberuehrt(&PraxisEinstellungen::GdtBefundzeilen))
        setBefundzeilen(gespeichert.GdtBefundzeilen);
    // The extra comparison avoids needless writing: a field holding " /srv/rezepte" equals the
    // stored trimmed text and keeps what was typed.
    if (unberuehrt(&PraxisEinstellungen::PdfOrdner) && gespeichert.PdfOrdner != jetzt.PdfOrdner)
        setPdfOrdner(Q(gespeichert.PdfOrdner));
    // Without a folder the reference is stored off, and the page says so.
    setPdfVerweis(gespeichert.GdtPdfVerweis);

    // The same test as above, one level deeper, because the address block is optional and its
    // texts are merged singly. A missing block counts as one with empty fields.
    const auto vorher = geladen.Praxis.value_or(Praxisdaten{});
    const auto bearbeitet = neu.Praxis.value_or(Praxisdaten{});
    const auto angezeigt = jetzt.Praxis.value_or(Praxisdaten{});
    const auto praxis = gespeichert.Praxis.value_or(Praxisdaten{});
    for (const auto& text : Praxistexte)
        if (bearbeitet.*text.feld == vorher.*text.feld && angezeigt.*text.feld == bearbeitet.*text.feld &&
            praxis.*text.feld != angezeigt.*text.feld)
            (this->*text.setzen)(Q(praxis.*text.feld));
    // The logo is compared by its bytes, and it goes through LogoSetzen because new bytes need a
    // new preview.
    if (bearbeitet.Logo == vorher.Logo && angezeigt.Logo == bearbeitet.Logo && praxis.Logo != angezeigt.Logo)
        LogoSetzen(AlsBytes(praxis.Logo));
}

// The dialog's view model gets this page as its parent. The reload that follows refills the fields
// from the database, so unsaved entries are replaced then.
QFuture<void> PraxisSeiteViewModel::uebernahmeStarten() {
    // The page reloads only after a finished take-over.
    return DialogZeigen(m_dialoge, new UebernahmeViewModel(m_umgebung, this), this,
                        &PraxisSeiteViewModel::Laden);
}

} // namespace Ordavin::ViewModels
