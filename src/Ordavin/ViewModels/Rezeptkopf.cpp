/*
 * Builds the texts of the editor's header from the editor's current data and carries out a change
 * of the dosage form. The new form is stored first, then the lines are converted through the
 * library, and last the views and the editor are told. A flag held for the length of one call lets
 * a form be set without the conversion.
 */
#include "Rezeptkopf.h"

#include "Befehl.h"
#include "Formulartext.h"
#include "RezeptViewModel.h"

#include <Ordavin.Kern/Bibliothek/IBibliothek.h>
#include <Ordavin.Kern/Dokumente/RezeptBearbeitung.h>
#include <Ordavin.Kern/Dokumente/RezeptText.h>
#include <QStringList>
#include <Velmora.Core/GermanFormat.h>
#include <Velmora.Core/Text.h>

namespace Ordavin::ViewModels {

using Kern::Dokumente::Bearbeitung;
using Kern::Dokumente::RezeptBearbeitung;
using Kern::Dokumente::RezeptText;
using Form = Kern::Modell::Darreichungsform;
namespace Format = Velmora::Core::GermanFormat;

namespace {

bool Leer(const std::optional<std::string>& text) {
    return !text || Velmora::Core::Text::Trim(*text).empty();
}

} // namespace

Rezeptkopf::Rezeptkopf(RezeptViewModel& editor, Form form, QObject* parent)
    : ViewModel(parent), m_editor(editor), m_darreichungsform(form) {}

QString Rezeptkopf::fenstertitel() const {
    return art() + QStringLiteral(" für ") + patientName() + QStringLiteral(" – Ordavin");
}

QString Rezeptkopf::art() const {
    return Q(m_editor.Art().Name());
}

QString Rezeptkopf::datumText() const {
    return Q(Format::LongDate(m_editor.Rezept().Datum));
}

QString Rezeptkopf::patientName() const {
    return Q(m_editor.Auftrag().Patient.VollerName());
}

QString Rezeptkopf::patientZeile() const {
    return PatientZeile(m_editor.Auftrag().Patient);
}

// Just the parts that are present enter the list, so a birth date and an address without a number
// are joined by one separator, and a patient with none of the three gives an empty text.
QString Rezeptkopf::PatientZeile(const Kern::Modell::PatientDaten& patient) {
    QStringList teile;
    if (patient.Geburtsdatum)
        teile << QStringLiteral("geb. ") + Q(Format::Date(*patient.Geburtsdatum));
    if (!Leer(patient.Nummer))
        teile << QStringLiteral("Nr. ") + Q(*patient.Nummer);
    const auto adresse = Kern::Modell::PatientDaten::Verbinden(", ", {patient.Strasse, patient.PlzOrt()});
    if (!adresse.empty())
        teile << Q(adresse);
    return teile.join(QStringLiteral(" · "));
}

void Rezeptkopf::SetDarreichungsform(Form form) {
    if (form == m_darreichungsform)
        return;
    m_darreichungsform = form;
    OnDarreichungsformChanged(form);
    emit darreichungsformChanged();
    m_editor.GeaendertMelden();
}

void Rezeptkopf::FormOhneUmrechnungSetzen(Form form) {
    // The flag holds back the conversion alone; the signal and the report to the editor still go
    // out. SetDarreichungsform converts within this call, so the flag can be cleared right after
    // it.
    m_formOhneUmrechnung = true;
    SetDarreichungsform(form);
    m_formOhneUmrechnung = false;
}

void Rezeptkopf::OnDarreichungsformChanged(Form form) {
    if (m_formOhneUmrechnung || m_editor.keinePositionen() || m_editor.Alttext())
        return;
    const auto darreichung = RezeptText::Darreichung(form);
    Bearbeitung bearbeitung;
    try {
        // A known library error is thrown here to take the same path as a failed conversion: the
        // reason is shown, the lines are not touched, and the new form stays set.
        if (m_editor.Bibliotheksfehler())
            throw std::runtime_error(m_editor.Bibliotheksfehler()->toStdString());
        bearbeitung = RezeptBearbeitung::FormWechseln(m_editor.AktuellePositionen(), m_editor.Rezepturen(),
                                                      form, *m_editor.Bibliothek());
    } catch (...) {
        m_editor.HinweiseZeigen({"Die Mengen ließen sich nicht für " + darreichung + " umrechnen (" +
                                 Befehl::meldungAus(std::current_exception()).toStdString() + ")."});
        return;
    }
    bearbeitung.Hinweise.insert(bearbeitung.Hinweise.begin(),
                                "Mengen für " + darreichung + " aus der Bibliothek übernommen.");
    m_editor.Anwenden(bearbeitung);
}

} // namespace Ordavin::ViewModels
