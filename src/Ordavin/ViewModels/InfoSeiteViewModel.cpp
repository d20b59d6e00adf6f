/*
 * Supplies the information page with its fixed content and the action that copies the program
 * path. Path, hints and call rows are set once at construction; only the copy hint changes later,
 * and both the outcome of a copy and an error message of the command end up in it.
 */
#include "InfoSeiteViewModel.h"

#include "Fortsetzung.h"
#include "Ordavin/Dialoge/IDialoge.h"
#include "Ordavin/Programminfo.h"

namespace Ordavin::ViewModels {

InfoSeiteViewModel::InfoSeiteViewModel(UpdateViewModel& update, Dialoge::IDialoge& dialoge,
                                       const QStringList& hinweise, QObject* parent)
    : ViewModel(parent), m_update(&update), m_dialoge(dialoge),
      m_programmpfad(QString::fromStdString(Programminfo::Programmpfad())), m_hinweise(hinweise),
      m_aufrufe(new Liste<AufrufZeileEintrag>(this)),
      m_pfadKopieren(Befehl::async([this] { return pfadKopieren(); },
                                   [this](const QString& meldung) { setKopierHinweis(meldung); }, {}, this)) {
    // Each call to Aufrufe builds a new vector, so its rows can be moved out.
    for (auto& zeile : Aufrufe())
        m_aufrufe->anhaengen(std::make_unique<AufrufZeileEintrag>(std::move(zeile)));
}

std::vector<AufrufZeile> InfoSeiteViewModel::Aufrufe() {
    return {
        {"(ohne Angabe)", "Öffnet diese Verwaltung mit allen Rezepten der Praxis."},
        {"--gdt <Datei>", "Rezept für den Patienten aus der GDT-Datei des Praxissystems. Ohne Datei gilt die "
                          "Datei aus den Einstellungen."},
        {"rezept", "Ausdrücklich ein chinesisches Rezept. Weitere Arten, etwa der Lebensführungsplan, kommen "
                   "mit eigenem Namen dazu."},
        {"--hilfe", "Öffnet diese Seite."},
    };
}

QString InfoSeiteViewModel::beispielAufruf() const {
    // Both paths are quoted so that a space doesn't split them: a program at /opt/a b/x gives
    // "/opt/a b/x" --gdt "/srv/praxis/gdt/PVS2TCM.gdt".
    return QLatin1Char('"') + m_programmpfad + QStringLiteral("\" --gdt \"") + QLatin1String(BeispielDatei) +
           QLatin1Char('"');
}

QFuture<void> InfoSeiteViewModel::pfadKopieren() {
    // A copy reported as false gets its own advice here; a thrown failure skips this step and
    // reaches the hint through the command's error target.
    return danach(this, m_dialoge.Kopieren(m_programmpfad), [this](bool kopiert) {
        setKopierHinweis(kopiert
                             ? QStringLiteral("Programmpfad kopiert.")
                             : QStringLiteral("Kopieren ging nicht. Markieren Sie den Pfad und kopieren Sie "
                                              "ihn mit Strg+C."));
    });
}

} // namespace Ordavin::ViewModels
