/*
 * Holds the page settings and offers the optional numbers in two forms: as decimals for C++ and as
 * QVariant for QML. The QVariant setters convert and then call the decimal ones, so both ways send
 * the same signals and ask for the same preview. Portrait and subtitle have no field of their own;
 * they are derived from the stored settings on each read.
 */
#pragma once

#include "OptionaleWerte.h"
#include "ViewModel.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <Velmora.Core/Dezimal.h>
#include <functional>
#include <optional>

namespace Ordavin::ViewModels {

/// The designer's page-setup panel: name, paper, margins, base font and the default flag of the layout.
/// Every change that shows on paper asks for a preview through `vorschauPlanen`.
class Seiteneinrichtung : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Entsteht im Designer.")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString untertitel READ untertitel NOTIFY untertitelChanged FINAL)
    Q_PROPERTY(int formatIndex READ formatIndex WRITE setFormatIndex NOTIFY formatIndexChanged FINAL)
    Q_PROPERTY(bool querformat READ querformat WRITE setQuerformat NOTIFY querformatChanged FINAL)
    Q_PROPERTY(bool hochformat READ hochformat WRITE setHochformat NOTIFY querformatChanged FINAL)
    Q_PROPERTY(QVariant randOben READ randObenWert WRITE setRandObenWert NOTIFY randObenChanged FINAL)
    Q_PROPERTY(QVariant randUnten READ randUntenWert WRITE setRandUntenWert NOTIFY randUntenChanged FINAL)
    Q_PROPERTY(QVariant randLinks READ randLinksWert WRITE setRandLinksWert NOTIFY randLinksChanged FINAL)
    Q_PROPERTY(QVariant randRechts READ randRechtsWert WRITE setRandRechtsWert NOTIFY randRechtsChanged FINAL)
    Q_PROPERTY(QString schriftart READ schriftart WRITE setSchriftart NOTIFY schriftartChanged FINAL)
    Q_PROPERTY(QVariant grundschrift READ grundschriftWert WRITE setGrundschriftWert NOTIFY
                   grundschriftChanged FINAL)
    Q_PROPERTY(bool standard READ standard WRITE setStandard NOTIFY standardChanged FINAL)
    Q_PROPERTY(QStringList formate READ formate CONSTANT FINAL)
    Q_PROPERTY(QStringList schriftvorschlaege READ schriftvorschlaege CONSTANT FINAL)

public:
    using Dezimal = Velmora::Core::Dezimal;

    // The function must be callable, since the setters call it without a check and an empty
    // std::function throws. It runs inside the setter, on the caller's thread, so it should only
    // plan the preview and return soon.
    explicit Seiteneinrichtung(std::function<void()> vorschauPlanen, QObject* parent = nullptr);

    // Returns the name as it was set, with any blanks around it.
    const QString& name() const { return m_name; }
    void setName(const QString& wert);
    QString untertitel() const;
    // Serves as the value of Papierformat as well, through a cast in untertitel.
    int formatIndex() const { return m_formatIndex; }
    void setFormatIndex(int wert);
    bool querformat() const { return m_querformat; }
    void setQuerformat(bool wert);
    bool hochformat() const { return !m_querformat; }
    // The opposite of querformat: setting portrait to true stores landscape as false. Both
    // properties share querformatChanged, so a view bound to either one follows a change made
    // through the other.
    void setHochformat(bool wert) { setQuerformat(!wert); }
    // The reference points at the field itself, so it shows later changes and must not outlive
    // this object.
    const std::optional<Dezimal>& randOben() const { return m_randOben; }
    void setRandOben(const std::optional<Dezimal>& wert);
    const std::optional<Dezimal>& randUnten() const { return m_randUnten; }
    void setRandUnten(const std::optional<Dezimal>& wert);
    const std::optional<Dezimal>& randLinks() const { return m_randLinks; }
    void setRandLinks(const std::optional<Dezimal>& wert);
    const std::optional<Dezimal>& randRechts() const { return m_randRechts; }
    void setRandRechts(const std::optional<Dezimal>& wert);
    const QString& schriftart() const { return m_schriftart; }
    void setSchriftart(const QString& wert);
    const std::optional<Dezimal>& grundschrift() const { return m_grundschrift; }
    void setGrundschrift(const std::optional<Dezimal>& wert);
    bool standard() const { return m_standard; }
    void setStandard(bool wert);
    // Returned by value at little cost, because QStringList shares its data until one side writes.
    QStringList formate() const { return m_formate; }
    QStringList schriftvorschlaege() const { return m_schriftvorschlaege; }

    // These pairs exist because QML can't handle an optional decimal directly. A further optional
    // setting needs both forms, and its QVariant setter should go through the decimal one, or
    // changes from QML would miss the signal and the preview.
    QVariant randObenWert() const { return OptionaleWerte::Zahl(m_randOben); }
    void setRandObenWert(const QVariant& wert) { setRandOben(OptionaleWerte::ZahlAus(wert)); }
    QVariant randUntenWert() const { return OptionaleWerte::Zahl(m_randUnten); }
    void setRandUntenWert(const QVariant& wert) { setRandUnten(OptionaleWerte::ZahlAus(wert)); }
    QVariant randLinksWert() const { return OptionaleWerte::Zahl(m_randLinks); }
    void setRandLinksWert(const QVariant& wert) { setRandLinks(OptionaleWerte::ZahlAus(wert)); }
    QVariant randRechtsWert() const { return OptionaleWerte::Zahl(m_randRechts); }
    void setRandRechtsWert(const QVariant& wert) { setRandRechts(OptionaleWerte::ZahlAus(wert)); }
    QVariant grundschriftWert() const { return OptionaleWerte::Zahl(m_grundschrift); }
    void setGrundschriftWert(const QVariant& wert) { setGrundschrift(OptionaleWerte::ZahlAus(wert)); }

signals:
    void nameChanged();
    // Has no setter of its own; setName, setFormatIndex and setQuerformat pass it along. Any new
    // part of the subtitle has to send it too, or views keep the old text.
    void untertitelChanged();
    void formatIndexChanged();
    // Also the notify signal of hochformat.
    void querformatChanged();
    void randObenChanged();
    void randUntenChanged();
    void randLinksChanged();
    void randRechtsChanged();
    void schriftartChanged();
    void grundschriftChanged();
    void standardChanged();

private:
    std::function<void()> m_vorschauPlanen;
    QString m_name;
    // Starts at the first entry of formate, A5.
    int m_formatIndex = 0;
    bool m_querformat = false;
    // Margins and base font start empty, and no default is filled in here, so readers have to cope
    // with a missing value.
    std::optional<Dezimal> m_randOben;
    std::optional<Dezimal> m_randUnten;
    std::optional<Dezimal> m_randLinks;
    std::optional<Dezimal> m_randRechts;
    QString m_schriftart;
    std::optional<Dezimal> m_grundschrift;
    // Not part of the printed page, so a change plans no preview.
    bool m_standard = false;
    // Both lists are filled in the constructor and const from then on, which their CONSTANT
    // properties rely on: QML gets no signal for them.
    const QStringList m_formate;
    const QStringList m_schriftvorschlaege;
};

} // namespace Ordavin::ViewModels
