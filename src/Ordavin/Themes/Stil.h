/*
 * Splits an element's style into inputs and results with a signal for each: eingabeGeaendert
 * reports a changed input, geaendert that any result may differ. The inputs are collected in
 * m_knoten and the results in m_werte, which neuBerechnen replaces as a whole. Getters go through
 * wert or farbe, which look a property up and tell "not set" from a value. What is not set gets a
 * neutral default, or for text colour and font the answer of the enclosing element.
 */
#pragma once

#include "Abstaende.h"
#include "Schatten.h"
#include "Stile.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace Ordavin::Themes {

/// The style of one element for QML: the element's type, classes and states go in, the values of the
/// cascade come out, in the variant in force. Text colour and font pass from the enclosing element
/// (`umgebung`) to the elements inside it, as far as these set none of their own; the outermost takes
/// the window's.
class Stil : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString typ READ typ WRITE setTyp NOTIFY eingabeGeaendert FINAL)
    Q_PROPERTY(QString klassen READ klassen WRITE setKlassen NOTIFY eingabeGeaendert FINAL)
    Q_PROPERTY(bool zeiger READ zeiger WRITE setZeiger NOTIFY eingabeGeaendert FINAL)
    Q_PROPERTY(bool gedrueckt READ gedrueckt WRITE setGedrueckt NOTIFY eingabeGeaendert FINAL)
    Q_PROPERTY(bool gesperrt READ gesperrt WRITE setGesperrt NOTIFY eingabeGeaendert FINAL)
    Q_PROPERTY(bool an READ an WRITE setAn NOTIFY eingabeGeaendert FINAL)
    Q_PROPERTY(bool ausgewaehlt READ ausgewaehlt WRITE setAusgewaehlt NOTIFY eingabeGeaendert FINAL)
    Q_PROPERTY(bool erstes READ erstes WRITE setErstes NOTIFY eingabeGeaendert FINAL)
    Q_PROPERTY(bool letztes READ letztes WRITE setLetztes NOTIFY eingabeGeaendert FINAL)
    Q_PROPERTY(Ordavin::Themes::Stil* umgebung READ umgebung WRITE setUmgebung NOTIFY eingabeGeaendert FINAL)

    Q_PROPERTY(QColor hintergrund READ hintergrund NOTIFY geaendert FINAL)
    Q_PROPERTY(QColor vordergrund READ vordergrund NOTIFY geaendert FINAL)
    Q_PROPERTY(QColor randfarbe READ randfarbe NOTIFY geaendert FINAL)
    Q_PROPERTY(Ordavin::Themes::Abstaende randstaerke READ randstaerke NOTIFY geaendert FINAL)
    Q_PROPERTY(Ordavin::Themes::Ecken eckenradius READ eckenradius NOTIFY geaendert FINAL)
    Q_PROPERTY(Ordavin::Themes::Abstaende innenabstand READ innenabstand NOTIFY geaendert FINAL)
    Q_PROPERTY(Ordavin::Themes::Abstaende aussenabstand READ aussenabstand NOTIFY geaendert FINAL)
    Q_PROPERTY(qreal mindesthoehe READ mindesthoehe NOTIFY geaendert FINAL)
    Q_PROPERTY(qreal breite READ breite NOTIFY geaendert FINAL)
    Q_PROPERTY(qreal hoehe READ hoehe NOTIFY geaendert FINAL)
    Q_PROPERTY(qreal maxBreite READ maxBreite NOTIFY geaendert FINAL)
    Q_PROPERTY(qreal schriftgroesse READ schriftgroesse NOTIFY geaendert FINAL)
    Q_PROPERTY(int schriftgewicht READ schriftgewicht NOTIFY geaendert FINAL)
    Q_PROPERTY(QString schriftfamilie READ schriftfamilie NOTIFY geaendert FINAL)
    Q_PROPERTY(QFont schrift READ schrift NOTIFY geaendert FINAL)
    Q_PROPERTY(qreal deckkraft READ deckkraft NOTIFY geaendert FINAL)
    Q_PROPERTY(Ordavin::Themes::Schatten schatten READ schatten NOTIFY geaendert FINAL)
    Q_PROPERTY(int ausrichtung READ ausrichtung NOTIFY geaendert FINAL)
    Q_PROPERTY(bool inhaltVertikalMittig READ inhaltVertikalMittig NOTIFY geaendert FINAL)
    Q_PROPERTY(bool textMittig READ textMittig NOTIFY geaendert FINAL)
    Q_PROPERTY(bool umbruch READ umbruch NOTIFY geaendert FINAL)
    Q_PROPERTY(qreal abstand READ abstand NOTIFY geaendert FINAL)
    Q_PROPERTY(bool handzeiger READ handzeiger NOTIFY geaendert FINAL)

