/*
 * Holds the GDT settings as editable fields between loading and saving. Laden fills the fields
 * through their setters, VomVorgaengerUebernehmen may then fill in files that are still unset, and
 * Ueber writes the fields over a copy of existing settings without storing anything itself. The
 * two file commands share Waehlen, which asks the dialog service for a path and passes the answer
 * to the setter it was given. The list of character sets is the one source for the default, the
 * selection and the check of what may be selected.
 */
#include "GdtSchnittstelle.h"

#include "Formulartext.h"
#include "Fortsetzung.h"
#include "Ordavin/Arbeitsumgebung.h"
#include "Ordavin/Dialoge/IDialoge.h"

namespace Ordavin::ViewModels {
namespace {

using Kern::Gdt::GdtZeichensatz;

// A set the form does not offer shows as the default, as in a new form.
ZeichensatzEintrag Eintrag(GdtZeichensatz wert) {
    // The default is taken by position: index 1 is CP437, here and in the constructor, so
    // reordering the list would change it.
    auto gefunden = GdtSchnittstelle::Zeichensaetze().at(1);
    for (const auto& eintrag : GdtSchnittstelle::Zeichensaetze()) {
        if (eintrag.Wert == wert)
            gefunden = eintrag;
    }
    return gefunden;
}

} // namespace

GdtSchnittstelle::GdtSchnittstelle(Dialoge::IDialoge& dialoge, Befehl::Fehlerziel fehler, QObject* parent)
    : ViewModel(parent), m_dialoge(dialoge), m_zeichensatz(Zeichensaetze().at(1)) {
    m_importWaehlenBefehl = Befehl::async([this] { return ImportWaehlen(); }, fehler, {}, this);
    m_exportWaehlenBefehl = Befehl::async([this] { return ExportWaehlen(); }, fehler, {}, this);
}

const QList<ZeichensatzEintrag>& GdtSchnittstelle::Zeichensaetze() {
    static const QList<ZeichensatzEintrag> eintraege = {
        {GdtZeichensatz::SiebenBit, QStringLiteral("7 Bit (DIN 66003)")},
        {GdtZeichensatz::Cp437, QStringLiteral("IBM CP437 (Vorgabe, wie bisher)")},
        {GdtZeichensatz::Iso88591, QStringLiteral("ISO 8859-1")},
        {GdtZeichensatz::Iso885915, QStringLiteral("ISO 8859-15 (GDT 3.5)")},
    };
    return eintraege;
}

QVariantList GdtSchnittstelle::zeichensaetze() const {
    QVariantList liste;
    for (const auto& eintrag : Zeichensaetze())
        liste.append(QVariant::fromValue(eintrag));
    return liste;
}

void GdtSchnittstelle::setZeichensatz(const ZeichensatzEintrag& wert) {
    // Entries compare by value and name together, so a known value under a different name is
    // refused too.
    if (Zeichensaetze().contains(wert))
        setzen(m_zeichensatz, wert, &GdtSchnittstelle::zeichensatzChanged);
}

void GdtSchnittstelle::Laden(const Kern::Einstellungen::GdtEinstellungen& gdt) {
    setImportdatei(Q(gdt.Importdatei.value_or(std::string())));
    setExportdatei(Q(gdt.Exportdatei.value_or(std::string())));
    // Mapped to an offered entry first; the setter would ignore an unknown set and leave the
    // previous selection standing.
    setZeichensatz(Eintrag(gdt.Zeichensatz));
    setImportdateiLoeschen(gdt.ImportdateiLoeschen);
    setGdtId(Q(gdt.GdtId));
}

Kern::Einstellungen::GdtEinstellungen
GdtSchnittstelle::Ueber(const Kern::Einstellungen::GdtEinstellungen& basis) const {
    // Starting from a copy keeps whatever `basis` holds beyond these five fields.
    auto neu = basis;
    neu.Importdatei = Leer(m_importdatei);
    neu.Exportdatei = Leer(m_exportdatei);
    neu.Zeichensatz = m_zeichensatz.Wert;
    neu.ImportdateiLoeschen = m_importdateiLoeschen;
    // A blank id is replaced only in the result; the field keeps what was typed.
    neu.GdtId = Leer(m_gdtId).value_or("KAVIRON");
    return neu;
}

void GdtSchnittstelle::VomVorgaengerUebernehmen(const Arbeitsumgebung& umgebung) {
    // One file already set is enough to stop the takeover; a path of only white space counts as
    // unset.
    if (Leer(m_importdatei) || Leer(m_exportdatei) || !umgebung.AltKonfigurationLesen)
        return;
    const auto alt = umgebung.AltKonfigurationLesen();
    if (!alt || (!alt->Importdatei && !alt->Exportdatei))
        return;
    // These assignments bypass the setters and send no change signal, so the takeover has to
    // happen before a view reads the fields. If the predecessor had only one file, the other
    // becomes empty.
    m_importdatei = Q(alt->Importdatei.value_or(std::string()));
    m_exportdatei = Q(alt->Exportdatei.value_or(std::string()));
    // A set that is missing or not offered leaves the current selection alone.
    if (alt->Zeichensatz) {
        for (const auto& eintrag : Zeichensaetze()) {
            if (eintrag.Wert == *alt->Zeichensatz)
                m_zeichensatz = eintrag;
        }
    }
    m_gdtHinweis =
        QStringLiteral("Die GDT-Dateien sind von Sorvenic übernommen – dann bleibt die Einstellung im "
                       "Praxissystem, wie sie ist.");
}

QFuture<void> GdtSchnittstelle::Waehlen(const QString& titel, const QString& feld, const QString& vorgabe,
                                        void (GdtSchnittstelle::*setzer)(const QString&)) {
    // The dialog opens with the trimmed field, or with the default name when the field is blank:
    // an empty import field proposes "PVS2TCM.gdt".
    const auto vorschlag = Leer(feld);
    auto pfad = m_dialoge.DateipfadWaehlen(titel, vorschlag ? Q(*vorschlag) : vorgabe);
    // Without a chosen path the field stays as it is. A failed dialog skips this step, and the
    // returned future carries the failure.
    return danach(this, pfad, [this, setzer](const std::optional<QString>& pfad) {
        if (pfad)
            (this->*setzer)(*pfad);
    });
}

QFuture<void> GdtSchnittstelle::ImportWaehlen() {
    return Waehlen(QStringLiteral("GDT-Datei vom Praxissystem"), m_importdatei, QStringLiteral("PVS2TCM.gdt"),
                   &GdtSchnittstelle::setImportdatei);
}

QFuture<void> GdtSchnittstelle::ExportWaehlen() {
    return Waehlen(QStringLiteral("GDT-Datei an das Praxissystem"), m_exportdatei,
                   QStringLiteral("TCM2PVS.gdt"), &GdtSchnittstelle::setExportdatei);
}

} // namespace Ordavin::ViewModels
