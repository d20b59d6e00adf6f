#pragma once

#include "ViewModel.h"

#include <Ordavin.Kern/Modell/Aufzaehlungen.h>
#include <Ordavin.Kern/Modell/PatientDaten.h>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Ordavin::ViewModels {

class RezeptViewModel;

/// The editor's header: the document with its date, the patient of the call, and the dosage form. A new
/// dosage form converts the amounts of the lines there are, with the library; one that comes with a
/// stored prescription or the practice's default is taken as it is.
class Rezeptkopf : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Rezepteditor.")
    Q_PROPERTY(QString fenstertitel READ fenstertitel CONSTANT FINAL)
    Q_PROPERTY(QString art READ art CONSTANT FINAL)
    Q_PROPERTY(QString datumText READ datumText NOTIFY datumTextChanged FINAL)
    Q_PROPERTY(QString patientName READ patientName CONSTANT FINAL)
    Q_PROPERTY(QString patientZeile READ patientZeile CONSTANT FINAL)
    Q_PROPERTY(int darreichungsform READ darreichungsformWert WRITE setDarreichungsformWert NOTIFY
                   darreichungsformChanged FINAL)
    Q_PROPERTY(bool istRohdroge READ istRohdroge WRITE setIstRohdroge NOTIFY darreichungsformChanged FINAL)
    Q_PROPERTY(bool istGranulat READ istGranulat WRITE setIstGranulat NOTIFY darreichungsformChanged FINAL)
    Q_PROPERTY(bool istTropfen READ istTropfen WRITE setIstTropfen NOTIFY darreichungsformChanged FINAL)

public:
    /// `form` is the dosage form of the new prescription.
    Rezeptkopf(RezeptViewModel& editor, Kern::Modell::Darreichungsform form, QObject* parent = nullptr);

    QString fenstertitel() const;
    QString art() const;
    QString datumText() const;
    /// The prescription's date has changed with the prescription.
    void DatumMelden() { emit datumTextChanged(); }
    QString patientName() const;
    QString patientZeile() const;
    /// The patient line: birth date, number and address, each when present, joined by " · ".
    static QString PatientZeile(const Kern::Modell::PatientDaten& patient);

    Kern::Modell::Darreichungsform Darreichungsform() const { return m_darreichungsform; }
    /// Sets the dosage form and converts the lines' amounts to it.
    void SetDarreichungsform(Kern::Modell::Darreichungsform form);
    /// Sets the dosage form and keeps the lines' amounts as they are.
    void FormOhneUmrechnungSetzen(Kern::Modell::Darreichungsform form);
    int darreichungsformWert() const { return static_cast<int>(m_darreichungsform); }
    void setDarreichungsformWert(int wert) {
        SetDarreichungsform(static_cast<Kern::Modell::Darreichungsform>(wert));
    }
    bool istRohdroge() const { return m_darreichungsform == Kern::Modell::Darreichungsform::Rohdroge; }
    bool istGranulat() const { return m_darreichungsform == Kern::Modell::Darreichungsform::Granulat; }
    bool istTropfen() const { return m_darreichungsform == Kern::Modell::Darreichungsform::Tropfen; }
    void setIstRohdroge(bool an) {
        optionWaehlen(an, Kern::Modell::Darreichungsform::Rohdroge, &Rezeptkopf::SetDarreichungsform);
    }
    void setIstGranulat(bool an) {
        optionWaehlen(an, Kern::Modell::Darreichungsform::Granulat, &Rezeptkopf::SetDarreichungsform);
    }
    void setIstTropfen(bool an) {
        optionWaehlen(an, Kern::Modell::Darreichungsform::Tropfen, &Rezeptkopf::SetDarreichungsform);
    }

signals:
    void datumTextChanged();
    void darreichungsformChanged();

private:
    /// Converts the lines' amounts to the new form, unless it was set as it is.
    void OnDarreichungsformChanged(Kern::Modell::Darreichungsform form);

    RezeptViewModel& m_editor;
    Kern::Modell::Darreichungsform m_darreichungsform;
    bool m_formOhneUmrechnung = false;
};

} // namespace Ordavin::ViewModels