public:
    explicit Stil(QObject* parent = nullptr);

    QString typ() const { return m_knoten.typ; }
    void setTyp(const QString& typ);
    QString klassen() const { return m_klassen; }
    // Takes class names separated by spaces; their order does not matter to the rules.
    void setKlassen(const QString& klassen);
    bool zeiger() const { return hat(Zustand::Zeiger); }
    // The state setters share setZustand, so each state is one flag in m_knoten and several can
    // hold at once, such as hover and pressed.
    void setZeiger(bool an) { setZustand(Zustand::Zeiger, an); }
    bool gedrueckt() const { return hat(Zustand::Gedrueckt); }
    void setGedrueckt(bool an) { setZustand(Zustand::Gedrueckt, an); }
    bool gesperrt() const { return hat(Zustand::Gesperrt); }
    void setGesperrt(bool an) { setZustand(Zustand::Gesperrt, an); }
    bool an() const { return hat(Zustand::An); }
    void setAn(bool an) { setZustand(Zustand::An, an); }
    bool ausgewaehlt() const { return hat(Zustand::Ausgewaehlt); }
    void setAusgewaehlt(bool an) { setZustand(Zustand::Ausgewaehlt, an); }
    bool erstes() const { return m_knoten.erstes; }
    // First and last place among the siblings are told from outside; nothing here works them out.
    // Rules with :first-child and :last-child depend on them.
    void setErstes(bool erstes);
    bool letztes() const { return m_knoten.letztes; }
    void setLetztes(bool letztes);
    Stil* umgebung() const { return m_umgebung; }
    // Null makes this an outermost element. The enclosing element is not owned, and its own
    // enclosing elements count as well when selectors are matched.
    void setUmgebung(Stil* umgebung);

    QColor hintergrund() const;
    QColor vordergrund() const;
    QColor randfarbe() const;
    // Without a rule there is no border: the default is an Abstaende with its initial values.
    Abstaende randstaerke() const { return wert<Abstaende>(Eigenschaft::Randstaerke).value_or(Abstaende{}); }
    Ecken eckenradius() const { return wert<Ecken>(Eigenschaft::Eckenradius).value_or(Ecken{}); }
    Abstaende innenabstand() const {
        return wert<Abstaende>(Eigenschaft::Innenabstand).value_or(Abstaende{});
    }
    Abstaende aussenabstand() const {
        return wert<Abstaende>(Eigenschaft::Aussenabstand).value_or(Abstaende{});
    }
    // 0 stands for "no rule sets it" here and in breite and hoehe; a rule that sets 0.0, as
    // Button.link does, looks the same to the caller.
    qreal mindesthoehe() const { return wert<qreal>(Eigenschaft::Mindesthoehe).value_or(0); }
    qreal breite() const { return wert<qreal>(Eigenschaft::Breite).value_or(0); }
    qreal hoehe() const { return wert<qreal>(Eigenschaft::Hoehe).value_or(0); }
    // Infinity when no rule limits the width, so it can be used as a maximum without a special
    // case.
    qreal maxBreite() const;
    qreal schriftgroesse() const;
    int schriftgewicht() const;
    // One installed family, not the list from the rule; the application's font family when no
    // element up the chain sets any.
    QString schriftfamilie() const;
    // Puts family, size and weight together, each of which may come from a different enclosing
    // element.
    QFont schrift() const;
    // The default is 1, fully opaque, because 0 would hide every element without a rule.
    qreal deckkraft() const { return wert<qreal>(Eigenschaft::Deckkraft).value_or(1); }
    Schatten schatten() const;
    /// The element's place in its parent as Qt alignment flags; 0 where it fills the space given to it.
    int ausrichtung() const;
    bool inhaltVertikalMittig() const {
        return wert<bool>(Eigenschaft::InhaltVertikalMittig).value_or(false);
    }
    bool textMittig() const { return wert<bool>(Eigenschaft::TextMittig).value_or(false); }
    bool umbruch() const { return wert<bool>(Eigenschaft::Umbruch).value_or(false); }
    qreal abstand() const { return wert<qreal>(Eigenschaft::Abstand).value_or(0); }
    bool handzeiger() const { return wert<bool>(Eigenschaft::Handzeiger).value_or(false); }

    // QML calls this before it sets the properties and componentComplete after the last. An object
    // made in C++ gets neither call unless its creator makes them, and then recomputes on each
    // setter.
    void classBegin() override;
    void componentComplete() override;

signals:
    // Sent even while QML builds the object, before the values are recomputed; it says nothing
    // about the results.
    void eingabeGeaendert();
    /// Any value of the cascade may have changed: an input, the enclosing element or the variant.
    void geaendert();

private:
    // True if at least one of the given flags is set, so callers pass one at a time.
    bool hat(unsigned zustand) const { return (m_knoten.zustaende & zustand) != 0; }
    void setZustand(unsigned zustand, bool an);
    void eingabeNeu();
    void neuBerechnen();
    // Empty when no rule sets the property, which lets vordergrund tell "inherit" from a colour
    // that was set.
    std::optional<QColor> farbe(Eigenschaft eigenschaft) const;

    // T must be the exact type stored in the table. The rules write 600.0 and not 600 for a
    // weight, and it has to be read as qreal; asking for int would not find it.
    template <typename T> std::optional<T> wert(Eigenschaft eigenschaft) const {
        const auto gefunden = m_werte.find(eigenschaft);
        if (gefunden == m_werte.end())
            return std::nullopt;
        if (const auto* wert = std::get_if<T>(&gefunden->second))
            return *wert;
        // A value of another type counts as not set, so the caller's default applies instead of an
        // exception.
        return std::nullopt;
    }

    // What selectors are matched against. Elements inside this one read it directly when they
    // build their path.
    Knoten m_knoten;
    QString m_klassen;
    // QPointer turns null when the enclosing element is destroyed, so the chain ends there instead
    // of dangling.
    QPointer<Stil> m_umgebung;
    // Holds only what the rules set for this element itself; inherited values are not copied in.
    Stilwerte m_werte;
    bool m_imAufbau = false;
};

} // namespace Ordavin::Themes
